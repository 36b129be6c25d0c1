#include "tables/IndependenceTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Numerics.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "tables/TableGrid.h"

namespace vorn {

namespace {
constexpr int64_t kTabledFactorials = 1 << 20;
}  // namespace

ChiSquareResult ChiSquareStats(const StringGrid& grid, int32_t rowCount, int32_t colCount) {
  const auto I = static_cast<size_t>(rowCount), J = static_cast<size_t>(colCount);
  ChiSquareResult result;
  // A grid that shows the counts of a table as they are, with no text
  // written over them: its cells read as the counts themselves (what
  // TextToReal gives for their texts), and the margins of what it shows are
  // the table's, so millions of texts are neither rendered nor parsed.
  const ContingencyTable* shown = ShownCounts(grid);
  if (shown &&
      (shown->TcNumRows != rowCount || shown->TcNumCols != colCount || grid.BandRowCount() < rowCount + 1 ||
       grid.ColCount() <= colCount || grid.RowCount() <= rowCount || grid.StoredCellsBelow(1)))
    shown = nullptr;
  MatR read;
  if (shown) {
    for (size_t r = 1; r <= I; ++r)
      for (size_t c = 1; c <= J; ++c)
        result.TcNumObs += static_cast<int64_t>(std::nearbyint(shown->TcCounts[r][c]));
  } else {
    read.assign(I + 1, VectR(J + 1, 0));
    for (size_t r = 1; r <= I; ++r)
      for (size_t c = 1; c <= J; ++c) {
        const std::string text = grid.Cell(static_cast<int>(c), static_cast<int>(r));
        double value = TextToReal(text);
        // The short exponent form keeps four digits; the grid knows the number.
        double exact = 0;
        if (text.find('E') != std::string::npos &&
            ExactCellValue(grid, static_cast<int>(c), static_cast<int>(r), exact))
          value = exact;
        read[r][c] = value;
        read[r][0] += value;
        read[0][c] += value;
        result.TcNumObs += static_cast<int64_t>(std::nearbyint(value));
      }
  }
  const MatR& o = shown ? shown->TcCounts : read;
  const double n = static_cast<double>(result.TcNumObs);
  if (result.TcNumObs == 0)
    throw VornError(
        "The values shown in the table sum to N = 0, so no count is expected: show the absolute frequencies "
        "before the test.");
  int64_t small = 0, empty = 0;
  double g = 0;
  for (size_t r = 1; r <= I; ++r)
    for (size_t c = 1; c <= J; ++c) {
      const double e = (o[r][0] * o[0][c]) / n;
      if (e < 5) ++small;
      const double d = o[r][c] - e;
      result.X2 += d * d / e;
      if (o[r][c] != 0) {
        g += o[r][c] * std::log(o[r][c] / e);
      } else {
        ++empty;
        g += 0.0001 * std::log(0.0001 / e);
      }
    }
  result.G2 = 2 * g;
  const double cells = static_cast<double>(I * J);
  result.TcEmptyPct = 100.0 * static_cast<double>(empty) / cells;
  result.TcSmallExpPct = 100.0 * static_cast<double>(small) / cells;
  return result;
}

std::vector<TestGridRow> Chi2GridRows(const ChiSquareResult& result, int32_t rowCount, int32_t colCount,
                                      bool hasDegrees, double pPearson, double pRatio) {
  // A statistic or a significance that could not be computed gets no
  // decision beside it.
  const auto known = [&](double statistic, double p) {
    return hasDegrees && std::isfinite(statistic) && std::isfinite(p);
  };
  const bool pearsonKnown = known(result.X2, pPearson), ratioKnown = known(result.G2, pRatio);
  const auto significance = [](bool isKnown, double p) { return isKnown ? FormatReal(12, 4, p) : "-"; };
  const auto decision = [](bool isKnown, double p, double level) -> std::string {
    if (!isKnown) return {};
    return p <= level ? "DEPENDENCIA" : "INDEPENDENCIA";
  };
  // The degrees of freedom the decisions rest on, beside them.
  const std::string degrees = "df = " + std::to_string((int64_t{rowCount} - 1) * (colCount - 1));
  return {
      {"", " X2 (Pearson)", " G2 (ML)", ""},
      {" Valor observado =", FormatReal(12, 3, result.X2), FormatReal(12, 3, result.G2), ""},
      {},
      {" Significancia   =", significance(pearsonKnown, pPearson), significance(ratioKnown, pRatio), ""},
      {},
      {"Al  Nivel 0.05  :", decision(pearsonKnown, pPearson, 0.05), decision(ratioKnown, pRatio, 0.05),
       degrees},
      {"Al  Nivel 0.01  :", decision(pearsonKnown, pPearson, 0.01), decision(ratioKnown, pRatio, 0.01), ""},
      {},
      {"Celdas Vacias = ", FormatReal(12, 3, result.TcEmptyPct) + " %", "", ""},
      {"Valores Esperados < 5 = ", FormatReal(12, 3, result.TcSmallExpPct) + " %", "", ""},
      {"Num. Observaciones = ", std::to_string(result.TcNumObs), "", ""},
      {"   I = ", std::to_string(rowCount), "", ""},
      {"   J = ", std::to_string(colCount), "", ""},
  };
}

void FillChi2Grid(StringGrid& grid, const ChiSquareResult& result, int32_t rowCount, int32_t colCount,
                  bool hasDegrees, double pPearson, double pRatio) {
  const std::vector<TestGridRow> rows =
      Chi2GridRows(result, rowCount, colCount, hasDegrees, pPearson, pRatio);
  ClearGridColumns(grid);
  grid.SetRows(0, 0, nullptr);
  // Two empty lines after the last, where the grid has always kept them.
  grid.SetRowCount(static_cast<int>(rows.size()) + 2);
  grid.SetColCount(5);
  // Column 2 is a narrow separator between the two statistics.
  const int widths[] = {120, 130, 10, 130, 80};
  for (int c = 0; c < 5; ++c) grid.SetColWidth(c, widths[c]);
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    const TestGridRow& line = rows[r];
    if (!line.Label.empty()) grid.SetCell(0, row, line.Label);
    if (!line.Pearson.empty()) grid.SetCell(1, row, line.Pearson);
    if (!line.Ratio.empty()) grid.SetCell(3, row, line.Ratio);
    if (!line.Note.empty()) grid.SetCell(4, row, line.Note);
  }
}

int32_t Chi2GridRow(const StringGrid& grid, const std::string& label) {
  for (int32_t row = 1; row < grid.RowCount(); ++row)
    if (grid.Cell(0, row) == label) return row;
  return -1;
}

void NeedCounts(const StringGrid& tableGrid) {
  TableView view = TableView::Build;
  if (!ShownView(tableGrid, view)) return;
  const char* shown = nullptr;
  switch (view) {
    case TableView::Build:
    case TableView::Absolute:
      return;
    case TableView::Relative:
      shown = "relative frequencies";
      break;
    case TableView::Logarithm:
      shown = "the logarithms of the frequencies";
      break;
    case TableView::Residuals:
      shown = "residuals";
      break;
  }
  throw VornError(std::string("The test runs on counts, but the table shows ") + shown +
                  ": show the absolute frequencies (Absolute Freq.) before the test.");
}

void RunChiSquareTest(ContingencyState& tables, const StringGrid& tableGrid, StringGrid& chi2Grid,
                      MessageSink& messages) {
  NeedTable(tables);
  NeedCounts(tableGrid);
  const int32_t I = tables.TcNumRows, J = tables.TcNumCols;
  const ChiSquareResult result = ChiSquareStats(tableGrid, I, J);
  const int32_t df = (I - 1) * (J - 1);
  double pX = 0, pG = 0;
  if (df > 0) {
    pX = Chi2Prob(df, result.X2, messages);
    pG = Chi2Prob(df, result.G2, messages);
  } else {
    // No degrees of freedom: the tail is not defined (ln Γ(0) would divide
    // by zero), so the numerical routines' message is shown and no
    // significance is computed.
    messages.ShowMessage("Problema en la unidad de calculo numerico");
  }
  StringGrid filled = chi2Grid;
  FillChi2Grid(filled, result, I, J, df > 0, pX, pG);
  tables.Test = result;
  tables.TestBuiltOn = tables.TableBuiltOn;
  chi2Grid = std::move(filled);
}

// --- the meaning of cells -------------------------------------------------------

double PearsonX2(const std::vector<int64_t>& counts, const std::vector<int64_t>& rowTotals,
                 const std::vector<int64_t>& colTotals) {
  const double n = static_cast<double>(std::accumulate(rowTotals.begin(), rowTotals.end(), int64_t{0}));
  double x2 = 0;
  const size_t J = colTotals.size();
  for (size_t i = 0; i < rowTotals.size(); ++i)
    for (size_t j = 0; j < J; ++j) {
      const double e = static_cast<double>(rowTotals[i]) * static_cast<double>(colTotals[j]) / n;
      if (e <= 0) continue;
      const double d = static_cast<double>(counts[i * J + j]) - e;
      x2 += d * d / e;
    }
  return x2;
}

RandomTables::RandomTables(std::vector<int64_t> rowTotals, std::vector<int64_t> colTotals, uint64_t seed)
    : rowTotals_(std::move(rowTotals)), colTotals_(std::move(colTotals)) {
  const int64_t n = std::accumulate(rowTotals_.begin(), rowTotals_.end(), int64_t{0});
  // A table of ln k! up to a million; beyond, ln Γ(k + 1) when asked, so a
  // table of a hundred million rows does not cost a gigabyte here.
  const int64_t tabled = std::min<int64_t>(n, kTabledFactorials);
  logFactorials_.assign(static_cast<size_t>(tabled) + 1, 0);
  for (int64_t k = 2; k <= tabled; ++k)
    logFactorials_[static_cast<size_t>(k)] =
        logFactorials_[static_cast<size_t>(k - 1)] + std::log(static_cast<double>(k));
  // splitmix64 seeds xoshiro256**: the same seed gives the same tables everywhere.
  uint64_t s = seed;
  for (uint64_t& word : state_) {
    s += 0x9E3779B97F4A7C15ULL;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    word = z ^ (z >> 31);
  }
}

double RandomTables::Uniform() {
  auto rotl = [](uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return static_cast<double>(result >> 11) * 0x1.0p-53;
}

// Patefield (1981), algorithm AS 159: each cell of a row drawn in turn from
// its conditional distribution given the margins left, the last row and
// column following from the margins.
void RandomTables::Next(std::vector<int64_t>& out) {
  const size_t I = rowTotals_.size(), J = colTotals_.size();
  out.assign(I * J, 0);
  if (I == 0 || J == 0) return;
  auto fact = [this](int64_t k) {
    return k < static_cast<int64_t>(logFactorials_.size()) ? logFactorials_[static_cast<size_t>(k)]
                                                           : std::lgamma(static_cast<double>(k) + 1.0);
  };
  remaining_ = colTotals_;
  int64_t jc = std::accumulate(rowTotals_.begin(), rowTotals_.end(), int64_t{0});
  for (size_t l = 0; l + 1 < I; ++l) {
    int64_t ia = rowTotals_[l];
    int64_t ic = jc;
    jc -= ia;
    for (size_t m = 0; m + 1 < J; ++m) {
      const int64_t id = remaining_[m];
      const int64_t ie = ic;
      ic -= id;
      const int64_t ib = ie - ia;
      const int64_t ii = ib - id;
      if (ie == 0) {
        ia = 0;
        break;
      }
      double u = Uniform();
      int64_t nlm;
      while (true) {
        nlm = static_cast<int64_t>(
            static_cast<double>(ia) * (static_cast<double>(id) / static_cast<double>(ie)) + 0.5);
        double x = std::exp(fact(ia) + fact(ib) + fact(ic) + fact(id) - fact(ie) - fact(nlm) -
                            fact(id - nlm) - fact(ia - nlm) - fact(ii + nlm));
        if (x >= u) break;
        if (x == 0.0) break;  // underflow: keep the conditional mean
        double sumprb = x, y = x;
        int64_t nll = nlm;
        bool done = false;
        bool lsp = false;
        do {
          // One step up from the mean...
          const double j1 = static_cast<double>(id - nlm) * static_cast<double>(ia - nlm);
          lsp = j1 == 0;
          if (!lsp) {
            ++nlm;
            x = x * j1 / (static_cast<double>(nlm) * static_cast<double>(ii + nlm));
            sumprb += x;
            if (sumprb >= u) {
              done = true;
              break;
            }
          }
          bool lsm = false;
          do {
            // ... and one down.
            const double j2 = static_cast<double>(nll) * static_cast<double>(ii + nll);
            lsm = j2 == 0;
            if (!lsm) {
              --nll;
              y = y * j2 / (static_cast<double>(id - nll) * static_cast<double>(ia - nll));
              sumprb += y;
              if (sumprb >= u) {
                nlm = nll;
                done = true;
                break;
              }
              if (!lsp) break;
            }
          } while (!lsm);
          if (done) break;
        } while (!lsp);
        if (done) break;
        u = sumprb * Uniform();
      }
      out[l * J + m] = nlm;
      ia -= nlm;
      remaining_[m] -= nlm;
    }
    out[l * J + J - 1] = ia;
  }
  int64_t lastRow = rowTotals_[I - 1];
  for (size_t m = 0; m + 1 < J; ++m) {
    out[(I - 1) * J + m] = remaining_[m];
    lastRow -= remaining_[m];
  }
  out[(I - 1) * J + J - 1] = lastRow;
}

CellMeaning MeaningOfCell(const ContingencyTable& table, int32_t i, int32_t j) {
  const MatR& o = table.TcCounts;
  const double n = o[0][0];
  const double cells = static_cast<double>(table.TcNumRows) * static_cast<double>(table.TcNumCols);
  CellMeaning c;
  c.Row = i;
  c.Col = j;
  const double ni = o[static_cast<size_t>(i)][0], nj = o[0][static_cast<size_t>(j)];
  c.Observed = o[static_cast<size_t>(i)][static_cast<size_t>(j)];
  c.Expected = ni * nj / n;
  const double d = c.Observed - c.Expected;
  c.Pearson = d / std::sqrt(c.Expected);
  const double variance = c.Expected * (1 - ni / n) * (1 - nj / n);
  if (variance > 0) {
    c.Adjusted = d / std::sqrt(variance);
    c.P = std::erfc(std::fabs(c.Adjusted) / std::sqrt(2.0));
    c.PBonferroni = std::min(1.0, c.P * cells);
  } else {
    c.Adjusted = c.P = c.PBonferroni = std::numeric_limits<double>::quiet_NaN();
  }
  return c;
}

CellMeanings MeaningOfCells(const ContingencyTable& table, int32_t monteCarloTables, StepProgress* progress,
                            bool keepCells) {
  const int32_t I = table.TcNumRows, J = table.TcNumCols;
  const MatR& o = table.TcCounts;
  const double n = o[0][0];
  CellMeanings m;
  m.MinExpected = std::numeric_limits<double>::infinity();
  const double cells = static_cast<double>(I) * static_cast<double>(J);
  int64_t small = 0;
  if (keepCells) {
    // Rows spread over the cores: the roots and tail probabilities of
    // millions of cells. Each cell is written by its own row only.
    m.Cells.resize(static_cast<size_t>(std::max(0.0, cells)));
    ForEachIndex(static_cast<size_t>(std::max(I, 0)), HardwareThreads(), [&](size_t row, size_t) {
      for (int32_t j = 1; j <= J; ++j)
        m.Cells[row * static_cast<size_t>(J) + static_cast<size_t>(j) - 1] =
            MeaningOfCell(table, static_cast<int32_t>(row) + 1, j);
    });
  }
  // The sums in cell order, whether the cells are kept or not.
  double work = 0;
  for (int32_t i = 1; i <= I; ++i) {
    const double ni = o[static_cast<size_t>(i)][0];
    for (int32_t j = 1; j <= J; ++j) {
      const double expected = ni * o[0][static_cast<size_t>(j)] / n;
      const double d = o[static_cast<size_t>(i)][static_cast<size_t>(j)] - expected;
      m.X2 += d * d / expected;
      m.MinExpected = std::min(m.MinExpected, expected);
      if (expected < 5) ++small;
      work += 1 + std::sqrt(expected);
    }
  }
  const int32_t k = std::min(I, J);
  m.CramersV = k > 1 ? std::sqrt(m.X2 / (n * (k - 1))) : std::numeric_limits<double>::quiet_NaN();
  m.SmallExpectedShare = cells > 0 ? static_cast<double>(small) / cells : 0;
  const bool sparse = static_cast<double>(small) * 5 > cells && k > 1 && monteCarloTables > 0;
  // Drawing a table costs about one step per cell and per unit of the
  // spread of its count; past the budget (about a second) the window would
  // freeze for minutes, so the p is not drawn and the summary says why.
  m.MonteCarloTooLarge = sparse && work * monteCarloTables > kMonteCarloBudget;
  m.HasMonteCarlo = sparse && !m.MonteCarloTooLarge;
  if (m.HasMonteCarlo) {
    std::vector<int64_t> rowTotals, colTotals;
    for (int32_t i = 1; i <= I; ++i) rowTotals.push_back(static_cast<int64_t>(o[static_cast<size_t>(i)][0]));
    for (int32_t j = 1; j <= J; ++j) colTotals.push_back(static_cast<int64_t>(o[0][static_cast<size_t>(j)]));
    RandomTables tables(rowTotals, colTotals, kMonteCarloSeed);
    std::vector<int64_t> drawn;
    // As R counts them: a statistic within rounding of the observed one is
    // at least as large.
    const double bar = m.X2 * (1 - 64 * std::numeric_limits<double>::epsilon());
    int64_t atLeast = 0;
    SetStage(progress, "Drawing random tables with the same margins",
             static_cast<uint64_t>(std::max(monteCarloTables, 0)));
    for (int32_t t = 0; t < monteCarloTables; ++t) {
      // One table is a small fraction of a millisecond: Cancel is heard at once.
      if ((t & 63) == 0) {
        CheckStop(progress);
        if (progress) progress->SetDone(static_cast<uint64_t>(t));
      }
      tables.Next(drawn);
      if (PearsonX2(drawn, rowTotals, colTotals) >= bar) ++atLeast;
    }
    m.MonteCarloTables = monteCarloTables;
    m.MonteCarloP = static_cast<double>(1 + atLeast) / static_cast<double>(monteCarloTables + 1);
  }
  return m;
}

namespace {
std::string TrimStart(std::string text) { return text.erase(0, text.find_first_not_of(' ')); }
std::string Number(int width, int decimals, double x) {
  return std::isnan(x) ? std::string(static_cast<size_t>(width) - 1, ' ') + "-"
                       : FormatReal(width, decimals, x);
}
}  // namespace

std::vector<SummaryRow> CellMeaningsSummaryRows(const CellMeanings& m) {
  std::vector<SummaryRow> rows = {
      {"Cram\xE9r's V", Number(10, 4, m.CramersV), ""},
      {"Smallest expected count", FormatReal(10, 3, m.MinExpected), ""},
      {"Expected counts below 5", FormatReal(10, 3, 100 * m.SmallExpectedShare) + " %", ""},
  };
  if (m.MonteCarloTooLarge) {
    rows.push_back({"Monte Carlo p of X2", "not drawn",
                    "the table is too large to draw " + std::to_string(kMonteCarloTables) +
                        " tables in reasonable time"});
  }
  if (m.HasMonteCarlo)
    rows.push_back({"Monte Carlo p of X2", FormatReal(10, 4, m.MonteCarloP),
                    std::to_string(m.MonteCarloTables) + " tables"});
  return rows;
}

std::string CellMeaningsSummary(const CellMeanings& m) {
  std::string text;
  for (const SummaryRow& row : CellMeaningsSummaryRows(m)) {
    if (!text.empty()) text += "    ";
    text += row.Label + " = " + TrimStart(row.Value);
    if (!row.Note.empty()) text += " (" + row.Note + ")";
  }
  return text;
}

int32_t SummaryGridRow(const StringGrid& grid, const std::string& label) {
  for (int32_t row = 0; row < grid.RowCount(); ++row)
    if (grid.Cell(0, row) == label + " =") return row;
  return -1;
}

namespace {

// Renders one row per cell of a table from its meanings.
class CellMeaningRows : public GridRows {
 public:
  explicit CellMeaningRows(std::shared_ptr<const ContingencyTable> table)
      : table_(std::move(table)),
        cellCount_(static_cast<int>(static_cast<int64_t>(table_->TcNumRows) * table_->TcNumCols)) {}

  std::string Cell(int col, int row) const override {
    if (row < 0 || row >= cellCount_) return {};
    const CellMeaning c = At(row);
    switch (col) {
      case 0:
        return CategoryText(table_->RowKeys[static_cast<size_t>(c.Row - 1)]);
      case 1:
        return CategoryText(table_->ColKeys[static_cast<size_t>(c.Col - 1)]);
      case 2:
        return FormatReal(10, 0, c.Observed);
      case 3:
        return FormatReal(10, 3, c.Expected);
      case 4:
        return FormatReal(10, 3, c.Pearson);
      case 5:
        return Number(10, 3, c.Adjusted);
      case 6:
        return Number(10, 4, c.P);
      case 7:
        return Number(10, 4, c.PBonferroni);
      case 8:
        return Marked(c) ? "*" : "";
      default:
        return {};
    }
  }
  int LastCol(int row) const override {
    if (row < 0 || row >= cellCount_) return -1;
    return Marked(At(row)) ? 8 : 7;
  }

 private:
  // Row k is cell (k / J + 1, k % J + 1), worked out when it is shown: the
  // grid of a table of millions of cells holds no meaning per cell.
  CellMeaning At(int row) const {
    const int32_t J = table_->TcNumCols;
    return MeaningOfCell(*table_, row / J + 1, row % J + 1);
  }
  static bool Marked(const CellMeaning& c) { return !std::isnan(c.PBonferroni) && c.PBonferroni <= 0.05; }
  std::shared_ptr<const ContingencyTable> table_;
  int cellCount_;
};

}  // namespace

void ShowCellMeanings(StringGrid& grid, std::shared_ptr<const ContingencyTable> table,
                      const CellMeanings& meanings) {
  ClearGridColumns(grid);
  grid.SetRows(0, 0, nullptr);
  const int cellRows = static_cast<int>(static_cast<int64_t>(table->TcNumRows) * table->TcNumCols);
  const std::vector<SummaryRow> summary = CellMeaningsSummaryRows(meanings);
  grid.SetColCount(9);
  // The header, the cells, an empty row, the summary, and an empty row
  // after it where the grid used to keep one free for its last line.
  grid.SetRowCount(1 + cellRows + 1 + static_cast<int>(summary.size()) + 1);
  grid.SetFixedCols(0);
  const char* titles[] = {"Row",         "Column",        "Observed",       "Expected", "Pearson resid.",
                          "Adj. resid.", "p (two-sided)", "p (Bonferroni)", "p <= 0.05"};
  const int widths[] = {150, 150, 80, 80, 100, 90, 100, 110, 70};
  for (int c = 0; c < 9; ++c) {
    grid.SetCell(c, 0, titles[c]);
    grid.SetColWidth(c, widths[c]);
  }
  // The category columns as wide as their longest header, within reason.
  size_t rowWidth = 3, colWidth = 6;
  for (const std::string& key : table->RowKeys) rowWidth = std::max(rowWidth, key.size());
  for (const std::string& key : table->ColKeys) colWidth = std::max(colWidth, key.size());
  grid.SetColWidth(0, static_cast<int>(std::min<size_t>(rowWidth, 40) * 8));
  grid.SetColWidth(1, static_cast<int>(std::min<size_t>(colWidth, 40) * 8));
  int row = cellRows + 2;
  for (const SummaryRow& line : summary) {
    grid.SetCell(0, row, line.Label + " =");
    grid.SetCell(1, row, line.Value);
    if (!line.Note.empty()) grid.SetCell(2, row, line.Note);
    ++row;
  }
  grid.SetRows(1, cellRows, std::make_shared<const CellMeaningRows>(std::move(table)));
}

}  // namespace vorn

#include "graph/GraphStats.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/Errors.h"
#include "core/Parse.h"
#include "core/Sorting.h"

namespace vorn {

const FreqHeaders kWeightHeaders{"Value Nb.", "Arch Wheigt", "N\xBA of Times", "Relat Freq %"};
const FreqHeaders kDegreeHeaders{"Value Nb.", " Vertice ", " Degree ", "Relat.Freq %"};

namespace {

// The edge rows a count of n reads: rows 2..n + 1.
constexpr int kFirstEdgeRow = 2;

// The percentage with 4 decimals; the separator is the user's.
std::string Percent4(double value, char decimalSeparator) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string out(text);
  std::replace(out.begin(), out.end(), '.', decimalSeparator);
  return out;
}

// The first m counts in ascending order, as QuickSortII leaves them, and
// beside each the 1-based position it came from. Both the table and the
// chart show this order, so ties stand the same way in each.
struct CountOrder {
  VectI counts;
  VectI positions;
};
CountOrder OrderByCount(const VectI& counts, int32_t m) {
  CountOrder order{VectI(counts.begin(), counts.begin() + 1 + m), VectI(static_cast<size_t>(m) + 1)};
  order.positions[0] = m;
  for (int32_t i = 1; i <= m; ++i) order.positions[static_cast<size_t>(i)] = i;
  if (m > 0) QuickSortII(order.counts, order.positions, m);
  return order;
}

// How many of the first n edge rows the grid holds; the rest read as empty.
int32_t RowsPresent(const StringGrid& grid, int32_t n) {
  return std::clamp<int32_t>(grid.RowCount() - kFirstEdgeRow, 0, std::max(n, 0));
}

}  // namespace

void CountTextFreqs(const VectS& values, std::vector<std::string>& distinct, VectI& counts,
                    const TextCollator& collator, int64_t repeatEmpty) {
  const int32_t m0 = UsableCount(values);
  std::vector<std::string> texts(values.begin() + (values.empty() ? 0 : 1), values.begin() + 1 + m0);
  std::vector<int32_t> weights(texts.size(), 1);
  if (repeatEmpty > 0) {
    if (repeatEmpty > std::numeric_limits<int32_t>::max())
      throw VornError("The edge count asks for more values than can be counted.");
    texts.emplace_back();
    weights.push_back(static_cast<int32_t>(repeatEmpty));
  }
  const std::vector<CollatedValue> found = DistinctValues(texts, weights, collator);
  std::vector<std::string> names;
  VectI tally(found.size() + 1, 0);
  names.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    names.push_back(found[i].Text);
    tally[i + 1] = found[i].Count;
  }
  tally[0] = static_cast<int32_t>(found.size());
  distinct = std::move(names);
  counts = std::move(tally);
}

namespace {

// Rows 1..m of a frequency table, rendered on demand: row 1 holds the value
// ranked m-th by count, row m the first.
class FreqRows : public GridRows {
 public:
  FreqRows(std::vector<std::string> values, VectI counts, int64_t total, char decimalSeparator)
      : values_(std::move(values)), counts_(std::move(counts)), total_(total), separator_(decimalSeparator) {}

  std::string Cell(int col, int row) const override {
    const int32_t m = static_cast<int32_t>(values_.size());
    if (row < 0 || row >= m) return {};
    const int32_t k = m - row;  // the rank of the value the row shows
    const int32_t count = counts_[static_cast<size_t>(k)];
    switch (col) {
      case 0:
        return std::to_string(k);
      case 1:
        return values_[static_cast<size_t>(k) - 1];
      case 2:
        return std::to_string(count);
      case 3:
        return Percent4(100.0 * count / static_cast<double>(total_), separator_);
      default:
        return {};
    }
  }
  int LastCol(int row) const override { return row >= 0 && row < static_cast<int>(values_.size()) ? 3 : -1; }

 private:
  std::vector<std::string> values_;  // in rank order
  VectI counts_;                     // counted, in rank order
  int64_t total_;
  char separator_;
};

}  // namespace

GridExtent FreqTableByCount(const std::vector<std::string>& distinct, const VectI& counts, StringGrid& grid,
                            const FreqHeaders& headers, char decimalSeparator) {
  const int32_t m = std::min<int32_t>(UsableCount(counts), static_cast<int32_t>(distinct.size()));
  int64_t total = 0;
  for (int32_t i = 1; i <= m; ++i) total += counts[static_cast<size_t>(i)];

  ClearGridColumns(grid);
  grid.SetRows(0, 0, nullptr);
  grid.SetRowCount(7);
  grid.SetColCount(7);
  if (m <= 0) return GridExtent{1, 0};
  CountOrder order = OrderByCount(counts, m);
  grid.SetRowCount(std::max(m + 5, 7));
  // Room for an atom's symbol in the value column.
  grid.SetColWidth(1, 150);
  grid.SetCell(0, 0, headers.Number);
  grid.SetCell(1, 0, headers.Value);
  grid.SetCell(2, 0, headers.Count);
  grid.SetCell(3, 0, headers.Percent);
  std::vector<std::string> ranked;
  ranked.reserve(static_cast<size_t>(m));
  for (int32_t k = 1; k <= m; ++k)
    ranked.push_back(distinct[static_cast<size_t>(order.positions[static_cast<size_t>(k)] - 1)]);
  grid.SetRows(
      1, m,
      std::make_shared<const FreqRows>(std::move(ranked), std::move(order.counts), total, decimalSeparator));
  grid.SetCell(0, m + 3, " TOTAL : ");
  grid.SetCell(2, m + 3, std::to_string(total));
  grid.SetCell(3, m + 3, "100");
  return GridExtent{1, m};
}

FreqChart FreqChartByCount(const VectI& counts, const std::vector<std::string>& distinct,
                           std::vector<std::string> titleLines) {
  const int32_t m = std::min<int32_t>(UsableCount(counts), static_cast<int32_t>(distinct.size()));
  FreqChart chart;
  chart.TitleLines = std::move(titleLines);
  if (m <= 0) return chart;
  const CountOrder order = OrderByCount(counts, m);
  chart.Bars.reserve(static_cast<size_t>(m));
  for (int32_t k = 1; k <= m; ++k)
    chart.Bars.push_back(FreqBar{static_cast<double>(order.counts[static_cast<size_t>(k)]),
                                 distinct[static_cast<size_t>(order.positions[static_cast<size_t>(k)] - 1)]});
  return chart;
}

Distribution EdgeWeightDistribution(const StringGrid& edgeGrid, int32_t n, const TextCollator& collator) {
  const int32_t present = RowsPresent(edgeGrid, n);
  VectS values;
  values.reserve(static_cast<size_t>(present) + 1);
  values.push_back(std::to_string(present));
  for (int32_t k = 1; k <= present; ++k) values.push_back(edgeGrid.Cell(6, k + 1));
  Distribution result;
  CountTextFreqs(values, result.Distinct, result.Counts, collator, std::max<int64_t>(n, 0) - present);
  return result;
}

Distribution DegreeDistribution(const StringGrid& edgeGrid, int32_t n, const TextCollator& collator) {
  const int32_t present = RowsPresent(edgeGrid, n);
  const int64_t missing = std::max<int64_t>(n, 0) - present;
  // Both ends of every edge row: the first symbols, then the second ones.
  // Rows beyond the table read as empty texts, counted once per column.
  VectS values;
  values.reserve(2 * static_cast<size_t>(present) + 1);
  values.push_back(std::to_string(2 * present));
  for (int32_t k = 1; k <= present; ++k) values.push_back(edgeGrid.Cell(2, k + 1));
  for (int32_t k = 1; k <= present; ++k) values.push_back(edgeGrid.Cell(4, k + 1));
  Distribution result;
  CountTextFreqs(values, result.Distinct, result.Counts, collator, 2 * missing);
  return result;
}

namespace {

// The sort's permutation of positions 1..n: companion[j] is the position
// (1-based, in the order shown) that goes to place j.
VectI SortedPositions(const StringGrid& grid, int32_t n, int key) {
  VectI companion(static_cast<size_t>(n) + 1);
  companion[0] = n;
  for (int32_t i = 1; i <= n; ++i) companion[static_cast<size_t>(i)] = i;
  if (key == ByWeight) {
    VectI weights(static_cast<size_t>(n) + 1);
    weights[0] = n;
    for (int32_t i = 1; i <= n; ++i) {
      const std::string text = grid.Cell(6, i + 1);
      try {
        weights[static_cast<size_t>(i)] = ParseLimit(text);
      } catch (const VornError&) {
        throw VornError("'" + text + "' in row " + std::to_string(i + 1) +
                        " of the edge table is not a valid integer value");
      }
    }
    QuickSortII(weights, companion, n);
  } else {
    const int column = key == BySecondSymbol ? 4 : 2;
    VectS symbols(static_cast<size_t>(n) + 1);
    symbols[0] = std::to_string(n);
    for (int32_t i = 1; i <= n; ++i) symbols[static_cast<size_t>(i)] = grid.Cell(column, i + 1);
    QuickSortSI(symbols, companion, n);
  }
  return companion;
}

}  // namespace

void SortEdgeTable(StringGrid& grid, int32_t n, int key) {
  if (n <= 0) return;
  const VectI companion = SortedPositions(grid, n, key);

  // Rows rendered by the band: the new order is the old one permuted.
  if (grid.Rows() && grid.BandFirstRow() == kFirstEdgeRow && n <= grid.BandRowCount()) {
    auto order = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(grid.BandRowCount()));
    for (int32_t j = 1; j <= n; ++j)
      (*order)[static_cast<size_t>(j - 1)] = grid.SourceRow(companion[static_cast<size_t>(j)] - 1);
    for (int32_t k = n; k < grid.BandRowCount(); ++k) (*order)[static_cast<size_t>(k)] = grid.SourceRow(k);
    grid.SetRowOrder(std::move(order));
    return;
  }

  // Any other grid (rows beyond the table, cells written one by one): the
  // rows are read as texts and written back, the columns the table holds.
  constexpr int kColumns[] = {0, 1, 2, 3, 4, 6, 7, 8};
  std::vector<std::vector<std::string>> rows(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i)
    for (int col : kColumns) rows[static_cast<size_t>(i - 1)].push_back(grid.Cell(col, i + 1));
  // Once written cell by cell, the band has no rows left to show.
  if (grid.Rows()) {
    const int first = grid.BandFirstRow();
    const int last = first + grid.BandRowCount() - 1;
    std::vector<std::pair<std::pair<int, int>, std::string>> kept;
    for (int row = first; row <= last; ++row)
      if (row < kFirstEdgeRow || row > n + 1)
        for (int col = 0; col < grid.ColCount(); ++col) kept.push_back({{col, row}, grid.Cell(col, row)});
    grid.SetRows(0, 0, nullptr);
    for (auto& [place, text] : kept)
      if (!text.empty()) grid.SetCell(place.first, place.second, std::move(text));
  }
  for (int32_t j = 1; j <= n; ++j) {
    const auto& row = rows[static_cast<size_t>(companion[static_cast<size_t>(j)] - 1)];
    for (size_t c = 0; c < std::size(kColumns); ++c) grid.SetCell(kColumns[c], j + 1, row[c]);
  }
}

}  // namespace vorn

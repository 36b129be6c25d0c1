// IndependenceTest: the chi-square test of the table on screen (X², G², the
// shares of empty cells and of small expected counts) and the meaning of
// every cell of a table (expected counts, Pearson and adjusted residuals with
// their normal p, Cramér's V, a Monte Carlo p drawn from random tables with
// the same margins when expected counts are small).
//
// Cost: the test reads the I x J cells once; the Monte Carlo p draws ten
// thousand tables, within a budget of about a second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "core/StringGrid.h"
#include "tables/ContingencyTable.h"

namespace vorn {

class StepProgress;

// X², G² and the cell shares of the I x J cells of the grid as displayed:
// each cell read with TextToReal, except that a cell in the short exponent
// form counts as the exact number behind it. Throws VornError when the
// values displayed sum to N = 0, for which no count is expected.
ChiSquareResult ChiSquareStats(const StringGrid& grid, int32_t rowCount, int32_t colCount);
// One line of the result grid of a test: its label (column 0), the texts
// of the Pearson and the likelihood-ratio columns (1 and 3) and a note after
// them (column 4). A line with nothing in it parts two groups of lines.
struct TestGridRow {
  std::string Label;
  std::string Pearson;
  std::string Ratio;
  std::string Note;
};
// The result grid, described once: the header, the observed statistics,
// their significances, the decisions at the levels 0.05 and 0.01 (with the
// degrees of freedom beside them), the shares of empty cells and of small
// expected counts, N, I and J. hasDegrees false (one row or one column), or
// a statistic or significance that is not a number, shows "-" as
// significance and no decision.
std::vector<TestGridRow> Chi2GridRows(const ChiSquareResult& result, int32_t rowCount, int32_t colCount,
                                      bool hasDegrees, double pPearson, double pRatio);
// The result grid of a test, drawn from Chi2GridRows and sized by them (two
// empty lines after the last), 5 columns.
void FillChi2Grid(StringGrid& grid, const ChiSquareResult& result, int32_t rowCount, int32_t colCount,
                  bool hasDegrees, double pPearson, double pRatio);
// The row of the result grid whose label is exactly this text, -1 when there
// is none.
int32_t Chi2GridRow(const StringGrid& grid, const std::string& label);
// Throws VornError, saying which view is shown, when the table grid shows a
// view that is not counts (relative frequencies, logarithms, residuals).
void NeedCounts(const StringGrid& tableGrid);
// "CHI2 Test": needs a table built in this run (VornError otherwise, nothing
// changed) and counts in the grid (NeedCounts); reads the table grid, stores the results and fills the result
// grid.
void RunChiSquareTest(ContingencyState& tables, const StringGrid& tableGrid, StringGrid& chi2Grid,
                      MessageSink& messages);

// The meaning of every cell of a table, from its counts.
struct CellMeaning {
  int32_t Row = 0;  // 1..I
  int32_t Col = 0;  // 1..J
  double Observed = 0;
  double Expected = 0;
  double Pearson = 0;   // (O - E) / sqrt(E)
  double Adjusted = 0;  // (O - E) / sqrt(E (1 - ni./n)(1 - n.j/n)); NaN with one row or column
  double P = 0;         // two-sided normal p of Adjusted
  double PBonferroni = 0;
};
struct CellMeanings {
  std::vector<CellMeaning> Cells;  // row by row
  double X2 = 0;
  double CramersV = 0;  // NaN with one row or column
  double MinExpected = 0;
  double SmallExpectedShare = 0;    // of the I x J cells, 0..1
  bool HasMonteCarlo = false;       // more than a fifth of the expected counts below 5
  bool MonteCarloTooLarge = false;  // sparse, but too large to draw the tables in about a second
  double MonteCarloP = 0;
  int32_t MonteCarloTables = 0;
};
constexpr int32_t kMonteCarloTables = 10000;
constexpr uint64_t kMonteCarloSeed = 20011997;
// Steps of drawing the tables (cells plus the spread of their counts) that
// fit in about a second.
constexpr double kMonteCarloBudget = 4e7;

// The meaning of cell (i, j), 1 <= i <= I, 1 <= j <= J.
CellMeaning MeaningOfCell(const ContingencyTable& table, int32_t i, int32_t j);
// Computed from the counts of the table, never from a view's text.
// The Monte Carlo draws report their progress and stop with StepCancelled
// when asked to. Without keepCells, Cells stays empty and only the figures
// of the whole table are worked out (a grid renders each cell's meaning
// when it is shown).
CellMeanings MeaningOfCells(const ContingencyTable& table, int32_t monteCarloTables = kMonteCarloTables,
                            StepProgress* progress = nullptr, bool keepCells = true);
// One line of the summary of the cells: a label, its value as the grid shows
// it (a fixed width) and a note after the value ("10000 tables"), or none.
struct SummaryRow {
  std::string Label;
  std::string Value;
  std::string Note;
};
// The summary, described once: Cramér's V, the smallest expected count, the
// share of expected counts below 5 and, for a sparse table, the Monte Carlo
// p. The grid's last rows and the text above it are both drawn from it.
std::vector<SummaryRow> CellMeaningsSummaryRows(const CellMeanings& meanings);
// Above the grid: the summary rows on one line.
std::string CellMeaningsSummary(const CellMeanings& meanings);
// The grid row of the summary row with this label, -1 when there is none.
int32_t SummaryGridRow(const StringGrid& grid, const std::string& label);
// One row per cell (rendered on demand from the meanings), then the summary lines.
void ShowCellMeanings(StringGrid& grid, std::shared_ptr<const ContingencyTable> table,
                      const CellMeanings& meanings);

// X² of a table of counts (counts[i][j], i < rows, j < cols) with the given margins.
double PearsonX2(const std::vector<int64_t>& counts, const std::vector<int64_t>& rowTotals,
                 const std::vector<int64_t>& colTotals);
// Random tables with the given margins, each equally likely given them
// (Patefield's algorithm); out[i * cols + j].
class RandomTables {
 public:
  RandomTables(std::vector<int64_t> rowTotals, std::vector<int64_t> colTotals, uint64_t seed);
  void Next(std::vector<int64_t>& out);

 private:
  double Uniform();
  std::vector<int64_t> rowTotals_;
  std::vector<int64_t> colTotals_;
  std::vector<double> logFactorials_;
  std::vector<int64_t> remaining_;
  uint64_t state_[4];
};

}  // namespace vorn

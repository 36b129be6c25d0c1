// ContingencyTable: the k-way contingency table of concatenated node fields,
// its four views, the chi-square test with the meaning of every cell, and
// saving a table as a dBase file.
//
// The row categories are the observed combinations of values of the row
// variables, the column categories those of the column variables, each cell
// the number of individuals with both. Categories are keyed by the atoms'
// symbols with every blank removed and compared without regard to case in
// the user's collation, so combinations whose keys fold to the same text are
// one category and their counts are summed.
//
// Cost: CountTable reads each variable's atom supports once to learn every
// row's atom of that variable, then makes one pass over the rows per
// variable; no set is intersected. The plain product of intersections
// (ExpandCombinations) is kept as the definition the tests check it against.
// The count matrix is dense: (I + 1) x (J + 1) doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/Messages.h"
#include "core/StringGrid.h"

namespace vorn {

class StepProgress;

// One candidate cell of the plain product of intersections.
struct TRgTc {
  VectI AtomIds;     // counted; row variables' atoms, then column variables'
  VectI SupportSet;  // sorted set: the rows holding every atom of AtomIds
  std::string RowText;
  std::string ColText;
};
// Element 0 is no combination: its AtomIds[0] holds their number.
using TLRgTC = std::vector<TRgTc>;

// Entry v lists (counted) the ids of the atoms whose FieldPos is v, in atom
// order; entry 0 is {numVars, number of atoms}. The list reaches every
// FieldPos the atoms use, even past numVars.
TListConj AtomsByVariable(int32_t numVars, const TCAtoms& atoms);
// One combination per atom of the first variable, holding that atom's support.
TLRgTC FirstCombinations(const VectI& atomIds, const TCAtoms& atoms);
// One product step: every combination of list with every atom of atomIds
// whose supports intersect, in that order.
TLRgTC ExpandCombinations(const TLRgTC& list, const VectI& atomIds, const TCAtoms& atoms);

// The parallel-sets picture of a table: one axis per concatenated variable.
struct ParallelAxis {
  std::string FieldName;
  std::vector<std::string> Values;  // the variable's atom values, in atom order
  std::vector<int64_t> Counts;      // rows per value
};
// Rows sharing value Left of axis k, value Right of axis k + 1 and value First
// of axis 0 (which colours the band).
struct ParallelBand {
  int32_t First = 0;
  int32_t Left = 0;
  int32_t Right = 0;
  int64_t Count = 0;
};
struct ParallelSets {
  std::vector<ParallelAxis> Axes;
  std::vector<std::vector<ParallelBand>> Bands;  // Bands[k]: between axes k and k + 1
  int64_t Total = 0;
};

// One built table; immutable once built, shared by the grid that shows it.
struct ContingencyTable {
  int32_t TcNumRows = 0;  // I
  int32_t TcNumCols = 0;  // J
  // [i][j] cell counts (0: empty), [i][0] row totals, [0][j] column totals,
  // [0][0] the grand total.
  MatR TcCounts;
  std::vector<std::string> RowKeys;  // I keys in collation order, trailing comma kept
  std::vector<std::string> ColKeys;  // J keys
  ParallelSets Picture;
};

// The table of the given row and column variables (positions in
// NodeFieldNames, counted) over the atoms, in one pass over the rows. Throws
// VornError when the table would not fit in memory.
ContingencyTable CountTable(const TCAtoms& atoms, const TListConj& varAtomLists, const VectI& rowVars,
                            const VectI& colVars, const VectS& nodeFieldNames, const TextCollator& collator);
// The same table from the plain product of intersections: keys inserted in
// combination order into a sorted list that keeps the first of equal keys,
// counts of combinations with equal keys summed. Slow; the reference.
ContingencyTable TableFromCombinations(const TLRgTC& list, int32_t rowVarCount, const TCAtoms& atoms,
                                       const TextCollator& collator);

// The results of the last chi-square test.
struct ChiSquareResult {
  int64_t TcNumObs = 0;  // N: sum of the observed values rounded (halves to even)
  double TcEmptyPct = 0;
  double TcSmallExpPct = 0;
  double G2 = 0;
  double X2 = 0;
};

// The state of the contingency-table window, kept for the whole run.
struct ContingencyState {
  VectI TcRowVars = EmptyVectI();
  VectI TcColVars = EmptyVectI();
  TListConj VarAtomLists;
  int32_t TcNumRows = 0;
  int32_t TcNumCols = 0;
  std::shared_ptr<const ContingencyTable> Table;  // null: none built in this run
  ChiSquareResult Test;                           // of the last test
};

// The node fields at positions first..last (clipped to those that have a
// name and a kind), as the X and Y lists offer them: their names and kinds.
void NodeFieldsInRange(const AnalysisState& analysis, int32_t first, int32_t last, VectS& names,
                       VectS& kinds);
// The variables of the entries picked in an X or Y list ("name ( kind)"):
// each entry's name (blanks removed, the kind cut off) is looked up in
// nodeFieldNames and its position kept when found (counted, in entry order).
// shown gets "+name" for every entry, found or not, as the window shows it.
VectI VariablesOfEntries(const VectS& entries, const VectS& nodeFieldNames, std::string& shown);

// What the table grid shows.
enum class TableView { Build, Absolute, Relative, Logarithm, Residuals };

// Fills the table grid with the table in the view: headers in row 0 and
// column 0, cells, margins and labels. The build sets the column widths; the
// views keep them. Cells are rendered on demand from the table.
void ShowTableGrid(StringGrid& grid, std::shared_ptr<const ContingencyTable> table, TableView view);

// The number a cell of a table grid was written from, when the grid shows a
// table and (col, row) is a cell, margin or corner of it; false otherwise.
bool ExactCellValue(const StringGrid& grid, int col, int row, double& value);

// "See Table": checks that nodes and both sides exist (VornError saying what
// is missing, nothing changed), builds the table and only then replaces the
// state and fills the grid in its build rendering.
// With a progress token it can be cancelled (StepCancelled), changing nothing.
void BuildContingencyTable(ContingencyState& tables, const AnalysisState& analysis, StringGrid& grid,
                           const TextCollator& collator, StepProgress* progress = nullptr);
// Throws VornError when no table has been built in this run.
void NeedTable(const ContingencyState& tables);
// A view button: needs a table built in this run (VornError otherwise).
void ShowView(const ContingencyState& tables, StringGrid& grid, TableView view);

// X², G² and the cell shares of the I x J cells of the grid as displayed:
// each cell read with TextToReal, except that a cell in the short exponent
// form counts as the exact number behind it. Throws VornError when the
// values displayed sum to N = 0, for which no count is expected.
ChiSquareResult ChiSquareStats(const StringGrid& grid, int32_t rowCount, int32_t colCount);
// The result grid of a test: 15 rows, 5 columns. hasDegrees false (one row
// or one column) shows "-" as significance and no decision.
void FillChi2Grid(StringGrid& grid, const ChiSquareResult& result, int32_t rowCount, int32_t colCount,
                  bool hasDegrees, double pPearson, double pRatio);
// "CHI2 Test": needs a table built in this run (VornError otherwise, nothing
// changed); reads the table grid, stores the results and fills the result grid.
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

// Computed from the counts of the table, never from a view's text.
// The Monte Carlo draws report their progress and stop with StepCancelled
// when asked to.
CellMeanings MeaningOfCells(const ContingencyTable& table, int32_t monteCarloTables = kMonteCarloTables,
                            StepProgress* progress = nullptr);
// Above the grid: Cramér's V, the smallest expected count, the Monte Carlo p.
std::string CellMeaningsSummary(const CellMeanings& meanings);
// One row per cell (rendered on demand from the meanings), then the summary lines.
void ShowCellMeanings(StringGrid& grid, std::shared_ptr<const ContingencyTable> table, CellMeanings meanings);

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

// The dBase field names of the J column fields: the column headers (when the
// first is at most 15 characters long) or C1..CJ, each made a valid, unique
// dBase name (letters, digits and "_", at most 10 characters).
std::vector<std::string> ColumnFieldNames(const StringGrid& grid, int32_t colCount);
// Writes rows 1..I of the grid as a dBase table at path: "NomFilas",
// "SimbFilas", the J column fields, "SignFilas". Written to a temporary file
// beside path and renamed over it only when complete; throws VornError (no
// file left behind) when it cannot be written.
void SaveTableAsDbf(const StringGrid& grid, int32_t rowCount, int32_t colCount, const std::string& path);

}  // namespace vorn

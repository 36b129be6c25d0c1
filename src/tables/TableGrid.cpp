/*
 * Shows a contingency table in a string grid and controls when a newly counted table replaces the
 * old one. The grid gets a row source that computes cell text from the shared counts on request,
 * so changing the view needs no recount. Building checks the choices, counts, fills a copy of the
 * grid, and only then changes the state and the visible grid. Other functions recover the row
 * source from the grid to read exact values, the counts or the current view.
 */
#include "tables/TableGrid.h"

#include <charconv>
#include <cmath>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Progress.h"

namespace vorn {

// Drops the last character of the key, whatever it is; an empty key comes back as it is.
std::string CategoryText(const std::string& key) { return key.empty() ? key : key.substr(0, key.size() - 1); }

namespace {

// Renders rows 1..I+1 of a table grid from the counts, in one view.
class TableRows : public GridRows {
 public:
  TableRows(std::shared_ptr<const ContingencyTable> table, TableView view)
      : table_(std::move(table)), view_(view) {}

  std::string Cell(int col, int bandRow) const override {
    const ContingencyTable& t = *table_;
    // bandRow counts from 0 and the table from 1, so the row after the last category is the totals
    // row.
    const int row = bandRow + 1;
    if (col == 0)
      return row <= t.TcNumRows ? CategoryText(t.RowKeys[static_cast<size_t>(row - 1)]) : ColumnTotalsLabel();
    if (col < 0 || col > t.TcNumCols + 1) return {};
    double value = 0;
    if (!Value(col, row, value)) return {};
    const bool margin = col == t.TcNumCols + 1 || row == t.TcNumRows + 1;
    if (margin) {
      if (view_ == TableView::Relative) {
        // The grand total's share is exactly 1, so it is formatted with 0 where the other relative
        // margins use 4.
        if (col == t.TcNumCols + 1 && row == t.TcNumRows + 1) return FormatReal(8, 0, value);
        return FormatReal(8, 4, value);
      }
      return FormatReal(8, 0, value);
    }
    switch (view_) {
      case TableView::Build: {
        // The 32 bytes are ample, as a 64-bit integer needs at most 20 characters with its sign.
        // This view writes the count without going through FormatReal.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(value)).ptr;
        return std::string(buffer, end);
      }
      case TableView::Absolute:
        return FormatReal(8, 0, value);
      case TableView::Relative:
      case TableView::Logarithm:
        return FormatReal(8, 4, value);
      case TableView::Residuals:
        return FormatReal(8, 2, value);
    }
    return {};
  }

  int LastCol(int bandRow) const override {
    (void)bandRow;
    return table_->TcNumCols + 1;
  }

  // The number behind a cell, margin or corner; false for an empty cell.
  bool Value(int col, int row, double& value) const {
    const ContingencyTable& t = *table_;
    if (col < 1 || col > t.TcNumCols + 1 || row < 1 || row > t.TcNumRows + 1) return false;
    // The counts keep their totals at index 0 while the grid shows them last. In a table of 3 rows
    // and 2 columns, row 4 reads index 0 and the corner at row 4, column 3 reads TcCounts[0][0].
    const size_t i = row == t.TcNumRows + 1 ? 0 : static_cast<size_t>(row);
    const size_t j = col == t.TcNumCols + 1 ? 0 : static_cast<size_t>(col);
    const double o = t.TcCounts[i][j];
    const double n = t.TcCounts[0][0];
    if (i == 0 || j == 0) {
      // The logarithm and residual views keep plain counts in their margins. The relative corner
      // is set to 1 without a division.
      value = view_ == TableView::Relative ? (i == 0 && j == 0 ? 1.0 : o / n) : o;
      return true;
    }
    switch (view_) {
      case TableView::Build:
      case TableView::Absolute:
        value = o;
        // A zero count returns false, which Cell turns into a blank, although value has been set.
        return o != 0;
      case TableView::Relative:
        value = o / n;
        return o != 0;
      case TableView::Logarithm:
        // Adding 0.5 keeps the logarithm finite for an empty cell, which shows about -0.69 and is
        // not left blank.
        value = std::log(o + 0.5);
        return true;
      case TableView::Residuals:
        // The count minus the one expected if rows and columns were independent: 10 observed with
        // totals 20 and 30 out of 100 gives 10 - 6 = 4.
        value = o - (t.TcCounts[i][0] * t.TcCounts[0][j]) / n;
        return true;
    }
    return false;
  }

  // This label heads the last column, while ColumnTotalsLabel stands in column 0 of the last row.
  // The padding is part of the text and differs between views.
  const char* RowTotalsLabel() const {
    switch (view_) {
      case TableView::Build:
        return " ni.";
      case TableView::Absolute:
        return "   ni. = ";
      case TableView::Relative:
        return "   fi. = ";
      case TableView::Logarithm:
        return "ni. = ";
      case TableView::Residuals:
        return " ni.= ";
    }
    return "";
  }
  const char* ColumnTotalsLabel() const {
    switch (view_) {
      case TableView::Build:
        return " n.j";
      case TableView::Absolute:
        return "   n.j = ";
      case TableView::Relative:
        return "   f.j = ";
      case TableView::Logarithm:
        return "n.j = ";
      case TableView::Residuals:
        return " n.j = ";
    }
    return "";
  }

  TableView View() const { return view_; }
  const ContingencyTable& Table() const { return *table_; }

 private:
  // Shared ownership keeps the counts alive for as long as a grid holds these rows, even after the
  // state has moved on to another table.
  std::shared_ptr<const ContingencyTable> table_;
  TableView view_;
};

}  // namespace

void ShowTableGrid(StringGrid& grid, std::shared_ptr<const ContingencyTable> table, TableView view) {
  const ContingencyTable& t = *table;
  const int I = t.TcNumRows, J = t.TcNumCols;
  auto rows = std::make_shared<const TableRows>(table, view);
  // Size, widths and category headings are set in the build view alone. The other views reuse
  // them, so the grid must have shown the same table in the build view before.
  if (view == TableView::Build) {
    ClearGridColumns(grid);
    grid.SetRows(0, 0, nullptr);
    grid.SetColCount(J + 2);
    grid.SetRowCount(I + 2);
    // The width follows the length of the first key only, 8 per character, so a key of 5
    // characters gives 40. The test protects RowKeys[0] when there are no rows.
    if (I > 0) grid.SetColWidth(0, 8 * static_cast<int>(t.RowKeys[0].size()));
    for (int c = 1; c <= J; ++c) {
      grid.SetColWidth(c, 6 * static_cast<int>(t.ColKeys[static_cast<size_t>(c - 1)].size()));
      grid.SetCell(c, 0, CategoryText(t.ColKeys[static_cast<size_t>(c - 1)]));
    }
  }
  grid.SetCell(J + 1, 0, rows->RowTotalsLabel());
  grid.SetRows(1, I + 1, rows);
}

bool ExactCellValue(const StringGrid& grid, int col, int row, double& value) {
  const auto* rows = dynamic_cast<const TableRows*>(grid.Rows());
  // A grid with no rows or with another kind of source fails the cast and yields false. With the
  // band starting at grid row 1, grid row 3 is table row 3.
  if (!rows || row < grid.BandFirstRow() || row >= grid.BandFirstRow() + grid.BandRowCount()) return false;
  return rows->Value(col, row - grid.BandFirstRow() + 1, value);
}

const ContingencyTable* ShownCounts(const StringGrid& grid) {
  const auto* rows = dynamic_cast<const TableRows*>(grid.Rows());
  if (!rows || grid.BandFirstRow() != 1 || grid.Rows() == nullptr) return nullptr;
  // The other views show derived numbers, so they yield null. The returned pointer owns nothing
  // and depends on the table staying alive elsewhere.
  if (rows->View() != TableView::Build && rows->View() != TableView::Absolute) return nullptr;
  return &rows->Table();
}

// When the grid shows no table, view is left untouched.
bool ShownView(const StringGrid& grid, TableView& view) {
  const auto* rows = dynamic_cast<const TableRows*>(grid.Rows());
  if (!rows) return false;
  view = rows->View();
  return true;
}

void CheckTableCanBeBuilt(const ContingencyState& tables, const AnalysisState& analysis) {
  const bool noNodes = CountOf(analysis.AtomVec) == 0;
  const bool noRows = CountOf(tables.TcRowVars) == 0;
  const bool noCols = CountOf(tables.TcColVars) == 0;
  if (noNodes)
    throw VornError("No nodes have been created: create the nodes in the graph window before See Table.");
  // The case with both choices missing is tested first; otherwise the message would mention the
  // rows alone.
  if (noRows && noCols)
    throw VornError("No row variable and no column variable are chosen: select fields in the X and Y lists.");
  if (noRows) throw VornError("No row variable is chosen: select one or more fields in the X list.");
  if (noCols) throw VornError("No column variable is chosen: select one or more fields in the Y list.");
  // Counts of atoms of an older table would be drawn as this table's.
  RequireCurrentAtoms(analysis);
}

void CommitBuiltTable(ContingencyState& tables, const AnalysisState& analysis,
                      std::shared_ptr<const ContingencyTable> table, TListConj lists, StringGrid& grid,
                      StepProgress* progress) {
  // The new contents go into a copy, so a stop or an exception while filling leaves the visible
  // grid and the state unchanged.
  StringGrid filled = grid;
  ShowTableGrid(filled, table, TableView::Build);
  CheckStop(progress);

  tables.VarAtomLists = std::move(lists);
  // The sizes are read before the table pointer is moved away below.
  tables.TcNumRows = table->TcNumRows;
  tables.TcNumCols = table->TcNumCols;
  tables.Table = std::move(table);
  // Records the analysis version that the table was counted from.
  tables.TableBuiltOn = analysis.Versions.Current();
  grid = std::move(filled);
}

void BuildContingencyTable(ContingencyState& tables, const AnalysisState& analysis, StringGrid& grid,
                           const TextCollator& collator, StepProgress* progress) {
  CheckTableCanBeBuilt(tables, analysis);
  SetStage(progress, "Counting the table");
  TListConj lists = AtomsByVariable(analysis.NumVars, analysis.AtomVec);
  auto table = std::make_shared<const ContingencyTable>(CountTable(
      analysis.AtomVec, lists, tables.TcRowVars, tables.TcColVars, analysis.NodeFieldNames, collator));
  // A stop here discards the counted table before anything has been stored.
  CheckStop(progress);
  CommitBuiltTable(tables, analysis, std::move(table), std::move(lists), grid, progress);
}

void ShowView(const ContingencyState& tables, StringGrid& grid, TableView view) {
  // Must come first, as ShowTableGrid dereferences the table pointer without a test.
  NeedTable(tables);
  ShowTableGrid(grid, tables.Table, view);
}

}  // namespace vorn

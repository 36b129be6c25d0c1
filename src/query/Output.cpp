/*
 * Lays out the output grids, appends the results of each described group and turns selected rows
 * into text for saving. A group's number comes from the conjunction grid, which gains one row per
 * group, while the modes grid gains one per field that has atoms. Both appenders look for the
 * first row below the filled ones and grow the grid when needed, so earlier results stay in place.
 */
#include "query/Output.h"

#include <algorithm>

#include "core/Files.h"
#include "core/Format.h"
#include "core/GridText.h"
#include "query/Membership.h"

namespace vorn {

namespace {

// Ranges selectable, rows movable, nothing editable.
constexpr unsigned kOutputOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goRowMoving;

StringGrid OutputGrid(int columns) {
  StringGrid grid(columns, 2, 1, 1);
  grid.SetOptions(kOutputOptions);
  return grid;
}

// The titles are single-byte text, with \xBA as the ordinal sign. A hex escape takes in every hex
// digit after it, so the next character must not be one; in the titles here it is a space or the
// end.
constexpr const char* kConjTitles[5] = {"GROUP N\xBA", "Conj.Expression", "Cardinal of Conj. Expression",
                                        "Cardinal Of Group", "Affinity"};

// The row below the last that holds text, never the title row.
int NextFreeRow(const StringGrid& grid) { return std::max(grid.LastFilledRow() + 1, 1); }

}  // namespace

StringGrid OutputQtVarGrid() {
  static constexpr const char* kTitles[13] = {
      "GROUP N\xBA", "BiplotN\xBA", "Variable", "N\xBA Of Cases", "Min",     "q 0.25", "Average", "Median",
      "q 0.75",      "Max",         "Std Dev.", "Analysis N\xBA", "Data Set"};
  StringGrid grid = OutputGrid(13);
  for (int c = 0; c < 13; ++c) {
    grid.SetCell(c, 0, kTitles[c]);
    grid.SetColWidth(c, c == 12 ? 320 : 64);
  }
  return grid;
}

StringGrid OutputSymbGrid() {
  static constexpr const char* kTitles[9] = {"GROUP N\xBA", "Variable",    "N\xBA Of Cases",
                                             "Mode",        "Value",       "Rel.Freq.",
                                             "Data Set",    "BiplotN\xBA", "Analysis N\xBA"};
  static constexpr int kWidths[9] = {64, 96, 64, 96, 96, 96, 120, 64, 64};
  StringGrid grid = OutputGrid(9);
  for (int c = 0; c < 9; ++c) {
    grid.SetCell(c, 0, kTitles[c]);
    grid.SetColWidth(c, kWidths[c]);
  }
  return grid;
}

StringGrid OutputConjGrid() { return OutputGrid(5); }
StringGrid OutputRulesGrid() { return OutputGrid(5); }
StringGrid OutputSynthesisGrid() { return OutputGrid(5); }

// Take the number before AppendConjunctionRow adds the group's row, or that row is counted too.
// With only titles the last filled row is 0 and the answer 1; with groups in rows 1 to 3 it is 4.
int32_t NextOutputGroup(const StringGrid& conjGrid) { return std::max(conjGrid.LastFilledRow(), 0) + 1; }

void AppendConjunctionRow(StringGrid& grid, int32_t group, const ConjDescription& description,
                          const TCAtoms& atoms) {
  if (grid.ColCount() < 5) grid.SetColCount(5);
  // Rewritten at each call with the same text, because OutputConjGrid starts without titles.
  for (int c = 0; c < 5; ++c) grid.SetCell(c, 0, kConjTitles[c]);
  std::string conjunction;
  const int32_t n = UsableCount(description.Chosen);
  for (int32_t k = 1; k <= n; ++k) {
    if (k > 1) conjunction += " & ";
    // Chosen holds 1-based positions in atoms, its slot 0 being the count. Symbols A and B give "A
    // & B"; with no atom chosen the text is empty, but the row is still added.
    conjunction += atoms[static_cast<size_t>(description.Chosen[static_cast<size_t>(k)])].Symbol;
  }
  const int row = NextFreeRow(grid);
  // A fresh grid has 2 rows, so the first group fits in row 1; the second goes to row 2 and needs
  // 3 rows.
  if (grid.RowCount() < row + 1) grid.SetRowCount(row + 1);
  grid.SetCell(0, row, std::to_string(group));
  grid.SetCell(1, row, conjunction);
  grid.SetCell(2, row, std::to_string(description.SupportSize));
  grid.SetCell(3, row, std::to_string(description.GroupSize));
  grid.SetCell(4, row, FormatReal(4, 2, description.Affinity));
  // Eight pixels per character, capped at 900: 20 characters ask for 160, 113 or more for 900. The
  // outer max keeps a shorter conjunction from narrowing the column.
  grid.SetColWidth(1, std::max(grid.ColWidth(1), std::min(8 * static_cast<int>(conjunction.size()), 900)));
}

void AppendGroupModes(StringGrid& grid, int32_t group, const VectI& members, const AnalysisState& state) {
  const Membership inGroup(members);
  const int32_t size = UsableCount(members);
  const int32_t fields = UsableCount(state.NodeFieldNames);
  const int32_t n = UsableCount(state.AtomVec);
  // Per field, the atom with the most rows of the group (first in atom order).
  std::vector<int32_t> best(static_cast<size_t>(fields) + 1, 0);
  // Starting at -1 lets an atom with no row in the group still become its field's best, so an
  // empty group lists its fields with 0 cases. Only a field without atoms keeps best at 0 and is
  // skipped below.
  std::vector<int32_t> bestCount(static_cast<size_t>(fields) + 1, -1);
  for (int32_t i = 1; i <= n; ++i) {
    const TCAtom& atom = state.AtomVec[static_cast<size_t>(i)];
    // FieldPos indexes best and bestCount, so a position outside 1..fields must not get past here.
    if (atom.FieldPos < 1 || atom.FieldPos > fields) continue;
    const int32_t shared = inGroup.CountIn(atom.Support);
    // Strictly greater, so the earlier atom wins a tie: counts 3, 5, 5 pick the second atom.
    if (shared > bestCount[static_cast<size_t>(atom.FieldPos)]) {
      bestCount[static_cast<size_t>(atom.FieldPos)] = shared;
      best[static_cast<size_t>(atom.FieldPos)] = i;
    }
  }
  int row = NextFreeRow(grid);
  for (int32_t f = 1; f <= fields; ++f) {
    if (best[static_cast<size_t>(f)] == 0) continue;
    const TCAtom& mode = state.AtomVec[static_cast<size_t>(best[static_cast<size_t>(f)])];
    const int32_t cases = bestCount[static_cast<size_t>(f)];
    if (grid.RowCount() < row + 1) grid.SetRowCount(row + 1);
    grid.SetCell(0, row, std::to_string(group));
    grid.SetCell(1, row, state.NodeFieldNames[static_cast<size_t>(f)]);
    grid.SetCell(2, row, std::to_string(size));
    grid.SetCell(3, row, mode.Value);
    grid.SetCell(4, row, std::to_string(cases));
    // The share is of the whole group, so 7 cases in 20 rows give 0.35. An empty group gives 0
    // instead of dividing by zero.
    grid.SetCell(5, row, FormatReal(1, 4, size > 0 ? static_cast<double>(cases) / size : 0.0));
    ++row;
  }
}

std::string OutputSaveText(const StringGrid& grid, const std::string& separator) {
  GridTextStyle style;
  style.separator = separator.c_str();
  // The last column ends with the line end instead of a separator, so a 5-column row carries 4
  // separators.
  style.lastColumn = grid.ColCount() - 1;
  style.lineEnd = "\r\n";
  std::string text;
  const VectI rows = GridSelectedRows(grid);
  const int32_t n = UsableCount(rows);
  // The rows are written as one run from the first selected to the last; with no selection the
  // text stays empty.
  if (n > 0) AppendGridRows(text, grid, rows[1], rows[static_cast<size_t>(n)], style);
  return text;
}

std::string OutputSaveSeparator(int tab) { return tab <= 1 ? " " : " | "; }

void WriteTextFile(const std::string& path, const std::string& text) { WriteFileAtomically(path, text); }

}  // namespace vorn

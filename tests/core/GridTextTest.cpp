#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Errors.h"
#include "core/GridText.h"
#include "core/StringGrid.h"

namespace vorn {
namespace {

// A band whose row r holds "v<r>" in columns 0..r (so rows are ragged) and
// knows where each row ends, except that row 2 is empty.
class RaggedRows : public GridRows {
 public:
  std::string Cell(int col, int row) const override {
    if (row == 2 || col > row) return {};
    return "v" + std::to_string(row);
  }
  int LastCol(int row) const override { return row == 2 ? -1 : row; }
};

// Titles in row 0, the ragged band in rows 1..4, an empty row 5, one stored
// text in row 6 after an empty cell; the grid is wider than any row.
StringGrid RaggedGrid() {
  StringGrid grid(8, 9, 1, 1);
  grid.SetCell(0, 0, "A");
  grid.SetCell(1, 0, "B");
  grid.SetRows(1, 4, std::make_shared<RaggedRows>());
  grid.SetCell(2, 6, "late");
  return grid;
}

TEST(GridText, RowsEndAtTheirLastTextAndEmptyRowsStay) {
  const StringGrid grid = RaggedGrid();
  EXPECT_EQ(grid.LastFilledRow(), 6);
  EXPECT_EQ(grid.LastFilledCol(0), 1);
  EXPECT_EQ(grid.LastFilledCol(3), -1);
  EXPECT_EQ(grid.LastFilledCol(6), 2);
  EXPECT_EQ(grid.LastFilledCol(7), -1);

  std::string text;
  AppendGridRows(text, grid, 0, grid.LastFilledRow(), GridTextStyle{});
  EXPECT_EQ(text, "A\tB\nv0\nv1\tv1\n\nv3\tv3\tv3\tv3\n\n\t\tlate\n");
}

TEST(GridText, FixedColumnsAndSeparatorsAfterEveryCell) {
  const StringGrid grid = RaggedGrid();
  GridTextStyle columns;
  columns.lastColumn = 2;
  std::string text;
  AppendGridRows(text, grid, 1, 3, columns);
  EXPECT_EQ(text, "v0\t\t\nv1\tv1\t\n\t\t\n");

  GridTextStyle after;
  after.separator = " | ";
  after.separatorAfterEveryCell = true;
  after.lastColumn = 1;
  after.lineEnd = "\r\n";
  text.clear();
  AppendGridRows(text, grid, 0, 1, after);
  EXPECT_EQ(text, "A | B | \r\nv0 |  | \r\n");
}

TEST(GridText, EscapesKeepOneRowPerLine) {
  StringGrid grid(2, 2, 0, 0);
  grid.SetCell(0, 0, "a\tb");
  grid.SetCell(1, 0, "line\nnext\rback\\slash");
  grid.SetCell(0, 1, "plain \xE9");
  GridTextStyle style;
  style.escapeTsv = true;
  std::string text;
  AppendGridRows(text, grid, 0, 1, style);
  EXPECT_EQ(text, "a\\tb\tline\\nnext\\rback\\\\slash\nplain \xE9\n");

  // Without escapes the texts go out as they stand.
  text.clear();
  AppendGridRows(text, grid, 0, 0, GridTextStyle{});
  EXPECT_EQ(text, "a\tb\tline\nnext\rback\\slash\n");
}

TEST(GridText, RowsOutsideTheGridAndTheCharacterLimit) {
  const StringGrid grid = RaggedGrid();
  std::string text;
  AppendGridRows(text, grid, -3, 0, GridTextStyle{});
  AppendGridRows(text, grid, 50, 60, GridTextStyle{});
  EXPECT_EQ(text, "A\tB\n");

  GridTextStyle small;
  small.maxCharacters = 10;
  text.clear();
  EXPECT_THROW(AppendGridRows(text, grid, 0, 6, small), VornError);
}

}  // namespace
}  // namespace vorn

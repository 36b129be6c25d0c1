#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/StringGrid.h"

namespace vorn {
namespace {

// Renders "r<row>c<col>" and counts how often it was asked.
class CountingRows : public GridRows {
 public:
  std::string Cell(int col, int row) const override {
    ++calls;
    return "r" + std::to_string(row) + "c" + std::to_string(col);
  }
  mutable int calls = 0;
};

TEST(StringGridTest, CellsAreAddressedColumnThenRow) {
  StringGrid grid(3, 4);
  grid.SetCell(2, 1, "x");
  EXPECT_EQ(grid.Cell(2, 1), "x");
  EXPECT_EQ(grid.Cell(1, 2), "");
  // Outside the grid there is nothing, even where a cell was written once.
  grid.SetCell(2, 3, "last");
  grid.SetRowCount(3);
  EXPECT_EQ(grid.Cell(2, 3), "");
  EXPECT_EQ(grid.Cell(-1, 0), "");
}

TEST(StringGridTest, BandRendersOnDemandAndWrittenCellsWin) {
  StringGrid grid(3, 1000000);
  auto rows = std::make_shared<CountingRows>();
  grid.SetRows(1, 999999, rows);
  EXPECT_EQ(rows->calls, 0);  // nothing rendered until asked
  EXPECT_EQ(grid.Cell(2, 1), "r0c2");
  EXPECT_EQ(grid.Cell(0, 999999), "r999998c0");
  EXPECT_EQ(rows->calls, 2);
  EXPECT_EQ(grid.Cell(0, 0), "");  // the title row lies outside the band

  grid.SetCell(1, 5, "edited");
  EXPECT_EQ(grid.Cell(1, 5), "edited");
  EXPECT_EQ(grid.Cell(1, 6), "r5c1");
}

TEST(StringGridTest, ClearKeepsCountsWidthsAndColours) {
  StringGrid grid(3, 10);
  grid.SetColWidth(1, 120);
  grid.SetColor(colors::Cream);
  grid.SetCell(0, 0, "title");
  grid.SetCell(2, 9, "v");
  grid.SetRows(1, 9, std::make_shared<CountingRows>());
  const auto before = grid.Revision();

  ClearGridColumns(grid);
  EXPECT_EQ(grid.Cell(0, 0), "");
  EXPECT_EQ(grid.Cell(2, 9), "");
  EXPECT_EQ(grid.Cell(1, 3), "");
  EXPECT_EQ(grid.ColCount(), 3);
  EXPECT_EQ(grid.RowCount(), 10);
  EXPECT_EQ(grid.ColWidth(1), 120);
  EXPECT_EQ(grid.Color(), colors::Cream);
  EXPECT_GT(grid.Revision(), before);
}

TEST(StringGridTest, SelectedRowsSpanTheSelection) {
  StringGrid grid(3, 10);
  grid.SetSelection(GridRect{1, 3, 2, 6});
  EXPECT_EQ(GridSelectedRows(grid), MakeVectI({3, 4, 5, 6}));
  grid.SetSelection(GridRect{0, 2, 0, 2});
  EXPECT_EQ(GridSelectedRows(grid), MakeVectI({2}));
}

}  // namespace
}  // namespace vorn

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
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

TEST(StringGridTest, ARowOrderReordersTheBandWithoutStoringText) {
  constexpr int kRows = 1'000'000;
  StringGrid grid(3, kRows + 2);
  grid.SetCell(0, 0, "title");
  auto rows = std::make_shared<CountingRows>();
  grid.SetRows(1, kRows, rows);
  // Reversed, then the halves swapped: each order starts from the last one.
  auto reversed = std::make_shared<std::vector<int32_t>>(kRows);
  for (int k = 0; k < kRows; ++k) (*reversed)[static_cast<size_t>(k)] = kRows - 1 - k;
  grid.SetRowOrder(reversed);
  EXPECT_EQ(grid.Cell(1, 1), "r999999c1");
  EXPECT_EQ(grid.Cell(1, kRows), "r0c1");
  auto swapped = std::make_shared<std::vector<int32_t>>(kRows);
  for (int k = 0; k < kRows; ++k)
    (*swapped)[static_cast<size_t>(k)] = grid.SourceRow((k + kRows / 2) % kRows);
  grid.SetRowOrder(swapped);
  EXPECT_EQ(grid.Cell(2, 1), "r499999c2");
  EXPECT_EQ(grid.Cell(2, kRows), "r500000c2");
  EXPECT_EQ(grid.Cell(0, 0), "title");
  EXPECT_EQ(grid.Cell(0, kRows + 1), "");
  EXPECT_EQ(grid.StoredCellCount(), 1u);  // the title only
  EXPECT_EQ(rows->calls, 4);              // only the four band cells asked for

  // An order that is no permutation of the band is refused and changes nothing.
  EXPECT_THROW(grid.SetRowOrder(std::make_shared<std::vector<int32_t>>(3, 0)), VornError);
  auto repeated = std::make_shared<std::vector<int32_t>>(*swapped);
  (*repeated)[0] = (*repeated)[1];
  EXPECT_THROW(grid.SetRowOrder(repeated), VornError);
  EXPECT_EQ(grid.Cell(2, 1), "r499999c2");
  // A new band starts in its own order.
  grid.SetRows(1, 2, rows);
  EXPECT_EQ(grid.Cell(0, 1), "r0c0");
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

// Checks that a grid whose rows render on demand reads exactly as the same
// grid written cell by cell: every text, the last filled column of every row
// and the last filled row (what copying, saving and printing rely on).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/GridText.h"
#include "core/StringGrid.h"

namespace vorn::testing {

inline void ExpectSameGridText(const StringGrid& rendered, const StringGrid& plain) {
  ASSERT_EQ(rendered.RowCount(), plain.RowCount());
  ASSERT_EQ(rendered.ColCount(), plain.ColCount());
  for (int row = 0; row < plain.RowCount(); ++row) {
    EXPECT_EQ(rendered.LastFilledCol(row), plain.LastFilledCol(row)) << "row " << row;
    for (int col = 0; col < plain.ColCount(); ++col)
      EXPECT_EQ(rendered.Cell(col, row), plain.Cell(col, row)) << "column " << col << ", row " << row;
  }
  EXPECT_EQ(rendered.LastFilledRow(), plain.LastFilledRow());
  EXPECT_EQ(GridAllTabText(rendered), GridAllTabText(plain));
  for (int col = 0; col < plain.ColCount(); ++col) EXPECT_EQ(rendered.ColWidth(col), plain.ColWidth(col));
}

}  // namespace vorn::testing

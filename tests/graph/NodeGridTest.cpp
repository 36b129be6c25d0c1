/*
 * Checks how ShowNodeGrid lays a list of atoms out in a StringGrid: titles in row 0, then one atom
 * per row, with the rows of its support from column 7 on. MakeAtom builds the atoms by hand, and
 * Column reads a strip of cells back so that a whole ordering is compared at once. Some tests fill
 * a grid that already holds something, so they also check that old cells and sizes do not survive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/NodeGrid.h"

namespace vorn {
namespace {

// fieldPos counts from 1 into the names later passed to ShowNodeGrid, so it has to agree with
// field. Count is taken from the support and cannot drift from it.
TCAtom MakeAtom(int32_t id, int32_t fieldPos, const std::string& field, const std::string& value,
                std::vector<int32_t> support) {
  TCAtom atom;
  atom.Id = id;
  atom.Flag = true;
  atom.FieldPos = fieldPos;
  atom.Value = value;
  atom.Symbol = field + " = " + value;
  atom.Support = MakeVectI(support);
  atom.Count = CountOf(atom.Support);
  return atom;
}

std::vector<std::string> Column(const StringGrid& grid, int col, int firstRow, int lastRow) {
  std::vector<std::string> texts;
  for (int row = firstRow; row <= lastRow; ++row) texts.push_back(grid.Cell(col, row));
  return texts;
}

using Strings = std::vector<std::string>;

TEST(ShowNodeGrid, TitlesLayoutAndCells) {
  auto list = std::make_shared<const TCAtomList>(TCAtomList{
      MakeAtom(1, 1, "SEX", "M", {1, 3}),
      MakeAtom(2, 2, "AGE", "10", {1}),
      MakeAtom(3, 1, "SEX", "F", {2}),
  });
  StringGrid grid;
  // Cell (2, 7) lies in the last of the 8 rows the grid ends up with, so only clearing, not
  // shrinking, can empty it.
  grid.SetCell(2, 7, "left over");
  ShowNodeGrid(grid, list, ByVariable, MakeVectS({"SEX", "AGE"}));

  EXPECT_EQ(grid.RowCount(), 5 + 3);
  EXPECT_EQ(grid.ColCount(), 7 + 2);
  EXPECT_EQ(grid.ColWidth(4), 120);
  Strings titles;
  for (int col = 0; col < grid.ColCount(); ++col) titles.push_back(grid.Cell(col, 0));
  EXPECT_EQ(titles,
            (Strings{"i", "Vertice N\xBA", "Variable    ", "Valor", "Atomo", "N\xBA Observ.", "", "", ""}));

  // By variable: SEX's atoms first (in the order the sort leaves), then AGE's.
  Strings row2, row3;
  for (int col = 0; col < grid.ColCount(); ++col) row2.push_back(grid.Cell(col, 2));
  for (int col = 0; col < grid.ColCount(); ++col) row3.push_back(grid.Cell(col, 3));
  EXPECT_EQ(Column(grid, 1, 1, 3), (Strings{"3", "1", "2"}));
  // Atom 1 has the support {1, 3}: its count 2 stands in column 5, column 6 stays blank and the
  // rows fill columns 7 and 8.
  EXPECT_EQ(row2, (Strings{"2", "1", "SEX", "M", "SEX = M", "2", "", "1", "3"}));
  EXPECT_EQ(row3, (Strings{"3", "2", "AGE", "10", "AGE = 10", "1", "", "1", ""}));
  for (int row = 4; row < 8; ++row)
    for (int col = 0; col < grid.ColCount(); ++col) EXPECT_EQ(grid.Cell(col, row), "") << col << "," << row;
}

// Atoms 1 and 3 tie on A, 2 and 4 on B. A stable sort would give 1, 3, 2, 4; the expected 3, 1, 4,
// 2 has each pair swapped, so another sort algorithm could change this display.
TEST(ShowNodeGrid, ByVariableShowsTiesAsTheSortLeavesThem) {
  auto list = std::make_shared<const TCAtomList>(TCAtomList{
      MakeAtom(1, 1, "A", "x", {1}),
      MakeAtom(2, 2, "B", "x", {1}),
      MakeAtom(3, 1, "A", "y", {2}),
      MakeAtom(4, 2, "B", "y", {2}),
  });
  StringGrid grid;
  ShowNodeGrid(grid, list, ByVariable, MakeVectS({"A", "B"}));
  EXPECT_EQ(Column(grid, 0, 1, 4), (Strings{"1", "2", "3", "4"}));
  EXPECT_EQ(Column(grid, 1, 1, 4), (Strings{"3", "1", "4", "2"}));
  EXPECT_EQ(Column(grid, 2, 1, 4), (Strings{"A", "A", "B", "B"}));
}

TEST(ShowNodeGrid, ByAtomIsOrdinalOrder) {
  auto list = std::make_shared<const TCAtomList>(TCAtomList{
      MakeAtom(1, 1, "AGE", "9", {1}),
      MakeAtom(2, 1, "AGE", "10", {2}),
      MakeAtom(3, 2, "age", "1", {1, 2}),
      MakeAtom(4, 3, "B", "x", {1, 2}),
  });
  StringGrid grid;
  ShowNodeGrid(grid, list, ByAtom, MakeVectS({"AGE", "age", "B"}));
  // Symbols compare character by character: 1 comes before 9, so 10 precedes 9, and capitals come
  // before small letters, so B precedes age.
  EXPECT_EQ(Column(grid, 4, 1, 4), (Strings{"AGE = 10", "AGE = 9", "B = x", "age = 1"}));
  EXPECT_EQ(Column(grid, 1, 1, 4), (Strings{"2", "1", "4", "3"}));
}

TEST(ShowNodeGrid, ByFrequencyShowsTiesAsTheSortLeavesThem) {
  auto list = std::make_shared<const TCAtomList>(TCAtomList{
      MakeAtom(1, 1, "X", "a", {1, 2, 3}),
      MakeAtom(2, 1, "X", "b", {4, 5, 6}),
  });
  StringGrid grid;
  ShowNodeGrid(grid, list, ByFrequency, MakeVectS({"X"}));
  // Two equal keys are exchanged once.
  EXPECT_EQ(Column(grid, 1, 1, 2), (Strings{"2", "1"}));

  auto three = std::make_shared<const TCAtomList>(TCAtomList{
      MakeAtom(1, 1, "X", "a", {1, 2, 3}),
      MakeAtom(2, 1, "X", "b", {4}),
      MakeAtom(3, 1, "X", "c", {5, 6}),
  });
  ShowNodeGrid(grid, three, ByFrequency, MakeVectS({"X"}));
  EXPECT_EQ(Column(grid, 5, 1, 3), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Column(grid, 1, 1, 3), (Strings{"2", "3", "1"}));
}

TEST(ShowNodeGrid, LongSupportGrowsTheColumns) {
  std::vector<int32_t> twelve;
  for (int32_t r = 1; r <= 12; ++r) twelve.push_back(r * 2);
  auto list = std::make_shared<const TCAtomList>(TCAtomList{MakeAtom(1, 1, "X", "a", twelve)});
  StringGrid grid;
  ShowNodeGrid(grid, list, ByVariable, MakeVectS({"X"}));
  // Support entry t goes to column 6 + t, so twelve entries need 7 + 12 = 19 columns.
  EXPECT_EQ(grid.ColCount(), 19);
  EXPECT_EQ(grid.Cell(6, 1), "");
  for (int t = 1; t <= 12; ++t) EXPECT_EQ(grid.Cell(6 + t, 1), std::to_string(2 * t));
}

TEST(ShowNodeGrid, NoListShowsTitlesOnly) {
  StringGrid grid;
  // Eight support rows widen the grid to 15 columns, so the 7 expected later shows that it shrinks
  // again.
  auto list =
      std::make_shared<const TCAtomList>(TCAtomList{MakeAtom(1, 1, "X", "a", {1, 2, 3, 4, 5, 6, 7, 8})});
  ShowNodeGrid(grid, list, ByVariable, MakeVectS({"X"}));
  ASSERT_EQ(grid.Cell(4, 1), "X = a");
  // A null pointer and a list without atoms must give the same bare grid.
  for (const auto& empty : {std::shared_ptr<const TCAtomList>(), std::make_shared<const TCAtomList>()}) {
    ShowNodeGrid(grid, empty, ByAtom, MakeVectS({"X"}));
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.ColCount(), 7);
    EXPECT_EQ(grid.Cell(5, 0), "N\xBA Observ.");
    EXPECT_EQ(grid.Cell(4, 1), "");
  }
}

}  // namespace
}  // namespace vorn

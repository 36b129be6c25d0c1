// The output window's grids: their layout, the rows a description adds, and
// the lines Save writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TempDirTest.h"
#include "WorkedExample.h"
#include "core/Errors.h"
#include "query/Output.h"

namespace vorn {
namespace {

// Row 1 holds the single letters a to e, so a saved line shows which cells it took and where the
// separators fell.
TEST(OutputSaveText, SelectedRowsWithTheirSeparators) {
  StringGrid conj = OutputConjGrid();
  const char* titles[5] = {"GROUP N\xBA", "Conj.Expression", "Cardinal of Conj. Expression",
                           "Cardinal Of Group", "Affinity"};
  for (int c = 0; c < 5; ++c) {
    conj.SetCell(c, 0, titles[c]);
    conj.SetCell(c, 1, std::string(1, static_cast<char>('a' + c)));
  }
  struct Case {
    const char* name;
    StringGrid grid;
    const char* separator;
    GridRect selection;
    std::string expected;
  };
  // A GridRect reads left, top, right, bottom. The row range decides what is saved: {1, 1, 1, 1}
  // covers column 1 alone, yet all five cells of row 1 come out. A bottom of -1 above a top of 0
  // holds no row and gives empty text.
  const Case cases[] = {
      // As created: cell (1, 1) selected, an empty row of nine cells.
      {"EmptyRowAfterCreation", OutputSymbGrid(), " ", OutputSymbGrid().Selection(), "        \r\n"},
      {"BetweenCellsNotAfterTheLast", conj, " | ", GridRect{1, 1, 1, 1}, "a | b | c | d | e\r\n"},
      {"TitleRowOnlyWhenSelected", conj, " | ", GridRect{0, 0, 4, 1},
       "GROUP N\xBA | Conj.Expression | Cardinal of Conj. Expression | Cardinal Of Group | Affinity\r\n"
       "a | b | c | d | e\r\n"},
      {"NothingSelected", conj, " | ", GridRect{1, 0, 1, -1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases are const, so the selection goes onto a copy of the grid.
    StringGrid grid = c.grid;
    grid.SetSelection(c.selection);
    EXPECT_EQ(OutputSaveText(grid, c.separator), c.expected);
  }
}

TEST(OutputSaveSeparator, BlankForTheBasicStatisticsGridsBarForTheOthers) {
  const char* expected[] = {" ", " ", " | ", " | ", " | "};
  for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(OutputSaveSeparator(tab), expected[tab]) << "tab " << tab;
}

TEST(OutputGrids, LaidOutWithTheirTitles) {
  const StringGrid qt = OutputQtVarGrid();
  EXPECT_EQ(qt.ColCount(), 13);
  EXPECT_EQ(qt.RowCount(), 2);
  EXPECT_EQ(qt.Cell(0, 0), "GROUP N\xBA");
  EXPECT_EQ(qt.Cell(12, 0), "Data Set");
  EXPECT_EQ(qt.ColWidth(11), 64);
  EXPECT_EQ(qt.ColWidth(12), 320);
  const StringGrid symb = OutputSymbGrid();
  EXPECT_EQ(symb.ColCount(), 9);
  EXPECT_EQ(symb.Cell(5, 0), "Rel.Freq.");
  EXPECT_EQ(symb.ColWidth(6), 120);
  EXPECT_EQ(OutputConjGrid().ColCount(), 5);
  // A fresh conjunction grid has no filled row; the test below finds its titles in row 0 once
  // descriptions have been appended.
  EXPECT_EQ(OutputConjGrid().LastFilledRow(), -1);
}

TEST(OutputGrids, EachDescriptionAddsItsRowsNumberedByGroup) {
  AnalysisState state;
  state.AtomVec = testing::WorkedExampleAtoms();
  state.NodeFieldNames = MakeVectS({"X", "Y", "Z"});
  state.NodeFieldIdx = MakeVectI({0, 1, 2});
  StringGrid conj = OutputConjGrid();
  StringGrid symb = OutputSymbGrid();
  for (const VectI& group : {MakeVectI({1, 2, 6}), MakeVectI({1, 4})}) {
    // The number is read from the conjunction grid before this group's row goes in, then shared by
    // both grids: 1 with no group listed, 2 after one. Taken after the append, it would already be
    // the next group's.
    const int32_t number = NextOutputGroup(conj);
    const ConjDescription description =
        DescribeGroup(group, state.AtomVec, state.NodeFieldIdx, state.NodeFieldIdx);
    AppendConjunctionRow(conj, number, description, state.AtomVec);
    AppendGroupModes(symb, number, group, state);
  }
  conj.SetSelection(GridRect{0, 0, 4, conj.RowCount() - 1});
  EXPECT_EQ(OutputSaveText(conj, " | "),
            "GROUP N\xBA | Conj.Expression | Cardinal of Conj. Expression | Cardinal Of Group | Affinity\r\n"
            "1 | Y = p & X = a | 3 | 3 | 1.00\r\n"
            "2 | Y = p & Z = v & X = b | 1 | 2 | 0.50\r\n");
  // Starting at row 1 leaves the titles out. Six filled cells and three empty ones make the three
  // blanks that end each expected line.
  symb.SetSelection(GridRect{0, 1, 8, symb.RowCount() - 1});
  // Group {1, 4}: X is a once and b once (a, first in atom order, is the
  // mode); Y is p twice; Z is u once and v once.
  EXPECT_EQ(OutputSaveText(symb, " "),
            "1 X 3 a 3 1.0000   \r\n"
            "1 Y 3 p 3 1.0000   \r\n"
            "1 Z 3 u 2 0.6667   \r\n"
            "2 X 2 a 1 0.5000   \r\n"
            "2 Y 2 p 2 1.0000   \r\n"
            "2 Z 2 u 1 0.5000   \r\n");
}

// The fixture shares its name with the function under test. Inside the test body the bare name
// finds the class, so the calls are written vorn::WriteTextFile.
class WriteTextFile : public TempDirTest {};

TEST_F(WriteTextFile, WritesTheBytesAndNamesAFileItCannotCreate) {
  const std::string path = PathOf("out.txt");
  vorn::WriteTextFile(path, "a | b\r\n");
  EXPECT_EQ(ReadBytes(path), "a | b\r\n");
  const std::string missing = PathOf("no-such-dir/out.txt");
  // The message has to name the path, so the error is caught and read; reaching ADD_FAILURE means
  // nothing was thrown.
  try {
    vorn::WriteTextFile(missing, "x");
    ADD_FAILURE() << "no error";
  } catch (const VornError& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr(missing));
  }
}

}  // namespace
}  // namespace vorn

/*
 * Checks how the values of one field are counted and how the counts are laid out as a text grid. A
 * one-column WorkTable goes through FieldValueFreqs, which gives the distinct texts in collation
 * order beside their counts. FreqTableInOrder takes such a pair of lists and writes titles, value
 * rows and a total, with the decimal mark its caller passes in.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "core/Collation.h"
#include "core/Errors.h"
#include "data/FieldFreqs.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"

namespace vorn {
namespace {

WorkTable OneField(const std::vector<std::string>& values) {
  WorkTable table({{"F", 'C', 6, 0}});
  for (const std::string& v : values) table.AppendRow({v});
  return table;
}

struct FreqCase {
  const char* name;
  std::vector<std::string> values;
  std::vector<std::string> distinct;
  std::vector<int32_t> counts;
};

class FieldValueFreqsTest : public ::testing::TestWithParam<FreqCase> {};

TEST_P(FieldValueFreqsTest, ListsDistinctValuesInCollationOrderWithTheirCounts) {
  const FreqCase& c = GetParam();
  const ValueFreqs freqs = FieldValueFreqs(OneField(c.values), "F", TextCollator("en_US"));
  EXPECT_EQ(freqs.distinct, c.distinct);
  EXPECT_EQ(freqs.counts, MakeVectI(c.counts));
}

// The collator puts alfa, Alfa and ALFA in one group that keeps the text met first, so four rows
// give {alfa, beta} with counts {3, 1}. Digits are ordered as text, which puts 10 before 9.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldValueFreqsTest,
    ::testing::Values(
        FreqCase{"Sex", {"M", "F", "M", "M"}, {"F", "M"}, {1, 3}},
        FreqCase{"CaseIgnoredFirstMetKept", {"alfa", "Alfa", "beta", "ALFA"}, {"alfa", "beta"}, {3, 1}},
        FreqCase{"NumbersAsText", {"9", "10", "9"}, {"10", "9"}, {1, 2}},
        FreqCase{"EmptyValueFirst", {"b", "", "a", ""}, {"", "a", "b"}, {2, 1, 1}},
        FreqCase{"NoRows", {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldValueFreqsTest, FollowsTheCurrentOrderAndTheRowsLeft) {
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(OneField({"b", "Alfa", "alfa", "c"}));
  const TextCollator collator("en_US");
  // "Alfa" was loaded first, but "alfa" is met first in the current order.
  state.WorkDataSet->SetOrder({2, 1, 0, 3});  // alfa, Alfa, b, c
  ValueFreqs freqs = FieldValueFreqs(*state.WorkDataSet, "F", collator);
  EXPECT_EQ(freqs.distinct, (std::vector<std::string>{"alfa", "b", "c"}));
  // SetOrder took load positions counted from 0, while these row numbers count from 1 in the
  // current order.
  DeleteWorkRows(state, MakeVectI({3, 4}));  // b and c go; their texts stay in the dictionary
  freqs = FieldValueFreqs(*state.WorkDataSet, "F", collator);
  EXPECT_EQ(freqs.distinct, (std::vector<std::string>{"alfa"}));
  EXPECT_EQ(freqs.counts, MakeVectI({2}));
  EXPECT_THROW(FieldValueFreqs(*state.WorkDataSet, "G", collator), VornError);
}

// A row with nothing filled comes out as a bare newline, and an empty cell before a filled one as
// two bars side by side.
std::string GridLines(const StringGrid& grid) {
  std::string text;
  for (int row = 0; row < grid.RowCount(); ++row) {
    for (int col = 0; col <= grid.LastFilledCol(row); ++col) text += (col ? "|" : "") + grid.Cell(col, row);
    text += "\n";
  }
  return text;
}

// Two values need seven rows: titles, the two values, two blank rows, the total and a last blank
// row. The returned extent covers the value rows alone.
TEST(FreqTableInOrderTest, WritesTitlesValueRowsAndTheTotalRow) {
  StringGrid grid;
  const GridExtent rows = FreqTableInOrder({"F", "M"}, MakeVectI({1, 3}), grid, ",");
  EXPECT_EQ(rows.FirstRow, 1);
  EXPECT_EQ(rows.RowCount, 2);
  EXPECT_EQ(grid.RowCount(), 7);
  EXPECT_EQ(grid.ColCount(), 7);
  EXPECT_EQ(GridLines(grid),
            "N\xBA Do Valor|Valor|Freq. Abs. |Freq. Relat.(%)\n"
            "1|F|1|25,0000\n"
            "2|M|3|75,0000\n"
            "\n\n"
            " TOTAL : ||4|100\n"
            "\n");
}

TEST(FreqTableInOrderTest, ManyValuesGrowTheGridAndThirdsRoundToFourDecimals) {
  StringGrid grid;
  std::vector<std::string> distinct;
  for (int k = 0; k < 3; ++k) distinct.push_back("v" + std::to_string(k));
  FreqTableInOrder(distinct, MakeVectI({1, 1, 1}), grid, ".");
  EXPECT_EQ(grid.RowCount(), 8);
  EXPECT_EQ(grid.Cell(3, 1), "33.3333");
  // The total stands in row k + 3 for k values: row 6 here, row 5 in the test with two.
  EXPECT_EQ(grid.Cell(2, 6), "3");
}

// The first call fills the grid so that the second has something to clear; without values neither
// titles nor a total are written.
TEST(FreqTableInOrderTest, NoValuesLeaveTheClearedSevenBySevenGrid) {
  StringGrid grid;
  FreqTableInOrder({"old"}, MakeVectI({5}), grid, ".");
  FreqTableInOrder({}, EmptyVectI(), grid, ".");
  EXPECT_EQ(grid.RowCount(), 7);
  EXPECT_EQ(grid.ColCount(), 7);
  EXPECT_EQ(grid.LastFilledRow(), -1);
}

TEST(UserDecimalSeparatorTest, FollowsTheLocaleOfNumbers) {
  {
    ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(UserDecimalSeparatorText(), ",");
  }
  ScopedEnv american("LC_ALL", "en_US.UTF-8");
  EXPECT_EQ(UserDecimalSeparatorText(), ".");
}

}  // namespace
}  // namespace vorn

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ClipboardText.h"
#include "core/Errors.h"
#include "data/WorkTable.h"

namespace vorn {
namespace {

WorkTable MakeTable() {
  WorkTable table({{"SEX", 'C', 6, 0}, {"AGE", 'N', 3, 0}});
  table.AppendRow({"Male", "30"});
  table.AppendRow({"Female", "30"});
  table.AppendRow({"Male", ""});
  return table;
}

TEST(WorkTableTest, EncodesEqualTextsToOneCodeAndReadsValuesBack) {
  WorkTable table = MakeTable();
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_EQ(table.FieldCount(), 2);
  EXPECT_EQ(table.Code(0, 1), table.Code(0, 3));
  EXPECT_NE(table.Code(0, 1), table.Code(0, 2));
  EXPECT_EQ(table.Distinct(0), (std::vector<std::string>{"Male", "Female"}));
  EXPECT_EQ(table.Value(0, 2), "Female");
  EXPECT_EQ(table.Value(1, 3), "");
  EXPECT_EQ(table.FieldIndex("AGE"), 1);
  EXPECT_EQ(table.FieldIndex("age"), -1);
  EXPECT_TRUE(table.IsCharacterField(0));
  EXPECT_FALSE(table.IsCharacterField(1));
}

// Many distinct short texts: the index grows several times while the text
// list reallocates, and every text must still find its own code.
TEST(WorkTableTest, IndexSurvivesGrowthOfManyShortTexts) {
  WorkTable table({{"V", 'C', 8, 0}});
  for (int k = 0; k < 5000; ++k) {
    const std::string text = "v" + std::to_string(k);
    ASSERT_EQ(table.Encode(0, text), static_cast<uint32_t>(k));
  }
  for (int k = 0; k < 5000; ++k) {
    ASSERT_EQ(table.Encode(0, "v" + std::to_string(k)), static_cast<uint32_t>(k));
  }
  EXPECT_EQ(table.Encode(0, ""), 5000u);
  EXPECT_EQ(table.Encode(0, "v1 "), 5001u);  // a trailing blank is another text
  table.FinishLoading();
  EXPECT_EQ(table.Encode(0, "v4999"), 4999u);  // index rebuilt on demand
  EXPECT_EQ(table.Encode(0, "new"), 5002u);
}

TEST(WorkTableTest, SetOrderPermutesRowNumbersAndRejectsNonPermutations) {
  WorkTable table = MakeTable();
  EXPECT_TRUE(table.InLoadOrder());
  table.SetOrder({2, 0, 1});
  EXPECT_FALSE(table.InLoadOrder());
  EXPECT_EQ(table.Value(0, 1), "Male");
  EXPECT_EQ(table.Value(1, 1), "");
  EXPECT_EQ(table.Value(0, 3), "Female");
  EXPECT_THROW(table.SetOrder({0, 1}), VornError);
  EXPECT_THROW(table.SetOrder({0, 1, 1}), VornError);
  EXPECT_THROW(table.SetOrder({0, 1, 3}), VornError);
  EXPECT_EQ(table.PhysicalRow(1), 2u);  // a rejected order leaves the current one
  table.AppendRow({"X", "1"});          // a row added later comes last
  EXPECT_EQ(table.Value(0, 4), "X");
}

TEST(WorkTableTest, SetValueEditsOneCellAndDropsTextsNoRowHolds) {
  WorkTable table = MakeTable();
  table.SetOrder({2, 1, 0});
  table.SetValue(0, 1, "Child");  // physical row 2
  EXPECT_EQ(table.Value(0, 1), "Child");
  EXPECT_EQ(table.PhysicalCodes(0).size(), 3u);
  EXPECT_EQ(table.Distinct(0), (std::vector<std::string>{"Male", "Female", "Child"}));
  table.SetValue(0, 2, "Male");  // "Female" is held by no row any more
  EXPECT_EQ(table.Distinct(0), (std::vector<std::string>{"Male", "Child"}));
  EXPECT_EQ(table.Value(0, 1), "Child");
  EXPECT_EQ(table.Value(0, 2), "Male");
  EXPECT_EQ(table.Value(0, 3), "Male");
  EXPECT_EQ(table.Encode(0, "Child"), 1u);
  EXPECT_THROW(table.SetValue(0, 4, "x"), VornError);
}

// An edit must fit its field as a dBase file would hold it; a refused edit
// leaves the cell and the column's texts as they were.
TEST(WorkTableTest, SetValueRefusesTextsThatDoNotFitTheField) {
  const struct {
    int col;
    std::string text;
    std::string stored;  // what the cell then holds; empty error = accepted
    std::string error;
  } cases[] = {
      {0, "Zeppelin Airship", "", "'Zeppelin Airship' is too long for field CLASS (at most 5 characters)"},
      {0, "1st  ", "1st  ", ""},
      {0, "\xE9t\xE9\xE9\xE9", "\xE9t\xE9\xE9\xE9", ""},  // width counts cp1252 bytes
      {0, "", "", ""},
      {1, " 42 ", "42", ""},  // stored trimmed, as loaded numbers are
      {1, "-12", "-12", ""},
      {1, "   ", "", ""},
      {1, "abc", "", "'abc' is not a number for field AGE"},
      {1, "3,5", "", "'3,5' is not a number for field AGE"},
      {1, "1234", "", "'1234' is too long for field AGE (at most 3 characters)"},
      {2, "12.5", "12.5", ""},
      {2, "-1e3", "-1e3", ""},
      {2, "1e999", "", "'1e999' is not a number for field FARE"},
      {2, "nan", "", "'nan' is not a number for field FARE"},
      {2, "0x10", "", "'0x10' is not a number for field FARE"},
      {3, "Zeppelin Airship", "Zeppelin Airship", ""},  // width 0: anything
      {3, "abc", "abc", ""},
      {4, "2024-01-31", "2024-01-31", ""},  // other types are not checked
  };
  for (const auto& c : cases) {
    WorkTable table({{"CLASS", 'C', 5, 0},
                     {"AGE", 'N', 3, 0},
                     {"FARE", 'F', 6, 2},
                     {"FREE", 'N', 0, 0},
                     {"BORN", 'D', 8, 0}});
    table.AppendRow({"Crew", "30", "7.25", "1", "20240101"});
    const std::string before = table.Value(c.col, 1);
    if (c.error.empty()) {
      EXPECT_NO_THROW(table.SetValue(c.col, 1, c.text)) << c.text;
      EXPECT_EQ(table.Value(c.col, 1), c.stored) << c.text;
      EXPECT_EQ(table.Distinct(c.col), std::vector<std::string>{c.stored}) << c.text;
      continue;
    }
    try {
      table.SetValue(c.col, 1, c.text);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const VornError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(table.Value(c.col, 1), before) << c.text;
    EXPECT_EQ(table.Distinct(c.col), std::vector<std::string>{before}) << c.text;
  }
}

// FoxPro's binary number fields (integer, double, currency) hold values: an
// edit that is no such value is refused and the cell keeps its value; one
// that is is stored as the reader shows it, so it joins the loaded values.
TEST(WorkTableTest, SetValueChecksBinaryNumberFields) {
  const struct {
    int col;
    std::string text;
    std::string stored;  // empty error = accepted
    std::string error;
  } cases[] = {
      {0, " +042 ", "42", ""},
      {0, "-2147483648", "-2147483648", ""},
      {0, "2147483648", "", "'2147483648' is out of the range of field ID"},
      {0, "99999999999999999999999", "", "'99999999999999999999999' is out of the range of field ID"},
      {0, "7.0", "7", ""},
      {0, "7.5", "", "'7.5' is not a whole number for field ID"},
      {0, "1e3", "", "'1e3' is not a plain decimal number for field ID"},
      {0, "seven", "", "'seven' is not a number for field ID"},
      {0, "", "", ""},
      {1, "2.50", "2.5", ""},
      {1, "-1e3", "-1000", ""},
      {1, "abc", "", "'abc' is not a number for field WEIGHT"},
      {1, "1e999", "", "'1e999' is not a number for field WEIGHT"},
      {2, "0x10", "", "'0x10' is not a number for field RATIO"},
      {2, "0.1", "0.1", ""},
      {3, "12.5", "12.5000", ""},
      {3, "-0.00", "0.0000", ""},
      {3, "-922337203685477.5808", "-922337203685477.5808", ""},
      {3, "922337203685477.5808", "", "'922337203685477.5808' is out of the range of field PRICE"},
      {3, "1.23456", "", "'1.23456' has more than 4 decimals for field PRICE"},
      {3, "1,50", "", "'1,50' is not a number for field PRICE"},
  };
  for (const auto& c : cases) {
    WorkTable table({{"ID", 'I', 4, 0}, {"WEIGHT", 'B', 8, 0}, {"RATIO", 'O', 8, 0}, {"PRICE", 'Y', 8, 4}});
    table.AppendRow({"3", "1.5", "0.25", "2.0000"});
    const std::string before = table.Value(c.col, 1);
    if (c.error.empty()) {
      EXPECT_NO_THROW(table.SetValue(c.col, 1, c.text)) << c.text;
      EXPECT_EQ(table.Value(c.col, 1), c.stored) << c.text;
      continue;
    }
    try {
      table.SetValue(c.col, 1, c.text);
      ADD_FAILURE() << "no error for '" << c.text << "'";
    } catch (const VornError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
    EXPECT_EQ(table.Value(c.col, 1), before) << c.text;
    EXPECT_EQ(table.Distinct(c.col), std::vector<std::string>{before}) << c.text;
  }
}

TEST(WorkTableTest, RejectsRowsOfTheWrongWidthAndPositionsOutsideTheTable) {
  WorkTable table = MakeTable();
  EXPECT_THROW(table.AppendRow({"only one"}), VornError);
  EXPECT_EQ(table.RowCount(), 3);
  EXPECT_THROW(table.Value(0, 0), VornError);
  EXPECT_THROW(table.Value(0, 4), VornError);
  EXPECT_THROW(table.Value(2, 1), VornError);
}

// A column's codes take 1 byte while it has at most 256 distinct texts, 2 up
// to 65,536 and 4 past that, widened as it grows, whether rows come one at a
// time, a column at a time (as the loader gives them) or from an edit; every
// value reads back across the change.
TEST(WorkTableTest, CodesWidenAsAColumnGainsDistinctValues) {
  const auto text = [](int k) { return "t" + std::to_string(k); };
  struct Step {
    int distinct;
    int bytes;
  };
  const std::vector<Step> steps = {{1, 1}, {256, 1}, {257, 2}, {65536, 2}, {65537, 4}, {70000, 4}};

  WorkTable byRows({{"V", 'C', 8, 0}, {"W", 'C', 1, 0}});
  WorkTable byColumns({{"V", 'C', 8, 0}});
  int added = 0;
  for (const Step& step : steps) {
    std::vector<uint32_t> codes;
    for (; added < step.distinct; ++added) {
      byRows.AppendRow({text(added), "x"});
      codes.push_back(byColumns.Encode(0, text(added)));
    }
    byColumns.AppendColumnCodes(0, codes.data(), codes.size());
    byColumns.CommitColumnRows();
    SCOPED_TRACE(std::to_string(step.distinct) + " distinct values");
    for (const WorkTable* table : {&byRows, &byColumns}) {
      EXPECT_EQ(table->PhysicalCodes(0).Bytes(), step.bytes);
      ASSERT_EQ(table->RowCount(), step.distinct);
      for (int k : {0, 255, step.distinct / 2, step.distinct - 1}) {
        if (k >= step.distinct) continue;
        EXPECT_EQ(table->Value(0, k + 1), text(k));
        EXPECT_EQ(table->Code(0, k + 1), static_cast<uint32_t>(k));
        EXPECT_EQ(table->PhysicalCodes(0)[static_cast<size_t>(k)], static_cast<uint32_t>(k));
      }
    }
    EXPECT_EQ(byRows.PhysicalCodes(1).Bytes(), 1);  // a column of one value stays narrow
  }

  // An edit that brings the 257th text widens the column before storing it.
  WorkTable edited({{"V", 'C', 8, 0}});
  for (int k = 0; k < 256; ++k) edited.AppendRow({text(k % 256)});
  edited.AppendRow({text(0)});
  edited.SetValue(0, 257, "new");
  EXPECT_EQ(edited.PhysicalCodes(0).Bytes(), 2);
  EXPECT_EQ(edited.Value(0, 257), "new");
  EXPECT_EQ(edited.Value(0, 256), text(255));
  EXPECT_EQ(edited.Distinct(0).size(), 257u);
}

TEST(WorkTableTest, FieldNamesToListReplacesTheListInColumnOrder) {
  WorkTable table = MakeTable();
  std::vector<std::string> list{"old"};
  FieldNamesToList(table, list);
  EXPECT_EQ(list, (std::vector<std::string>{"SEX", "AGE"}));
  WorkTable empty({});
  FieldNamesToList(empty, list);
  EXPECT_TRUE(list.empty());
}

// Loaders number the values of each block on their own and give the table
// their codes through a map: each block's codes land after the rows before
// it, the column widens when a block brings its 257th text, and the rows
// count only once every column is committed.
TEST(WorkTableTest, AppendMappedCodesTranslatesEachBlockThroughItsMap) {
  WorkTable table({{"A", 'C', 4, 0}, {"B", 'C', 4, 0}});
  const auto encodeAll = [&table](int col, const std::vector<std::string>& texts) {
    std::vector<uint32_t> map;
    for (const std::string& text : texts) map.push_back(table.Encode(col, text));
    return map;
  };

  // Block 1: the loader's own codes, one byte each.
  const std::vector<uint8_t> a1 = {0, 1, 0, 2};
  const std::vector<uint8_t> b1 = {1, 1, 0, 0};
  table.AppendMappedCodes(0, CodeColumn(a1.data(), a1.size(), 1), encodeAll(0, {"x", "y", "z"}));
  EXPECT_EQ(table.RowCount(), 0);
  EXPECT_THROW(table.CommitColumnRows(), VornError);  // B has no codes yet
  table.AppendMappedCodes(1, CodeColumn(b1.data(), b1.size(), 1), encodeAll(1, {"p", "q"}));
  table.CommitColumnRows();
  ASSERT_EQ(table.RowCount(), 4);
  EXPECT_EQ(table.Value(0, 4), "z");
  EXPECT_EQ(table.Value(1, 1), "q");

  // Block 2: two-byte loader codes, numbered afresh. Column A gets 300 new
  // texts (wider codes, the earlier rows kept); column B only "p" and "q"
  // again (stays one byte).
  std::vector<std::string> texts;
  std::vector<uint16_t> a2, b2;
  for (int k = 0; k < 300; ++k) texts.push_back("v" + std::to_string(k));
  texts.push_back("x");
  for (uint16_t k = 0; k <= 300; ++k) {
    a2.push_back(static_cast<uint16_t>(300 - k));  // "x" first, "v0" last
    b2.push_back(k);
  }
  const std::vector<uint32_t> mapB(301, table.Encode(1, "p"));
  table.AppendMappedCodes(0, CodeColumn(a2.data(), a2.size(), 2), encodeAll(0, texts));
  table.AppendMappedCodes(1, CodeColumn(b2.data(), b2.size(), 2), mapB);
  table.CommitColumnRows();
  ASSERT_EQ(table.RowCount(), 305);
  EXPECT_EQ(table.PhysicalCodes(0).Bytes(), 2);
  EXPECT_EQ(table.PhysicalCodes(1).Bytes(), 1);
  EXPECT_EQ(table.Distinct(0).size(), 303u);
  const std::pair<int32_t, const char*> expectedA[] = {{1, "x"}, {2, "y"},    {4, "z"},
                                                       {5, "x"}, {6, "v299"}, {305, "v0"}};
  for (const auto& [row, text] : expectedA) EXPECT_EQ(table.Value(0, row), text) << "row " << row;
  EXPECT_EQ(table.Code(0, 5), table.Code(0, 1));  // "x" of block 2 is the same value
  EXPECT_EQ(table.Value(1, 2), "q");
  EXPECT_EQ(table.Value(1, 305), "p");

  // Four-byte loader codes into a table with rows of its own.
  WorkTable wide({{"C", 'C', 4, 0}});
  wide.AppendRow({"old"});
  const std::vector<uint32_t> c = {70000, 5};
  std::vector<uint32_t> mapC(70001, wide.Encode(0, "new"));
  mapC[5] = wide.Encode(0, "old");
  wide.AppendMappedCodes(0, CodeColumn(c.data(), c.size(), 4), mapC);
  wide.CommitColumnRows();
  ASSERT_EQ(wide.RowCount(), 3);
  EXPECT_EQ(wide.Value(0, 2), "new");
  EXPECT_EQ(wide.Value(0, 3), "old");
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(WorkTableTest, RowsAsTabTextGivesFieldNamesThenTheRowsAndRefusesAHugeText) {
  WorkTable table({{"SEX", 'C', 6, 0}, {"AGE", 'N', 3, 0}});
  table.AppendRow({"Male", "30"});
  table.AppendRow({"Female", "30"});
  table.AppendRow({"Male", ""});
  EXPECT_EQ(RowsAsTabText(table, MakeVectI({1, 3}), 1000), "SEX\tAGE\nMale\t30\nMale\t\n");
  EXPECT_EQ(RowsAsTabText(table, EmptyVectI(), 1000), "SEX\tAGE\n");
  EXPECT_THROW(RowsAsTabText(table, MakeVectI({1, 2, 3}), 12), VornError);
}

TEST(WorkTableTest, RowsAsTabTextReadsBackAsTheSameCellsInASpreadsheet) {
  WorkTable table({{"NOTE", 'C', 20, 0}, {"A\tB", 'C', 5, 0}});
  table.AppendRow({"two\nlines", "\"q\""});
  table.AppendRow({"tab\there", "ok"});
  const auto rows = testing_text::ParseClipboardTsv(RowsAsTabText(table, MakeVectI({1, 2}), 1000));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                      {"NOTE", "A\tB"}, {"two\nlines", "\"q\""}, {"tab\there", "ok"}}));
}

}  // namespace
}  // namespace vorn

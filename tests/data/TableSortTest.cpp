#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/Errors.h"
#include "data/TableFile.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"
#include "graph/Nodes.h"
#include "query/Query.h"
#include "tables/ContingencyTable.h"
#include "tables/TableGrid.h"

namespace vorn {
namespace {

WorkTable Table(const std::vector<FieldDef>& fields, const std::vector<std::vector<std::string>>& rows) {
  WorkTable table(fields);
  for (const auto& row : rows) table.AppendRow(row);
  return table;
}

// The texts of one column in the current order.
std::vector<std::string> Column(const WorkTable& table, int col) {
  std::vector<std::string> values;
  for (int32_t row = 1; row <= table.RowCount(); ++row) values.push_back(table.Value(col, row));
  return values;
}

const TextCollator& Collator() {
  static const TextCollator collator("en_US");
  return collator;
}

TEST(SortKeyTextTest, FieldsInListOrderEachFollowedByASeparator) {
  EXPECT_EQ(SortKeyText({"A", "B"}), "A;B;");
  EXPECT_EQ(SortKeyText({"A", "C"}), "A;C;");
  EXPECT_EQ(SortKeyText({}), "");
}

struct KeyCase {
  const char* key;
  std::vector<int> columns;
};

class SortKeyColumnsTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SortKeyColumnsTest, ReadsTheFieldsOfTheKeyText) {
  const WorkTable table = Table({{"A", 'C', 5, 0}, {"B", 'C', 5, 0}, {"C", 'C', 5, 0}}, {});
  EXPECT_EQ(SortKeyColumns(table, GetParam().key), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Keys, SortKeyColumnsTest,
                         ::testing::Values(KeyCase{"A;B;", {0, 1}}, KeyCase{"B;A", {1, 0}}, KeyCase{"C", {2}},
                                           KeyCase{" B ; c ;", {1, 2}}, KeyCase{"A;A;", {0, 0}},
                                           KeyCase{"A;;C", {0, 2}}));

TEST(SortKeyColumnsTest, KeepsAtMostSixteenFieldsAndIgnoresTheRest) {
  const WorkTable table = Table({{"A", 'C', 5, 0}}, {});
  std::string key;
  for (int k = 0; k < 16; ++k) key += "A;";
  EXPECT_EQ(SortKeyColumns(table, key + "NOSUCH;").size(), 16u);
}

TEST(SortKeyColumnsTest, RefusesAnEmptyKeyAndNamesAnUnknownField) {
  const WorkTable table = Table({{"A", 'C', 5, 0}}, {});
  for (const char* empty : {"", ";", "  "}) {
    try {
      SortKeyColumns(table, empty);
      FAIL() << "accepted \"" << empty << "\"";
    } catch (const VornError& e) {
      EXPECT_STREQ(e.what(), "Choose the key fields first");
    }
  }
  try {
    SortKeyColumns(table, "A;ZZ;");
    FAIL();
  } catch (const VornError& e) {
    EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("\"ZZ\""));
  }
}

TEST(SortWorkDataSetTest, SortsByEveryKeyFieldIgnoringCaseAndKeepsTiesInOrder) {
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(Table(
      {{"A", 'C', 5, 0}, {"B", 'C', 5, 0}, {"ID", 'C', 5, 0}},
      {{"x", "2", "r1"}, {"abc", "1", "r2"}, {"ABC", "1", "r3"}, {"b", "1", "r4"}, {"Abc", "0", "r5"}}));
  state.NumObs = 5;
  BrowserState browser;
  const std::string first = SortWorkDataSet(state, browser, "A;", Collator());
  // abc, ABC and Abc are equal keys: they lie together, in the order they had.
  EXPECT_EQ(Column(*state.WorkDataSet, 2), (std::vector<std::string>{"r2", "r3", "r5", "r4", "r1"}));
  const std::string second = SortWorkDataSet(state, browser, "B;A", Collator());
  EXPECT_EQ(Column(*state.WorkDataSet, 2), (std::vector<std::string>{"r5", "r2", "r3", "r4", "r1"}));
  EXPECT_NE(first, second);
  ASSERT_EQ(browser.Indexes.size(), 2u);
  EXPECT_EQ(browser.Indexes[1].Fields, (std::vector<std::string>{"B", "A"}));
}

TEST(SortWorkDataSetTest, ARefusedKeyLeavesTheOrderAsItWas) {
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(Table({{"A", 'C', 5, 0}}, {{"b"}, {"a"}}));
  BrowserState browser;
  EXPECT_THROW(SortWorkDataSet(state, browser, "A;NOPE;", Collator()), VornError);
  EXPECT_THROW(SortWorkDataSet(state, browser, "", Collator()), VornError);
  EXPECT_EQ(Column(*state.WorkDataSet, 0), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(browser.Indexes.empty());
}

TEST(SortWorkDataSetTest, NumericFieldsSortByValueWithEmptyValuesFirst) {
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(
      Table({{"AGE", 'N', 4, 0}, {"CODE", 'C', 4, 0}}, {{"10", "10"}, {"9", "9"}, {"", ""}, {"-1.5", "-1"}}));
  BrowserState browser;
  SortWorkDataSet(state, browser, "AGE", Collator());
  EXPECT_EQ(Column(*state.WorkDataSet, 0), (std::vector<std::string>{"", "-1.5", "9", "10"}));
  SortWorkDataSet(state, browser, "CODE", Collator());  // text: 10 before 9
  EXPECT_EQ(Column(*state.WorkDataSet, 1), (std::vector<std::string>{"", "-1", "10", "9"}));
}

struct TypeCase {
  char type;
  int width;
  bool number;
};

class NumberFieldTypeTest : public ::testing::TestWithParam<TypeCase> {};

// Binary fields are decoded to numbers by the reader; they sort by value as
// N and F do. A binary memo or a date keeps the text order.
TEST_P(NumberFieldTypeTest, FieldsDecodedToNumbersSortByValue) {
  const TypeCase c = GetParam();
  const FieldDef field{"X", c.type, c.width, 0};
  EXPECT_EQ(HoldsNumbers(field), c.number);
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(Table({field}, {{"10"}, {"9"}, {"100"}, {"-1"}}));
  BrowserState browser;
  SortWorkDataSet(state, browser, "X", Collator());
  const std::vector<std::string> byValue{"-1", "9", "10", "100"};
  const std::vector<std::string> asText{"-1", "10", "100", "9"};
  EXPECT_EQ(Column(*state.WorkDataSet, 0), c.number ? byValue : asText);
}

INSTANTIATE_TEST_SUITE_P(Types, NumberFieldTypeTest,
                         ::testing::Values(TypeCase{'N', 4, true}, TypeCase{'F', 8, true},
                                           TypeCase{'I', 4, true}, TypeCase{'+', 4, true},
                                           TypeCase{'B', 8, true}, TypeCase{'O', 8, true},
                                           TypeCase{'Y', 8, true}, TypeCase{'B', 10, false},
                                           TypeCase{'C', 4, false}, TypeCase{'T', 8, false},
                                           TypeCase{'M', 10, false}));

TEST(SortWorkDataSetTest, AtomsBuiltAfterASortFollowTheNewRowNumbersAndTheGroupKeepsItsOwn) {
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(Table({{"SEX", 'C', 1, 0}}, {{"M"}, {"F"}, {"M"}, {"F"}}));
  state.NumObs = 4;
  state.ClusterObs = MakeVectI({1, 3});
  BrowserState browser;
  SortWorkDataSet(state, browser, "SEX;", Collator());
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"SEX"}));
  ASSERT_EQ(state.AtomList->size(), 2u);
  EXPECT_EQ((*state.AtomList)[0].Value, "F");
  EXPECT_EQ((*state.AtomList)[0].Support.Get(), MakeVectI({1, 2}));
  EXPECT_EQ((*state.AtomList)[1].Support.Get(), MakeVectI({3, 4}));
  EXPECT_EQ(state.ClusterObs, MakeVectI({1, 3}));
}

// The counting sort against the literal definition: a stable sort of the
// rows comparing every key field with the collator.
TEST(SortWorkDataSetTest, MatchesAStableSortWithTheCollatorOnRandomTables) {
  std::mt19937 random(11);
  const std::vector<std::string> words = {"a", "A", "b", "B", "ab", "Ab", "", "10", "9", "é", "e", "z"};
  for (int trial = 0; trial < 20; ++trial) {
    WorkTable table({{"P", 'C', 3, 0}, {"Q", 'C', 3, 0}, {"R", 'C', 3, 0}, {"ID", 'C', 6, 0}});
    const int rows = 1 + static_cast<int>(random() % 200);
    for (int r = 0; r < rows; ++r) {
      table.AppendRow({words[random() % words.size()], words[random() % words.size()],
                       words[random() % words.size()], std::to_string(r)});
    }
    std::vector<int> key = {static_cast<int>(random() % 3), static_cast<int>(random() % 3)};
    std::vector<uint32_t> expected(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) expected[static_cast<size_t>(r)] = static_cast<uint32_t>(r);
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      for (int col : key) {
        const int c = Collator().Compare(table.Value(col, static_cast<int32_t>(a + 1)),
                                         table.Value(col, static_cast<int32_t>(b + 1)));
        if (c != 0) return c < 0;
      }
      return false;
    });
    ASSERT_EQ(SortedOrder(table, key, Collator()), expected) << "trial " << trial;
  }
}

TEST(SortedOrderTest, EveryNumberOfThreadsGivesTheStableOrderOfTheRanks) {
  // Fields of few and of many values, so that keys take one radix pass or
  // several and the fields pack into one key or into several.
  struct Case {
    const char* name;
    std::vector<int> key;
  };
  const std::vector<Case> cases = {
      {"one field of few values", {0}},   {"few then many values", {0, 2}},
      {"many then few, numbers", {2, 1}}, {"keys wider than 32 bits", {2, 3, 2, 0}},
      {"a field of one value", {4, 0}},
  };
  std::srand(7);
  const int rows = 300000;
  WorkTable table({{"A", 'C', 3, 0}, {"N", 'N', 6, 0}, {"W", 'C', 8, 0}, {"X", 'C', 8, 0}, {"K", 'C', 1, 0}});
  for (int r = 0; r < rows; ++r) {
    table.AppendRow({std::string(1, static_cast<char>('a' + std::rand() % 5)),
                     std::to_string(std::rand() % 40 - 9), "w" + std::to_string(std::rand() % 70000),
                     "x" + std::to_string(std::rand() % 3000), "k"});
  }
  // Start from an order other than the load order.
  std::vector<uint32_t> start(rows);
  std::iota(start.begin(), start.end(), 0u);
  std::reverse(start.begin(), start.begin() + rows / 2);
  table.SetOrder(start);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<uint32_t>> ranks;
    for (int col : c.key) ranks.push_back(RankColumnCodes(table, col, Collator()));
    std::vector<uint32_t> expected = start;
    std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
      for (size_t f = 0; f < c.key.size(); ++f) {
        const CodeColumn codes = table.PhysicalCodes(c.key[f]);
        const uint32_t x = ranks[f][codes[a]], y = ranks[f][codes[b]];
        if (x != y) return x < y;
      }
      return false;
    });
    for (const size_t threads : {size_t{1}, size_t{3}, size_t{8}})
      EXPECT_EQ(SortedOrder(table, c.key, Collator(), threads), expected) << threads << " threads";
  }
}

TEST(DeleteWorkRowsTest, RemovesTheRowsAndKeepsTheOrderOfTheRest) {
  AnalysisState state;
  state.WorkDataSet =
      std::make_shared<WorkTable>(Table({{"V", 'C', 2, 0}}, {{"d"}, {"b"}, {"e"}, {"a"}, {"c"}}));
  state.NumObs = 5;
  BrowserState browser;
  SortWorkDataSet(state, browser, "V", Collator());  // a b c d e
  EXPECT_EQ(DeleteWorkRows(state, MakeVectI({4, 2, 4})), 2);
  EXPECT_EQ(state.NumObs, 3);
  EXPECT_EQ(Column(*state.WorkDataSet, 0), (std::vector<std::string>{"a", "c", "e"}));
  AnalysisState noTable;
  EXPECT_THROW(DeleteWorkRows(state, MakeVectI({1, 4})), VornError);
  EXPECT_EQ(state.WorkDataSet->RowCount(), 3);
  EXPECT_EQ(DeleteWorkRows(state, MakeVectI({1, 2, 3})), 3);
  EXPECT_EQ(state.NumObs, 0);
  EXPECT_EQ(DeleteWorkRows(noTable, MakeVectI({1})), 0);  // no table: nothing to delete
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The individuals (their ID texts) that a set of row numbers names.
std::vector<std::string> Individuals(const WorkTable& table, const VectI& rows) {
  std::vector<std::string> ids;
  for (int32_t i = 1; i <= UsableCount(rows); ++i)
    ids.push_back(table.Value(0, rows[static_cast<size_t>(i)]));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Read, sort, delete, read again: each change gives a new version, a sort
// carries the group and the atoms to the same individuals, a deletion
// carries the group only, and steps that would mix versions refuse.
TEST(TableVersionsTest, ReadSortDeleteAndReadAgain) {
  AnalysisState state;
  SetWorkDataSet(state,
                 std::make_shared<WorkTable>(Table(
                     {{"ID", 'C', 2, 0}, {"SEX", 'C', 1, 0}, {"AGE", 'C', 5, 0}}, {{"a", "M", "adult"},
                                                                                   {"b", "F", "child"},
                                                                                   {"c", "M", "adult"},
                                                                                   {"d", "F", "adult"},
                                                                                   {"e", "M", "child"}})),
                 "/data/people.dbf");
  EXPECT_EQ(state.Versions.Current(), 1u);
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"SEX", "AGE"}));
  CreateEdges(state, 0);
  SetClusterObs(state, MakeVectI({1, 2, 5}), state.Versions.Current());  // a, b, e
  const std::vector<std::string> group = {"a", "b", "e"};
  // The query's result: the women, b and d.
  QueryState query;
  query.QuerySupport = MakeVectI({2, 4});
  query.TermSupport = query.QuerySupport;
  query.SupportBuiltOn = state.Versions.Current();
  // SEX by AGE, and its test.
  ContingencyState tables;
  tables.TcRowVars = MakeVectI({1});
  tables.TcColVars = MakeVectI({2});
  StringGrid tableGrid;
  BuildContingencyTable(tables, state, tableGrid, Collator());
  tables.TestBuiltOn = tables.TableBuiltOn;
  EXPECT_EQ(tables.TableBuiltOn, state.Versions.Current());

  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> groupAfter;
    std::vector<std::string> queryAfter;
    bool atomsCarried;
    // What the table window's tabs say of the table and of its test.
    std::string tableNote;
    std::string testNote;
  };
  BrowserState browser;
  const Step steps[] = {
      // A sort keeps every row: the table's counts stay true.
      {"sort by SEX",
       [&] { SortWorkDataSet(state, browser, "SEX;", Collator()); },
       group,
       {"b", "d"},
       true,
       "",
       ""},
      // The browser's deletion and the graph window's both come down to this.
      {"delete row 1",
       [&] { DeleteWorkRows(state, MakeVectI({1})); },
       {"a", "e"},
       {"d"},
       false,
       "Built on the table before 1 row was deleted; press See Table",
       "Built on the table before 1 row was deleted; press See Table, then CHI2 Test"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const TableVersion before = state.Versions.Current();
    const TCAtoms atomsBefore = state.AtomVec;
    step.change();
    EXPECT_EQ(state.Versions.Current(), before + 1);
    EXPECT_EQ(state.ClusterBuiltOn, state.Versions.Current());
    EXPECT_EQ(Individuals(*state.WorkDataSet, state.ClusterObs), step.groupAfter);
    EXPECT_NO_THROW(RequireCurrentGroup(state));
    CarryQuerySupport(query, state.Versions);
    EXPECT_EQ(query.SupportBuiltOn, state.Versions.Current());
    EXPECT_EQ(Individuals(*state.WorkDataSet, query.QuerySupport), step.queryAfter);
    EXPECT_EQ(OldTableNote(tables, state.Versions), step.tableNote);
    EXPECT_EQ(OldTestNote(tables, state.Versions), step.testNote);
    if (step.tableNote.empty()) {
      EXPECT_NO_THROW(NeedCurrentTable(tables, state.Versions));
    } else {
      EXPECT_THROW(NeedCurrentTable(tables, state.Versions), VornError);
    }
    EXPECT_EQ(state.AtomsBuiltOn == state.Versions.Current(), step.atomsCarried);
    EXPECT_EQ(state.EdgesBuiltOn == state.Versions.Current(), step.atomsCarried);
    if (step.atomsCarried) {
      // Each atom names the same individuals, and its rows hold its value.
      const VectI columns = RecordedNodeColumns(state);
      for (int32_t i = 1; i <= UsableCount(state.AtomVec); ++i) {
        const TCAtom& atom = state.AtomVec[static_cast<size_t>(i)];
        const int column = columns[static_cast<size_t>(atom.FieldPos)];
        for (int32_t k = 1; k <= CountOf(atom.Support); ++k)
          EXPECT_EQ(state.WorkDataSet->Value(column, atom.Support[static_cast<size_t>(k)]), atom.Value);
        EXPECT_EQ(CountOf(atom.Support), atomsBefore[static_cast<size_t>(i)].Count);
      }
      EXPECT_NO_THROW(CreateEdges(state, 0));
    } else {
      const auto edges = state.ArcVec;
      try {
        CreateEdges(state, 0);
        ADD_FAILURE() << "Create Edges took atoms of an older table";
      } catch (const VornError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "The nodes were built on the table before 1 row was deleted: press IG - Create Nodes first. "
            "Nothing was changed.");
      }
      EXPECT_EQ(state.ArcVec, edges);
    }
  }

  // Another table: nothing is carried, and the group says what it was built on.
  SetWorkDataSet(state, std::make_shared<WorkTable>(Table({{"ID", 'C', 2, 0}}, {{"x"}, {"y"}})), "other.dbf");
  EXPECT_NE(state.ClusterBuiltOn, state.Versions.Current());
  EXPECT_EQ(state.Versions.OldNote(state.ClusterBuiltOn, kRebuildNodes),
            "Built on the table read before other.dbf; press IG - Create Nodes");
  EXPECT_THROW(RequireCurrentGroup(state), VornError);
  EXPECT_FALSE(state.Versions.SameRows(state.AtomsBuiltOn));

  // A group of the current version whose rows lie beyond n is refused too.
  SetClusterObs(state, MakeVectI({1, 4}), state.Versions.Current());
  EXPECT_THROW(RequireCurrentGroup(state), VornError);
}

// Atoms carried through sorts still name the individuals they held when they
// were built, though the table was edited in between and their supports are
// made only after the last sort.
TEST(TableVersionsTest, SupportsCarriedThroughSortsNameTheSameIndividualsAfterEdits) {
  AnalysisState state;
  std::vector<std::vector<std::string>> rows;
  for (int k = 0; k < 40; ++k) rows.push_back({std::to_string(100 + k), std::string(1, "MFX"[k * 7 % 3])});
  SetWorkDataSet(state, std::make_shared<WorkTable>(Table({{"ID", 'C', 3, 0}, {"SEX", 'C', 1, 0}}, rows)),
                 "/data/people.dbf");
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"SEX"}));
  std::vector<std::vector<std::string>> individuals;
  for (int32_t i = 1; i <= UsableCount(state.AtomVec); ++i)
    individuals.push_back(Individuals(*state.WorkDataSet, state.AtomVec[static_cast<size_t>(i)].Support));

  BrowserState browser;
  state.WorkDataSet->SetValue(1, 3, "F");
  SortWorkDataSet(state, browser, "SEX;", Collator());
  state.WorkDataSet->SetValue(1, 1, "X");
  SortWorkDataSet(state, browser, "ID;", Collator());
  ASSERT_EQ(state.AtomsBuiltOn, state.Versions.Current());
  for (int32_t i = 1; i <= UsableCount(state.AtomVec); ++i) {
    SCOPED_TRACE("atom " + std::to_string(i));
    const TCAtom& atom = state.AtomVec[static_cast<size_t>(i)];
    std::vector<std::string> now = Individuals(*state.WorkDataSet, atom.Support);
    std::vector<std::string> then = individuals[static_cast<size_t>(i) - 1];
    std::sort(now.begin(), now.end());
    std::sort(then.begin(), then.end());
    EXPECT_EQ(now, then);
    EXPECT_EQ(CountOf(atom.Support), atom.Count);
    EXPECT_TRUE(std::is_sorted(atom.Support.begin() + 1, atom.Support.end()));
    EXPECT_TRUE((*state.AtomList)[static_cast<size_t>(i) - 1].Support.SharesWith(atom.Support));
  }
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The note of an older result names the file as the file system has it
// (UTF-8), and the sort key's cp1252 field names beside it in UTF-8 too, so
// that a window shows both as written.
TEST(TableVersionsTest, NotesKeepNonWesternFileNamesAndKeysAsWritten) {
  TableVersions versions;
  versions.Read("people.dbf");
  versions.Reordered("Regi\xE3o;", {2, 1});
  versions.Read("Ωμέγα.dbf");
  EXPECT_EQ(versions.OldNote(1, "See Table"),
            "Built on the table before the sort by Região;; press See Table");
  EXPECT_EQ(versions.OldNote(2, kRebuildNodes),
            "Built on the table read before Ωμέγα.dbf; press IG - Create Nodes");
  try {
    RequireCurrent(versions, 2, "The nodes", kRebuildNodes);
    ADD_FAILURE() << "nodes of an older table were taken";
  } catch (const Utf8Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "The nodes were built on the table read before Ωμέγα.dbf: press IG - Create Nodes first. "
              "Nothing was changed.");
  }
}

// After a read the browser keeps a sort key only while every field it named
// is there with the same name and type.
TEST(TableVersionsTest, KeyFieldsKeptAcrossARead) {
  const WorkTable before = Table({{"SEX", 'C', 1, 0}, {"AGE", 'N', 3, 0}}, {{"M", "30"}});
  struct Case {
    const char* key;
    std::vector<FieldDef> after;
    bool kept;
  };
  const Case cases[] = {
      {"SEX;AGE;", {{"AGE", 'N', 3, 0}, {"SEX", 'C', 1, 0}}, true},  // columns moved: still the same fields
      {"sex;", {{"SEX", 'C', 8, 0}}, true},                          // a wider field of the same type
      {"SEX;AGE;", {{"SEX", 'C', 1, 0}}, false},                     // AGE is gone
      {"AGE;", {{"AGE", 'C', 3, 0}}, false},                         // AGE is now text
      {"AGE;", {{"age", 'N', 3, 0}}, false},                         // another field's name, by case only
      {"SEX;WEIGHT;", {{"SEX", 'C', 1, 0}}, true},  // WEIGHT was never a field: the user's text
      {"", {{"X", 'C', 1, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const WorkTable after = Table(c.after, {});
    EXPECT_EQ(KeyFieldsKept(before, after, c.key), c.kept);
  }
  EXPECT_TRUE(HasSameField(Table({{"SEX", 'C', 8, 0}}, {}), FieldDef{"SEX", 'C', 1, 0}));
  EXPECT_FALSE(HasSameField(Table({{"SEX", 'N', 1, 0}}, {}), FieldDef{"SEX", 'C', 1, 0}));
}

}  // namespace
}  // namespace vorn

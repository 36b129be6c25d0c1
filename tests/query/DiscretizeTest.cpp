// The choice of the variables for interpretation: the entries listed, how
// OK reads them, and that a refused entry changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Errors.h"
#include "data/WorkTable.h"
#include "query/Discretize.h"

namespace vorn {
namespace {

TEST(DiscretEntryColumn, ReadsTheNumberBeforeTheArrow) {
  const std::pair<std::string, int32_t> good[] = {
      {"7 ->X", 7}, {"12 -> AGE ( C)", 12}, {"0ab>", 0}, {"3 -> A>B", 3}};
  for (const auto& [entry, column] : good) EXPECT_EQ(DiscretEntryColumn(entry), column) << entry;
  for (const char* bad : {"SEX ( C)", "->X", " ->X", "x ->X", "-1 ->X", "7->X", "99999999999 ->X"})
    EXPECT_THROW(DiscretEntryColumn(bad), VornError) << bad;
}

TEST(DiscretEntries, ListTheNodeFieldsInTheFormOkReads) {
  AnalysisState state;
  state.NodeFieldNames = MakeVectS({"CLASS", "SURVIVED"});
  state.NodeFieldKinds = MakeVectS({"C", "C"});
  state.NodeFieldIdx = MakeVectI({0, 3});
  const VectS entries = DiscretEntries(state);
  EXPECT_EQ(entries, MakeVectS({"0 -> CLASS ( C)", "3 -> SURVIVED ( C)"}));
  for (int32_t k = 1; k <= CountOf(entries); ++k)
    EXPECT_EQ(DiscretEntryColumn(entries[static_cast<size_t>(k)]),
              state.NodeFieldIdx[static_cast<size_t>(k)]);
}

// Two fields named A: the list gives each node field the column Create Nodes
// recorded, not the first column of its name, also once NodeFieldIdx holds
// a choice.
TEST(DiscretEntries, GiveTheRecordedColumnOfFieldsThatShareAName) {
  AnalysisState state;
  state.WorkDataSet = std::make_shared<WorkTable>(
      std::vector<FieldDef>{{"A", 'C', 1, 0}, {"A", 'N', 4, 0}, {"B", 'C', 1, 0}});
  state.NodeFieldNames = MakeVectS({"A", "B"});
  state.NodeFieldKinds = MakeVectS({"R", "C"});
  state.NodeColumns = MakeVectI({1, 2});
  state.NodeFieldIdx = MakeVectI({1, 2});
  EXPECT_EQ(DiscretEntries(state), MakeVectS({"1 -> A ( R)", "2 -> B ( C)"}));
  for (int pass = 0; pass < 2; ++pass) {  // the second with NodeFieldIdx holding the first choice
    DiscretState choice;
    choice.DiscretSelection = MakeVectS({"2 -> B ( C)", "1 -> A ( R)"});
    ApplyDiscretChoice(state, choice);
    EXPECT_EQ(state.NodeFieldIdx, MakeVectI({2, 1}));
    EXPECT_EQ(choice.DiscretNumVars, MakeVectI({1})) << "pass " << pass;
  }
  EXPECT_EQ(DiscretEntries(state), MakeVectS({"1 -> A ( R)", "2 -> B ( C)"}));
}

TEST(ApplyDiscretChoice, ReplacesNodeFieldIdxOrNothing) {
  AnalysisState state;
  state.NodeFieldNames = MakeVectS({"A", "B", "C"});
  state.NodeFieldKinds = MakeVectS({"C", "N", "C"});
  state.NodeFieldIdx = MakeVectI({0, 5, 7});
  DiscretState choice;
  choice.DiscretSelection = MakeVectS({"7 -> C ( C)"});
  ApplyDiscretChoice(state, choice);
  EXPECT_EQ(state.NodeFieldIdx, MakeVectI({7}));
  EXPECT_EQ(CountOf(choice.DiscretNumVars), 0);  // no variable is of kind "R"

  state.NodeFieldIdx = MakeVectI({0, 5, 7});
  choice.DiscretSelection = MakeVectS({"0 -> A ( C)", "C ( C)"});
  EXPECT_THROW(ApplyDiscretChoice(state, choice), VornError);
  EXPECT_EQ(state.NodeFieldIdx, MakeVectI({0, 5, 7}));

  // The start value: one empty entry, count 0, chooses nothing.
  DiscretState fresh;
  ApplyDiscretChoice(state, fresh);
  EXPECT_EQ(state.NodeFieldIdx, EmptyVectI());
}

// What the list starts with: the entries of the columns NodeFieldIdx holds,
// in whatever order it holds them.
TEST(DiscretEntriesInUse, MarksTheEntriesOfTheColumnsInUse) {
  AnalysisState state;
  state.NodeFieldIdx = MakeVectI({7, 0});
  const VectS entries = MakeVectS({"0 -> A ( C)", "3 -> B ( N)", "7 -> C ( C)", "70 -> D ( C)"});
  EXPECT_EQ(DiscretEntriesInUse(entries, state), (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(DiscretEntriesInUse(EmptyVectS(), state).empty());
  EXPECT_TRUE(DiscretEntriesInUse(VectS{""}, state).empty());  // the start value of a selection
  state.NodeFieldIdx = EmptyVectI();
  EXPECT_EQ(DiscretEntriesInUse(entries, state), std::vector<bool>(4, false));
  // An entry without its column number is named, not taken as unused.
  EXPECT_THROW(DiscretEntriesInUse(MakeVectS({"0 -> A ( C)", "B ( N)"}), state), VornError);
}

}  // namespace
}  // namespace vorn

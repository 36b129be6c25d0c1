/*
 * Checks the steps that turn a WorkTable into a graph inside an AnalysisState. A NodeFieldChoice
 * is made first, CreateNodes turns it into atoms and clears the edges, and CreateEdges then links
 * those atoms, so the calls have to come in that order. The atom and edge vectors keep their count
 * in the Id of slot 0 and their items from slot 1 on. A step that is refused or cancelled has to
 * leave the state as it was, which is checked largely by comparing shared pointers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Nodes.h"

namespace vorn {
namespace {

// Columns A (character), B (numeric), C (character).
std::shared_ptr<WorkTable> MakeTable() {
  // a1 and c1 each occur in two rows, so the three rows yield four distinct atoms over A and C
  // instead of six.
  auto table = std::make_shared<WorkTable>(
      std::vector<FieldDef>{{"A", 'C', 4, 0}, {"B", 'N', 5, 0}, {"C", 'C', 4, 0}});
  table->AppendRow({"a1", "1", "c1"});
  table->AppendRow({"a2", "2", "c1"});
  table->AppendRow({"a1", "3", "c2"});
  return table;
}

AnalysisState StateWith(std::shared_ptr<WorkTable> table) {
  AnalysisState state;
  // Both counts are read first, because the move below leaves table null.
  state.NumObs = table->RowCount();
  state.NumVars = table->FieldCount();
  state.WorkDataSet = std::move(table);
  return state;
}

TEST(NodeFields, ByNameTakesColumnOrderOnce) {
  const auto table = MakeTable();
  // The request is out of order and names C twice; the choice follows the table's columns and
  // holds each name once.
  const NodeFieldChoice choice = NodeFieldsByName(*table, {"C", "A", "C"});
  EXPECT_EQ(choice.names, MakeVectS({"A", "C"}));
  EXPECT_EQ(choice.indices, MakeVectI({0, 2}));
  EXPECT_EQ(choice.kinds, MakeVectS({"C", "C"}));
  EXPECT_EQ(NodeFieldsByName(*table, {"B"}).kinds, MakeVectS({"N"}));
  EXPECT_EQ(NodeFieldsByName(*table, {}).names, EmptyVectS());
}

TEST(NodeFields, ByNameNamesTheUnknownField) {
  const auto table = MakeTable();
  try {
    // The match is case-sensitive: a does not find column A.
    NodeFieldsByName(*table, {"A", "a"});
    FAIL() << "an unknown field was accepted";
  } catch (const VornError& error) {
    EXPECT_THAT(std::string(error.what()), ::testing::HasSubstr("\"a\""));
  }
}

TEST(NodeFields, FromSelectionKeepsListPositionsAsColumns) {
  const auto table = MakeTable();
  const NodeFieldChoice choice = NodeFieldsFromSelection(*table, MakeVectS({"B", "C"}), MakeVectI({1, 2}));
  EXPECT_EQ(choice.names, MakeVectS({"B", "C"}));
  EXPECT_EQ(choice.indices, MakeVectI({1, 2}));
  EXPECT_EQ(choice.kinds, MakeVectS({"N", "C"}));
  EXPECT_EQ(NodeFieldsFromSelection(*table, EmptyVectS(), EmptyVectI()).indices, EmptyVectI());
  EXPECT_THROW(NodeFieldsFromSelection(*table, MakeVectS({"D"}), MakeVectI({3})), VornError);
}

TEST(CreateNodes, BuildsTheNodeState) {
  AnalysisState state = StateWith(MakeTable());
  // One old edge, behind the slot that holds the count. Edges refer to atoms by number, so it
  // would be meaningless once CreateNodes has numbered the atoms anew.
  state.ArcVec = std::make_shared<const TArcsCAtom>(TArcsCAtom{{1, 0, 0, 0}, {1, 1, 2, 1}});
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"C", "A"}));

  EXPECT_EQ(state.ObsIds, MakeVectI({1, 2, 3}));
  EXPECT_EQ(state.NodeFieldNames, MakeVectS({"A", "C"}));
  EXPECT_EQ(state.NodeFieldKinds, MakeVectS({"C", "C"}));
  EXPECT_EQ(state.NodeFieldIdx, MakeVectI({0, 2}));
  EXPECT_EQ(state.NumNodeFields, 2);
  ASSERT_TRUE(state.AtomList);
  // Row 1: A = a1, C = c1; row 2: A = a2; row 3: C = c2.
  ASSERT_EQ(state.AtomList->size(), 4u);
  // Atoms are numbered as they are first met, row by row and field by field. Row 3 adds only C =
  // c2, since A = a1 is known from row 1. The number beside each symbol is the field's place among
  // the chosen fields, counted from 1, not its table column.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"A = a1", 1}, {"C = c1", 2}, {"A = a2", 1}, {"C = c2", 2}};
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ((*state.AtomList)[k].Symbol, expected[k].first);
    EXPECT_EQ((*state.AtomList)[k].FieldPos, expected[k].second);
  }
  ASSERT_EQ(state.AtomVec.size(), 5u);
  EXPECT_EQ(state.AtomVec[0].Id, 4);
  EXPECT_EQ(state.AtomVec[2].Symbol, "C = c1");
  EXPECT_EQ(state.AtomVec[2].Support, MakeVectI({1, 2}));
  ASSERT_TRUE(state.ArcVec);
  ASSERT_EQ(state.ArcVec->size(), 1u);
  EXPECT_EQ((*state.ArcVec)[0].Id, 0);
}

TEST(CreateNodes, NoFieldsOrNoRowsGiveNoAtoms) {
  AnalysisState state = StateWith(MakeTable());
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {}));
  EXPECT_EQ(state.NumNodeFields, 0);
  // The list exists but is empty, which differs from the null list of a state whose nodes were
  // never created.
  EXPECT_TRUE(state.AtomList && state.AtomList->empty());
  ASSERT_EQ(state.AtomVec.size(), 1u);
  EXPECT_EQ(state.AtomVec[0].Id, 0);

  AnalysisState empty = StateWith(std::make_shared<WorkTable>(std::vector<FieldDef>{{"A", 'C', 4, 0}}));
  CreateNodes(empty, NodeFieldsByName(*empty.WorkDataSet, {"A"}));
  EXPECT_EQ(empty.ObsIds, EmptyVectI());
  EXPECT_EQ(empty.AtomVec.size(), 1u);
}

TEST(CreateNodes, WithoutATableThrowsAndChangesNothing) {
  AnalysisState state;
  state.ObsIds = MakeVectI({7});
  state.NodeFieldNames = MakeVectS({"OLD"});
  state.NumNodeFields = 1;
  state.AtomVec.resize(2);
  state.AtomVec[0].Id = 1;
  const auto oldArcs = std::make_shared<const TArcsCAtom>(1);
  state.ArcVec = oldArcs;
  // The choice comes from a table outside the state and is valid, so the missing WorkDataSet is
  // the only reason for the refusal.
  const auto table = MakeTable();
  const NodeFieldChoice choice = NodeFieldsByName(*table, {"A"});
  try {
    CreateNodes(state, choice);
    FAIL() << "Create Nodes ran without a table";
  } catch (const VornError& error) {
    EXPECT_STREQ(error.what(), "No table has been read yet: use Read Data first.");
  }
  EXPECT_EQ(state.ObsIds, MakeVectI({7}));
  EXPECT_EQ(state.NodeFieldNames, MakeVectS({"OLD"}));
  EXPECT_EQ(state.NumNodeFields, 1);
  EXPECT_EQ(state.AtomVec.size(), 2u);
  EXPECT_EQ(state.ArcVec, oldArcs);
  EXPECT_FALSE(state.AtomList);
}

TEST(CreateEdges, ReplacesTheEdgesOrKeepsThemOnRefusal) {
  AnalysisState state = StateWith(MakeTable());
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"A", "C"}));
  // The limit is the least number of rows two atoms must share. A = a2 and C = c2 share none, so 1
  // leaves that pair out and 0 lets it in, giving 2 * 2 = 4 edges.
  CreateEdges(state, 1);
  ASSERT_TRUE(state.ArcVec);
  // (A = a1, C = c1), (A = a1, C = c2), (C = c1, A = a2).
  ASSERT_EQ((*state.ArcVec)[0].Id, 3);
  EXPECT_EQ((*state.ArcVec)[3].Atom1, 2);
  EXPECT_EQ((*state.ArcVec)[3].Atom2, 3);
  CreateEdges(state, 0);
  EXPECT_EQ((*state.ArcVec)[0].Id, 4);

  // So many atoms that a limit of 0 is refused: the edges stay as they were.
  const auto before = state.ArcVec;
  state.AtomVec.assign(100001, TCAtom{});
  state.AtomVec[0].Id = 100000;
  // The atoms alternate between two fields, 50000 in each, so a limit of 0 would ask for 50000 *
  // 50000 = 2500000000 edges.
  for (int32_t p = 1; p <= 100000; ++p) {
    state.AtomVec[p].Id = p;
    state.AtomVec[p].FieldPos = p % 2 + 1;
    state.AtomVec[p].Support = EmptyVectI();
  }
  EXPECT_THROW(CreateEdges(state, 0), VornError);
  EXPECT_EQ(state.ArcVec, before);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(Cancel, ReadNodesAndEdgesCancelledChangeNothing) {
  AnalysisState state;
  LoadWorkDataSet(state, VORN_EXAMPLES_DIR "/titanic.dbf");
  CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"CLASS", "SEX", "SURVIVED"}));
  CreateEdges(state, 1);
  const auto table = state.WorkDataSet;
  const auto atoms = state.AtomList;
  const auto edges = state.ArcVec;
  const VectS names = state.NodeFieldNames;

  // Each stop is requested before its step starts, so the outcome does not depend on timing.
  StepProgress read;
  read.RequestStop();
  EXPECT_THROW(LoadWorkDataSet(state, VORN_EXAMPLES_DIR "/haireye.dbf", &read), StepCancelled);
  StepProgress nodes;
  nodes.RequestStop();
  EXPECT_THROW(CreateNodes(state, NodeFieldsByName(*state.WorkDataSet, {"AGE"}), &nodes), StepCancelled);
  StepProgress limitZero;
  limitZero.RequestStop();
  EXPECT_THROW(CreateEdges(state, 0, &limitZero), StepCancelled);

  EXPECT_EQ(state.WorkDataSet, table);
  EXPECT_EQ(state.NumObs, 2201);
  EXPECT_EQ(state.AtomList, atoms);
  EXPECT_EQ(state.NodeFieldNames, names);
  EXPECT_EQ(CountOf(state.AtomVec), 8);
  EXPECT_EQ(state.ArcVec, edges);

  // A token nobody stops: the same steps go through and report their work.
  StepProgress watched;
  CreateEdges(state, 0, &watched);
  EXPECT_EQ(watched.Stage(), "Creating the edges");
  EXPECT_EQ(watched.Done(), 3u);  // three pairs of fields
  EXPECT_EQ(watched.Total(), 3u);
  // The fields give 4, 2 and 2 atoms. Of 64 ordered pairs, 24 lie within one field; halving the
  // other 40 gives 20 edges.
  EXPECT_EQ(CountOf(*state.ArcVec), (8 * 8 - (4 * 4 + 2 * 2 + 2 * 2)) / 2);
}

}  // namespace
}  // namespace vorn

/*
 * Turns a choice of table fields into atoms, and the atoms into edges, on the analysis state. The
 * NodeFieldsFrom/By functions produce a choice, three counted vectors in step (names, columns,
 * kinds), which BuildNodes reads together with the working table. Nodes and edges each come in two
 * halves: a build that takes the state as const and may throw, and a commit that only stores the
 * result. The commits also record the table version that atoms and edges belong to, and edges can
 * be built only while the atoms are current.
 */
#include "graph/Nodes.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "core/Errors.h"
#include "graph/Atoms.h"
#include "graph/Edges.h"

namespace vorn {

namespace {

std::string KindOf(const WorkTable& table, int col) { return table.IsCharacterField(col) ? "C" : "N"; }

}  // namespace

// Counted vectors hold their length in element 0 and their members from 1, so i runs from 1 to
// count. The fields keep the order of the selection here; nothing is sorted or merged.
NodeFieldChoice NodeFieldsFromSelection(const WorkTable& table, const VectS& selectedNames,
                                        const VectI& selectedPositions) {
  const int32_t count = CountOf(selectedPositions);
  if (CountOf(selectedNames) != count)
    throw VornError("The field chooser gave " + std::to_string(CountOf(selectedNames)) + " names but " +
                    std::to_string(count) + " positions.");
  NodeFieldChoice choice{EmptyVectS(), EmptyVectI(), EmptyVectS()};
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t col = selectedPositions[static_cast<size_t>(i)];
    if (col < 0 || col >= table.FieldCount())
      throw VornError("The selected field \"" + selectedNames[static_cast<size_t>(i)] + "\" is at position " +
                      std::to_string(col) + ", but the table has " + std::to_string(table.FieldCount()) +
                      " fields.");
    // The name is taken as the chooser gave it, while the kind is read from the table at col.
    AppendCounted(choice.names, selectedNames[static_cast<size_t>(i)]);
    AppendCounted(choice.indices, col);
    AppendCounted(choice.kinds, KindOf(table, col));
  }
  return choice;
}

// Each name becomes a column number first, and one unknown name rejects the whole list. Order and
// repeated names are left to NodeFieldsByColumn.
NodeFieldChoice NodeFieldsByName(const WorkTable& table, const std::vector<std::string>& names) {
  std::vector<int> columns;
  for (const std::string& name : names) {
    const int col = table.FieldIndex(name);
    if (col < 0) {
      std::string known;
      for (const FieldDef& field : table.Fields()) known += (known.empty() ? "" : ", ") + field.Name;
      throw VornError("The table has no field named \"" + name + "\" (its fields are: " + known + ").");
    }
    columns.push_back(col);
  }
  return NodeFieldsByColumn(table, std::move(columns));
}

NodeFieldChoice NodeFieldsByColumn(const WorkTable& table, std::vector<int> columns) {
  for (int col : columns) {
    if (col < 0 || col >= table.FieldCount()) {
      // Columns are numbered from 0 inside and from 1 in the message: column 7 of a table with 5
      // fields is reported as column 8, the columns being 1 to 5.
      throw VornError("The table has no column " + std::to_string(col + 1) + " (its columns are 1 to " +
                      std::to_string(table.FieldCount()) + ").");
    }
  }
  // std::unique drops only equal neighbours, so the sort has to come first: {4, 1, 4} becomes {1,
  // 4, 4} and then {1, 4}.
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());

  NodeFieldChoice choice{EmptyVectS(), EmptyVectI(), EmptyVectS()};
  for (int col : columns) {
    AppendCounted(choice.names, table.Field(col).Name);
    AppendCounted(choice.indices, col);
    AppendCounted(choice.kinds, KindOf(table, col));
  }
  return choice;
}

BuiltNodes BuildNodes(const AnalysisState& state, const NodeFieldChoice& choice, StepProgress* progress) {
  if (!state.WorkDataSet) throw VornError("No table has been read yet: use Read Data first.");
  const WorkTable& table = *state.WorkDataSet;
  const int32_t fieldCount = CountOf(choice.indices);
  // Entry i of the three vectors describes the same field, so differing counts would pair a name
  // with another field's column or kind.
  if (CountOf(choice.names) != fieldCount || CountOf(choice.kinds) != fieldCount)
    throw VornError("The node fields are inconsistent: " + std::to_string(CountOf(choice.names)) +
                    " names, " + std::to_string(fieldCount) + " columns and " +
                    std::to_string(CountOf(choice.kinds)) + " kinds.");

  BuiltNodes built;
  try {
    built.choice = choice;
    // Three observations give {3, 1, 2, 3}. A negative NumObs counts as 0 and leaves just the
    // count element.
    built.obsIds.resize(static_cast<size_t>(std::max(state.NumObs, 0)) + 1);
    built.obsIds[0] = std::max(state.NumObs, 0);
    for (int32_t r = 1; r <= built.obsIds[0]; ++r) built.obsIds[static_cast<size_t>(r)] = r;
    // BuildAtoms receives the row ids, so they must be filled by now; the vector form is then
    // derived from the finished list.
    built.atomList = std::make_shared<const TCAtomList>(BuildAtoms(table, choice, built.obsIds, progress));
    built.atomVec = AtomListToVec(*built.atomList);
  } catch (const std::bad_alloc&) {
    // Only running out of memory is reworded here; other exceptions, a cancellation among them,
    // pass through unchanged. The former nodes survive either way, because the state is const in
    // this function.
    throw VornError("Not enough memory to build the atoms of " + std::to_string(fieldCount) +
                    " node fields over " + std::to_string(state.NumObs) +
                    " rows; the previous nodes are kept.");
  }
  return built;
}

void CommitNodes(AnalysisState& state, BuiltNodes built) {
  state.ObsIds = std::move(built.obsIds);
  state.NodeFieldNames = std::move(built.choice.names);
  state.NodeFieldKinds = std::move(built.choice.kinds);
  // The count and the copy into NodeColumns must be taken before the indices are moved into
  // NodeFieldIdx, which leaves the choice without them.
  state.NumNodeFields = CountOf(built.choice.indices);
  state.NodeColumns = built.choice.indices;
  state.NodeFieldIdx = std::move(built.choice.indices);
  state.AtomList = std::move(built.atomList);
  state.AtomVec = std::move(built.atomVec);
  // The former edges join atoms that have just been replaced, so an empty list takes their place.
  state.ArcVec = std::make_shared<const TArcsCAtom>(1);
  // The version is read at commit time, not during BuildNodes, so the table must still be at the
  // version the atoms were built from.
  state.AtomsBuiltOn = state.Versions.Current();
  state.EdgesBuiltOn = state.AtomsBuiltOn;
}

void CreateNodes(AnalysisState& state, const NodeFieldChoice& choice, StepProgress* progress) {
  // Everything is built before anything is replaced, so a failure leaves the
  // previous nodes in place.
  CommitNodes(state, BuildNodes(state, choice, progress));
}

std::shared_ptr<const TArcsCAtom> BuildEdgeList(const AnalysisState& state, int32_t limit,
                                                StepProgress* progress) {
  // Edges of atoms counted on other rows would mix two tables.
  RequireCurrentAtoms(state);
  try {
    return std::make_shared<const TArcsCAtom>(BuildEdges(state.AtomVec, limit, progress));
  } catch (const std::bad_alloc&) {
    throw VornError("Not enough memory to build the edges of " + std::to_string(UsableCount(state.AtomVec)) +
                    " atoms with the limit " + std::to_string(limit) + "; the previous edges are kept.");
  }
}

void CreateEdges(AnalysisState& state, int32_t limit, StepProgress* progress) {
  // The list is built as an argument, before CommitEdges runs, so an exception leaves ArcVec
  // untouched.
  CommitEdges(state, BuildEdgeList(state, limit, progress));
}

void CommitEdges(AnalysisState& state, std::shared_ptr<const TArcsCAtom> edges) {
  state.ArcVec = std::move(edges);
  // Edges are made from AtomVec and so take the atoms' version, not the table's current one.
  state.EdgesBuiltOn = state.AtomsBuiltOn;
}

}  // namespace vorn

#include "graph/Nodes.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Errors.h"
#include "graph/Atoms.h"
#include "graph/Edges.h"

namespace vorn {

namespace {

std::string KindOf(const WorkTable& table, int col) { return table.IsCharacterField(col) ? "C" : "N"; }

}  // namespace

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
    AppendCounted(choice.names, selectedNames[static_cast<size_t>(i)]);
    AppendCounted(choice.indices, col);
    AppendCounted(choice.kinds, KindOf(table, col));
  }
  return choice;
}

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

void CreateNodes(AnalysisState& state, const NodeFieldChoice& choice) {
  if (!state.WorkDataSet) throw VornError("No table has been read yet: use Read Data first.");
  const WorkTable& table = *state.WorkDataSet;
  const int32_t fieldCount = CountOf(choice.indices);
  if (CountOf(choice.names) != fieldCount || CountOf(choice.kinds) != fieldCount)
    throw VornError("The node fields are inconsistent: " + std::to_string(CountOf(choice.names)) +
                    " names, " + std::to_string(fieldCount) + " columns and " +
                    std::to_string(CountOf(choice.kinds)) + " kinds.");

  // Everything is built before anything is replaced, so a failure leaves the
  // previous nodes in place.
  VectI obsIds(static_cast<size_t>(std::max(state.NumObs, 0)) + 1);
  obsIds[0] = std::max(state.NumObs, 0);
  for (int32_t r = 1; r <= obsIds[0]; ++r) obsIds[static_cast<size_t>(r)] = r;
  auto atomList = std::make_shared<const TCAtomList>(BuildAtoms(table, choice, obsIds));
  TCAtoms atomVec = AtomListToVec(*atomList);
  auto noEdges = std::make_shared<const TArcsCAtom>(1);

  state.ObsIds = std::move(obsIds);
  state.NodeFieldNames = choice.names;
  state.NodeFieldKinds = choice.kinds;
  state.NumNodeFields = fieldCount;
  state.NodeFieldIdx = choice.indices;
  state.AtomList = std::move(atomList);
  state.AtomVec = std::move(atomVec);
  state.ArcVec = std::move(noEdges);
}

void CreateEdges(AnalysisState& state, int32_t limit) {
  auto edges = std::make_shared<const TArcsCAtom>(BuildEdges(state.AtomVec, limit));
  state.ArcVec = std::move(edges);
}

}  // namespace vorn

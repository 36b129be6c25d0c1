// Create Nodes and Create Edges without their windows: what the graph study
// window's buttons do to the analysis state once the user has answered.
#pragma once

#include <memory>
#include <string>

#include "core/ClasFund.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"

namespace vorn {

class StepProgress;

// The choice from the chooser's selection: selected names and their 0-based
// list positions (the list holds every field in column order).
NodeFieldChoice NodeFieldsFromSelection(const WorkTable& table, const VectS& selectedNames,
                                        const VectI& selectedPositions);

// The choice from field names given in any order; they are taken in column
// order. Throws VornError naming a field the table does not have.
NodeFieldChoice NodeFieldsByName(const WorkTable& table, const std::vector<std::string>& names);

// The choice from 0-based column numbers in any order (duplicates dropped),
// which reach fields that share a name. Throws VornError for a number the
// table has no column of.
NodeFieldChoice NodeFieldsByColumn(const WorkTable& table, std::vector<int> columns);

// Create Nodes: ObsIds := 1..NumObs, the node-field vectors from the choice,
// AtomList and AtomVec rebuilt, ArcVec emptied (count 0). Needs a working table
// (throws VornError when there is none, changing nothing). A progress token
// can cancel it (StepCancelled), changing nothing either.
void CreateNodes(AnalysisState& state, const NodeFieldChoice& choice, StepProgress* progress = nullptr);

// Create Nodes in its two halves, for windows that build on a worker thread
// and replace the state on their own: BuildNodes only reads the state.
struct BuiltNodes {
  VectI obsIds;
  NodeFieldChoice choice;
  std::shared_ptr<const TCAtomList> atomList;
  TCAtoms atomVec;
};
BuiltNodes BuildNodes(const AnalysisState& state, const NodeFieldChoice& choice,
                      StepProgress* progress = nullptr);
void CommitNodes(AnalysisState& state, BuiltNodes built);

// Create Edges: ArcVec := the edges of AtomVec for the limit. On failure
// (too many edges) or when cancelled it throws and ArcVec stays as it was.
void CreateEdges(AnalysisState& state, int32_t limit, StepProgress* progress = nullptr);
// The edge list Create Edges makes, without storing it. Atoms of an older
// version of the table are refused (VornError naming Create Nodes).
std::shared_ptr<const TArcsCAtom> BuildEdgeList(const AnalysisState& state, int32_t limit,
                                                StepProgress* progress = nullptr);
// Stores an edge list built by BuildEdgeList, of the atoms' version.
void CommitEdges(AnalysisState& state, std::shared_ptr<const TArcsCAtom> edges);

}  // namespace vorn

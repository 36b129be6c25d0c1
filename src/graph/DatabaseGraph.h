// Create Nodes and Create Edges counted in the database: the atoms of a
// field are its GROUP BY, the edges of two fields their GROUP BY together,
// so the rows never leave the database. The atoms, their numbering (first
// appearance in the row order) and the edge list equal those built from the
// rows read, so every grid drawn from them is the same; only the supports
// are not known (an atom's Support is empty, its Count is the group's).
//
// Cost: one grouped query per node field and one per pair of node fields;
// memory of the atoms and the edges only.
#pragma once

#include <cstdint>

#include "core/ClasFund.h"
#include "data/Database.h"
#include "graph/Atoms.h"

namespace vorn {

// Create Nodes on the counter's table: the working table becomes one with
// the counter's fields and no rows read (NumObs its row count), the
// node-field vectors come from the choice, AtomList and AtomVec from the
// grouped counts, ArcVec is emptied. Values the table's code page lacks
// are refused with FileError, as reading the rows refuses them.
void CreateNodesInDatabase(AnalysisState& state, DatabaseCounter& counter, const NodeFieldChoice& choice);

// Create Edges from the pair counts of the node fields, for the limit as
// CreateEdges takes it (<= 0 joins every pair of atoms of different fields).
void CreateEdgesInDatabase(AnalysisState& state, DatabaseCounter& counter, int32_t limit);

}  // namespace vorn

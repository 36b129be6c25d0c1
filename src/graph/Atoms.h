// Atoms: the nodes of the intersection graph.
//
// Every distinct (node field, value) pair of the working table is an atom
// whose support is the set of rows holding that value. Atoms are numbered in
// order of first appearance (rows in order, node fields in column order within
// a row); values compare byte for byte.
//
// Cost: one pass over the node columns' codes with a code -> atom look-up,
// supports reserved at their exact size. Copies of an atom (the atom list and
// the counted atom array) share its support; it is never copied.
#pragma once

#include <string_view>

#include "core/ClasFund.h"
#include "data/WorkTable.h"

namespace vorn {

class StepProgress;

// The node fields chosen in the field chooser.
struct NodeFieldChoice {
  VectS names;    // counted, in column order
  VectI indices;  // counted, 0-based column indices
  VectS kinds;    // counted, "C" for a character field, "N" otherwise
};

// Builds the atoms of the chosen node fields (columns choice.indices[1..k],
// named choice.names[1..k]) over the row numbers rows[1..n].
// With a progress token, it reports the fields done and stops with
// StepCancelled when asked to.
TCAtomList BuildAtoms(const WorkTable& table, const NodeFieldChoice& choice, const VectI& rows,
                      StepProgress* progress = nullptr);

// The 0-based index of the first atom with this FieldPos and Value (a linear
// scan; -1 and false when there is none).
bool FindAtom(const TCAtomList& list, std::string_view value, int32_t fieldPos, int32_t& index);

// The counted array of the list's atoms (header Id = N): copies of the atoms
// that share their supports with the list.
TCAtoms AtomListToVec(const TCAtomList& list);

}  // namespace vorn

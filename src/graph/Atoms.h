// Atoms: the nodes of the intersection graph.
//
// Every distinct (node field, value) pair of the working table is an atom
// whose support is the set of rows holding that value. Atoms are numbered in
// order of first appearance (rows in order, node fields in column order within
// a row); values compare byte for byte.
//
// Cost: one pass over the node columns' codes with a code -> atom look-up,
// supports reserved at their exact size.
#pragma once

#include <string_view>

#include "core/ClasFund.h"
#include "data/WorkTable.h"

namespace vorn {

// Builds the atoms of the node fields indices[1..k] (names[1..k] are their
// names) over the row numbers rows[1..n].
TCAtomList BuildAtoms(const WorkTable& table, const VectS& names, const VectI& indices, const VectI& rows);

// The 0-based index of the first atom with this FieldPos and Value (a linear
// scan; -1 and false when there is none).
bool FindAtom(const TCAtomList& list, std::string_view value, int32_t fieldPos, int32_t& index);

// The counted array of copies of the list's atoms (header Id = N).
TCAtoms AtomListToVec(const TCAtomList& list);

}  // namespace vorn

// Edges of the intersection graph and the edge grid.
//
// Two atoms of different node fields are joined when their supports share at
// least `limit` rows. The edges are found by cross-tabulating, for each pair of
// node fields, the atoms each row belongs to: one pass over the rows per field
// pair instead of one set intersection per atom pair. The list, its numbering
// and its order are those of the pairwise definition: increasing (Atom1, Atom2).
//
// Cost: per node field one byte per row (two or four past 254 or 65534 atoms);
// field pairs are shared among the hardware threads and the result does not
// depend on the schedule. Atoms whose supports do not partition the rows of
// their field (hand-made atom arrays) fall back to one intersection per pair.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ClasFund.h"
#include "core/StringGrid.h"

namespace vorn {

class StepProgress;

// The edges between the atoms of `atoms` (counted) for an intersection limit.
// A limit <= 0 joins every pair of atoms of different fields; when that many
// edges would not fit in memory it throws VornError saying how many it would make.
// Any limit: a list of more than INT32_MAX edges or a quarter of the physical
// memory is refused the same way, before it is stored.
// With a progress token, it reports the field pairs done and stops with
// StepCancelled when asked to.
TArcsCAtom BuildEdges(const TCAtoms& atoms, int32_t limit, StepProgress* progress = nullptr);

// Number of pairs of atoms of different fields (the edges a limit <= 0 makes).
uint64_t CountCrossFieldPairs(const TCAtoms& atoms);

// Fills the edge grid: titles in row 0, row 1 empty, edge e on row e + 1,
// three empty rows after the last; symbols and counts come from `atoms`.
// The edges are the data rows 2..E + 1.
GridExtent ShowEdgeGrid(StringGrid& grid, std::shared_ptr<const TArcsCAtom> edges, const TCAtoms& atoms);

}  // namespace vorn

// The neighbourhood of a group of individuals: how close every atom lies to
// the group (affinity i² / (|G| · Count), distance 1 − affinity, i the rows
// the atom shares with the group), listed nearest first and drawn around
// the group.
//
// Cost: on the analysis state, one pass over the group rows' codes per node
// field, fields on every core. From atoms alone, one pass over their
// supports against a membership bitmap of the group (one bit per row), not
// one merge per atom; only the sizes of the intersections are kept, since
// nothing reads their members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/StringGrid.h"
#include "data/WorkTable.h"

namespace vorn {

// What the neighbourhood button says when there is no group to study.
inline const char* const kNoGroupMessage =
    "No group is defined yet: select rows in the data grid or hand over a query.";

// The candidates (every atom of a node field, in Id order) and, once sorted,
// the order that leads from the j-th smallest distance to its candidate.
struct Neighbourhood {
  VectI Neighbours;     // counted: the candidate atoms' Ids, ascending
  VectR Distances;      // counted (k as a real): sorted ascending once sorted
  VectI Intersections;  // counted: |Support ∩ G| of candidate j
  VectI Order;          // counted: candidate position of the j-th smallest distance
};

// The candidates of the group (counted, ascending rows) among the atoms
// (counted): the atoms whose field's column (fieldColumns by FieldPos, as
// Create Nodes recorded them) is listed in allowedColumns (NodeFieldIdx, the
// variables chosen for interpretation); atoms of other fields are left out.
Neighbourhood GroupNeighbours(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                              const VectI& allowedColumns);
// GroupNeighbours, then the distances sorted by QuickSortRI moving Order.
// Throws VornError(kNoGroupMessage) for an empty group.
Neighbourhood SortedNeighbourhood(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                                  const VectI& allowedColumns);
// GroupNeighbours counted from the working table instead of the supports:
// the group rows' codes of each node field, fields and ranges of the group
// on `threads` threads, each code's count given to the atom of its text.
// Only for atoms built on the table's current rows and values; nullopt
// where the atoms show otherwise (a field's atoms not holding every row, an
// atom's value not in its column) or the group is no set of the table's rows.
std::optional<Neighbourhood> GroupNeighboursFromCodes(const VectI& group, const TCAtoms& atoms,
                                                      const WorkTable& table, const VectI& fieldColumns,
                                                      const VectI& allowedColumns, size_t threads);
// The same on the analysis state: its recorded node columns and NodeFieldIdx.
// Counted from the working table's codes while the atoms are of its current
// version and no value was edited since it was read, from the supports
// otherwise; the study is the same either way.
Neighbourhood SortedNeighbourhood(const VectI& group, const AnalysisState& state);
// The same with fieldIdx as node creation leaves NodeFieldIdx (the columns of
// all node fields by FieldPos): every atom is a candidate.
Neighbourhood SortedNeighbourhood(const VectI& group, const TCAtoms& atoms, const VectI& fieldIdx);

// The neighbourhood grid: title, the group's composition in row 1, the
// column titles in row 4 and from row 5 the atoms that share a row with the
// group, nearest first. The group's row numbers render on demand.
GridExtent ShowNeighbourhood(const VectI& group, const TCAtoms& atoms, const Neighbourhood& study,
                             StringGrid& grid);

// The radial drawing as plain geometry, drawn by the window and written as
// SVG here: one line from the centre per atom drawn, its symbol at the
// line's end, "??" near the centre.
struct RadialSpoke {
  int X = 0, Y = 0;  // the line's end and the label's top-left corner
  int PenWidth = 0;
  std::string Symbol;  // cp1252
};
struct RadialLayout {
  int Width = 0, Height = 0;
  int CentreX = 0, CentreY = 0;
  std::vector<RadialSpoke> Spokes;
  int CentreLabelX = 0, CentreLabelY = 0;
};
RadialLayout DrawRadialGraph(const TCAtoms& atoms, const Neighbourhood& study, int width, int height);
// The drawing as a standalone SVG document (UTF-8).
std::string RadialSvg(const RadialLayout& layout);

}  // namespace vorn

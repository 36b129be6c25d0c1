// The description of a group: the conjunction of at most five atoms whose
// support is closest to the group, closeness being 1 - affinity. Every
// candidate atom is ranked by its own distance to the group, then every
// conjunction of the five best is scored and the closest wins; the sorts and
// their tie orders are the program's QuickSortRI and QuickSortRS.
//
// Cost: when the candidates' supports are made from their fields' codes (atoms
// over every row) and the group is a set of those rows, no support is made:
// one pass over the group rows' codes per field, fields and ranges of the
// group on every core, gives each candidate's share of the group; one pass
// over the codes of the five best atoms' fields counts every conjunction of
// them; and the answer's rows are picked from the same codes. Otherwise, one
// pass over each candidate's support against a membership bitmap of the
// group, then at most 26 intersections (each conjunction extends the one
// without its last atom, which was scored before it). Both give the same
// description.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/ClasFund.h"
#include "core/StringGrid.h"

namespace vorn {

// At most this many ranked atoms are combined: codes are digits 1..5.
inline constexpr int32_t kDescriptionCap = 5;

// The answer of one description.
struct ConjDescription {
  VectI Chosen;             // counted atom ids, in rank order
  VectI Support;            // counted: rows of the whole table that satisfy the conjunction
  int32_t SupportSize = 0;  // their number (the only one known when the rows are counted elsewhere)
  int32_t GroupSize = 0;    // |G|
  int32_t Shared = 0;       // |G ∩ Support|
  double Affinity = 0.0;    // Shared² / (|G| · |Support|)
};

// The atoms that may take part, ranked: every atom whose field's column (the
// column of the node field at its FieldPos, fieldColumns[FieldPos]) is listed
// in allowedColumns, with its distance to G; then sorted by distance with
// QuickSortRI. Counted: element 0 holds m (as a real in distances).
void RankAtomsForGroup(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                       const VectI& allowedColumns, VectI& candidates, VectR& distances);

// Scores every conjunction of the first min(m, cap) ranked candidates and
// returns the code (digits of ranks) of the closest one.
std::string SearchBestConjunction(const VectI& group, int32_t cap, const VectI& candidates,
                                  const TCAtoms& atoms, const VectR& distances);

// The atom ids of a code's ranks, left to right (counted).
VectI DecodeConjunction(const std::string& code, const VectI& candidates);

// The whole description. Throws VornError when there are no atoms or no
// candidate atom, and when the group is empty.
ConjDescription DescribeGroup(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                              const VectI& allowedColumns);
// The same, always through the atoms' supports (made if they are not yet).
ConjDescription DescribeGroupFromSupports(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                                          const VectI& allowedColumns);

// The same on the analysis state: the group, the atoms, the columns of the
// node fields and NodeFieldIdx as the list of allowed columns.
ConjDescription DescribeGroup(const VectI& group, const AnalysisState& state);

// The description from counts alone, for rows counted where they live (a
// database): the same ranks, scores, ties and answer as DescribeGroup, with
// Support left empty. shared(ids) gives, for each of the atoms (counted
// ids), how many rows of the group hold it; conjunction(ids) how many rows
// of the table satisfy the conjunction of the atoms and how many of those
// are in the group.
using SharedCounts = std::function<std::vector<int32_t>(const VectI& ids)>;
using ConjunctionCounts = std::function<std::pair<int32_t, int32_t>(const VectI& ids)>;
ConjDescription DescribeGroupByCounts(int32_t groupSize, const TCAtoms& atoms, const VectI& fieldColumns,
                                      const VectI& allowedColumns, const SharedCounts& shared,
                                      const ConjunctionCounts& conjunction);

// The columns of the node fields by FieldPos (counted): the ones Create Nodes
// recorded, never looked up by name (two fields may share one), so that
// NodeFieldIdx can be replaced by a choice of columns without losing which
// column an atom is of.
VectI NodeFieldColumns(const AnalysisState& state);

// Fills the result grid StrGrdConjDesc: n + 10 columns, 8 rows, the chosen
// atoms' symbols and counts, the support size, the group size and the
// affinity as FormatReal(4, 2, ...).
void ShowConjDescription(const ConjDescription& description, const TCAtoms& atoms, StringGrid& grid);

}  // namespace vorn

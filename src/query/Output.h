// The output window's grids without the window: their layouts, the rows a
// description of a group adds to them, and the text their save writes.
#pragma once

#include <string>

#include "core/ClasFund.h"
#include "core/StringGrid.h"
#include "query/Describe.h"

namespace vorn {

// The five grids as they are laid out at start: "Basic Statistics- Qt.Var"
// (13 columns with their titles), "Basic Statistics-Symb.Bar" (9 columns
// with their titles), "Conjunt.Expression" (5 columns), "Trees/Rules" and
// "Synthesis", each with 2 rows and nothing selected but cell (1, 1).
StringGrid OutputQtVarGrid();
StringGrid OutputSymbGrid();
StringGrid OutputConjGrid();
StringGrid OutputRulesGrid();
StringGrid OutputSynthesisGrid();

// The number the next group described gets: one more than the groups the
// conjunction grid lists.
int32_t NextOutputGroup(const StringGrid& conjGrid);

// Adds one row to "Conjunt.Expression": the group's number, the conjunction
// (the chosen atoms' symbols joined by " & "), the size of its support, the
// size of the group and the affinity (FormatReal(4, 2, ...)). The first row
// added writes the titles of row 0.
void AppendConjunctionRow(StringGrid& grid, int32_t group, const ConjDescription& description,
                          const TCAtoms& atoms);

// Adds one row per node field to "Basic Statistics-Symb.Bar": the group's
// number, the field, the size of the group, the field's most frequent value
// in the group (the first atom in atom order on a tie), how many rows of the
// group hold it and their share (FormatReal(1, 4, ...)).
void AppendGroupModes(StringGrid& grid, int32_t group, const VectI& members, const AnalysisState& state);

// What Save writes: each selected row (GridSelectedRows), its cells of
// columns 0 to c - 2 each followed by the separator, then the last cell, and
// CR LF. The separator is " " for the two "Basic Statistics" grids and
// " | " for the others.
std::string OutputSaveText(const StringGrid& grid, const std::string& separator);
// The separator of tab 0..4: " " for the two "Basic Statistics" grids.
std::string OutputSaveSeparator(int tab);

// Writes the text to the file, replacing it whole or not at all
// (WriteFileAtomically); throws VornError naming the file when it cannot be
// written, and an older file of that name stays as it was.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace vorn

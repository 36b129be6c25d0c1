// The choice of the variables a description may use. The dialog lists the
// node fields as entries "<column> -> <name> ( <kind>)": the column number,
// exactly two characters and ">", which is the form its OK button reads.
#pragma once

#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

// The discretization dialog's state, alive for the whole run.
struct DiscretState {
  VectS DiscretSelection = VectS{""};   // the entries selected at the last click, count as text
  VectI DiscretNumVars = EmptyVectI();  // the chosen variables to be cut into categories
};

// One entry per node field, in node-field order.
VectS DiscretEntries(const AnalysisState& state);

// The column number an entry begins with: the text before the two characters
// that precede its first ">". Throws VornError naming the entry when it has
// no ">" in the right place or the text there is not a whole number.
int32_t DiscretEntryColumn(const std::string& entry);

// Whether each entry (counted) names a column that NodeFieldIdx holds, that
// is, one the descriptions use now: element k - 1 for entry k.
std::vector<bool> DiscretEntriesInUse(const VectS& entries, const AnalysisState& state);

// OK: NodeFieldIdx := the columns of the selected entries, in their order.
// Every entry is read first; a bad one throws and nothing changes. The
// entries of variables of kind "R" are cut to their number and listed in
// DiscretNumVars (no variable of this program has that kind).
void ApplyDiscretChoice(AnalysisState& state, DiscretState& choice);

}  // namespace vorn

/*
 * Writes the node fields as dialog entries and reads selected entries back into the columns that
 * descriptions may use. The entry text itself carries the column number, so the code that writes
 * it and the two places that cut the number out must agree on its form. Applying a choice parses
 * every entry before anything is stored.
 */
#include "query/Discretize.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "data/WorkTable.h"
#include "query/Describe.h"

namespace vorn {

VectS DiscretEntries(const AnalysisState& state) {
  VectS entries = EmptyVectS();
  const VectI columns = NodeFieldColumns(state);
  const int32_t fields = UsableCount(state.NodeFieldNames);
  for (int32_t f = 1; f <= fields; ++f) {
    const std::string& name = state.NodeFieldNames[static_cast<size_t>(f)];
    const int32_t column = columns[static_cast<size_t>(f)];
    // The list of kinds may be shorter than the list of names; a field past its end gets an empty
    // kind.
    const std::string kind =
        f <= UsableCount(state.NodeFieldKinds) ? state.NodeFieldKinds[static_cast<size_t>(f)] : std::string();
    AppendCounted(entries, std::to_string(column) + " -> " + name + " ( " + kind + ")");
  }
  return entries;
}

int32_t DiscretEntryColumn(const std::string& entry) {
  const size_t arrow = entry.find('>');
  // The number ends two characters before ">". In "12 -> Age ( C)" the ">" is at index 4, so the
  // first 2 characters, "12", are kept. An index below 3 leaves no room for a digit.
  if (arrow == std::string::npos || arrow < 3)
    throw VornError("The entry \"" + entry + "\" does not begin with a variable number and \"->\".");
  const std::string number = entry.substr(0, arrow - 2);
  int32_t column = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), column);
  // from_chars stops at the first character it cannot use, so "12a" is caught by the test on end,
  // while a number too large for int32_t is caught by error.
  if (error != std::errc() || end != number.data() + number.size() || column < 0)
    throw VornError("The entry \"" + entry + "\" does not begin with a variable number: \"" + number +
                    "\" is not one.");
  return column;
}

std::vector<bool> DiscretEntriesInUse(const VectS& entries, const AnalysisState& state) {
  const int32_t count = UsableCount(entries);
  std::vector<bool> used(static_cast<size_t>(count), false);
  for (int32_t k = 1; k <= count; ++k)
    used[static_cast<size_t>(k) - 1] =
        PositionInSet(state.NodeFieldIdx, DiscretEntryColumn(entries[static_cast<size_t>(k)])) <=
        CountOf(state.NodeFieldIdx);
  return used;
}

void ApplyDiscretChoice(AnalysisState& state, DiscretState& choice) {
  const int32_t count = UsableCount(choice.DiscretSelection);
  std::vector<int32_t> columns;
  for (int32_t k = 1; k <= count; ++k) {
    const std::string& entry = choice.DiscretSelection[static_cast<size_t>(k)];
    const int32_t column = DiscretEntryColumn(entry);
    // Columns count from 0: with 4 fields, column 3 passes and 4 throws. Without a table there is
    // no upper limit to check.
    if (state.WorkDataSet && column >= state.WorkDataSet->FieldCount())
      throw VornError("The entry \"" + entry + "\" names column " + std::to_string(column) +
                      ", which the table does not have.");
    columns.push_back(column);
  }
  // The kind of the node field on that column: "R" would mark a real-valued
  // variable to cut into categories.
  // Looked up among the recorded columns: NodeFieldIdx may already hold an
  // earlier choice.
  const VectI nodeColumns = NodeFieldColumns(state);
  auto kindOf = [&state, &nodeColumns](int32_t column) -> std::string {
    const int32_t fields = std::min(UsableCount(nodeColumns), UsableCount(state.NodeFieldKinds));
    for (int32_t f = 1; f <= fields; ++f)
      if (nodeColumns[static_cast<size_t>(f)] == column) return state.NodeFieldKinds[static_cast<size_t>(f)];
    return {};
  };
  VectS selection = choice.DiscretSelection;
  VectI numeric = EmptyVectI();
  for (int32_t k = 1; k <= count; ++k) {
    const int32_t column = columns[static_cast<size_t>(k) - 1];
    if (kindOf(column) == "R") {
      std::string& entry = selection[static_cast<size_t>(k)];
      // The search for ">" cannot fail here, because DiscretEntryColumn accepted the same entry in
      // the first loop.
      entry = entry.substr(0, entry.find('>') - 2);
      AppendCounted(numeric, column);
    }
  }
  state.NodeFieldIdx = MakeVectI(columns);
  choice.DiscretSelection = std::move(selection);
  choice.DiscretNumVars = std::move(numeric);
}

}  // namespace vorn

// TableSort: putting the working table into the order of a key of fields, as
// the data browser's key box does, and removing rows from it.
//
// The key is the text of the browser's key box: field names separated by
// ";", a final ";" allowed, at most 16 fields (names past the 16th are
// ignored). Every field sorts ascending and without regard to letter case,
// text fields by the user's collation (TextCollator), numeric fields (N, F and the binary numbers)
// by their value, empty values first. Rows with equal keys keep the order
// they had, so sorting by B and then by A gives the order of the key A;B.
//
// Cost: each key column's distinct texts are ranked once (one collation key
// each), then the rows are sorted by their rank tuples with one counting
// pass per key field, last field first: O(k · (n + distinct)) for k fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClasFund.h"
#include "core/Parallel.h"

namespace vorn {

class StepProgress;

class TextCollator;
class WorkTable;
struct FieldDef;

constexpr int kMaxSortKeyFields = 16;

// One order the browser put the table in, under the name it was given.
struct SortIndex {
  std::string Name;
  std::vector<std::string> Fields;
};

// The browser's state: the orders defined in this run, the last one current.
struct BrowserState {
  std::vector<SortIndex> Indexes;
  int32_t NextIndexNumber = 0;  // index names are never reused within a run
};

// The key text of fields chosen in the field chooser, in list order: each
// name followed by ";" (A and C give "A;C;"); none gives "".
std::string SortKeyText(const std::vector<std::string>& fieldNamesInListOrder);

// The 0-based columns of a key text's fields, in key order. Blanks around a
// name and empty names are ignored; a name is matched exactly, else
// ignoring letter case.
// Throws VornError naming the first field the table does not have, and
// "Choose the key fields first" when the key names no field.
std::vector<int> SortKeyColumns(const WorkTable& table, std::string_view key);

// Whether the table has a field of this name and type: what a result built
// on that field of an older table may keep pointing at after a read.
bool HasSameField(const WorkTable& table, const FieldDef& field);
// Whether a key text keeps its fields across a read from `before` to
// `after`: every name that found a field in `before` (as SortKeyColumns
// finds it) finds one of the same name and type in `after`. A name that
// found none before is the user's own text and is not held against it.
bool KeyFieldsKept(const WorkTable& before, const WorkTable& after, std::string_view key);

// The rank of every code of a column: codes whose texts are equal under the
// key's order share a rank, and ranks ascend with that order.
std::vector<uint32_t> RankColumnCodes(const WorkTable& table, int col, const TextCollator& collator);

// The new order of the table sorted by these columns: element k is the
// physical row that becomes row number k + 1. A stable radix sort of the
// ranks on `threads` threads; the order does not depend on their number.
std::vector<uint32_t> SortedOrder(const WorkTable& table, const std::vector<int>& columns,
                                  const TextCollator& collator, size_t threads = HardwareThreads());

// The browser's double-click: sorts the working table by the key and makes
// that order current under a new index name (returned). Everything is
// checked before anything changes: on an error the order stays as it was.
// Without a working table there is nothing to sort and it returns "".
// The sort in two halves, for the window that sorts on a worker thread:
// SortTable only reads the table (the key checked whole, the new order
// built; Cancel is heard at its end), ApplySortedTable makes it current.
struct SortedTable {
  std::vector<int> columns;
  std::vector<uint32_t> order;
};
SortedTable SortTable(const AnalysisState& state, std::string_view key, const TextCollator& collator,
                      StepProgress* progress = nullptr);
std::string ApplySortedTable(AnalysisState& state, BrowserState& browser, SortedTable sorted);

std::string SortWorkDataSet(AnalysisState& state, BrowserState& browser, std::string_view key,
                            const TextCollator& collator);

// Deleting rows from the data grid: the rows (row numbers) go from the
// working table, never from the file, and NumObs follows. Atoms, edges and
// the group keep the numbers they were built on. Returns how many rows went.
int32_t DeleteWorkRows(AnalysisState& state, const VectI& rows);

}  // namespace vorn

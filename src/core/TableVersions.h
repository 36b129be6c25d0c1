// TableVersions: which rows a result was built on.
//
// The working table gets a new version at every change of its rows: a read,
// a sort, a deletion. Everything built from rows (atoms, edges, the group,
// the query's support, contingency tables, frequency tables, neighbourhoods,
// descriptions, workbench samples) keeps the version it was built on, so that
// windows can mark what is older and no step combines two versions.
//
// A sort keeps the rows and only renumbers them: the history keeps the last
// renumbering, so that sets of row numbers built on the version before can
// be carried to the new one, and results that only count rows (tables,
// frequencies, samples) stay true across any run of sorts. A deletion also
// keeps its renumbering (deleted rows map to 0), but counts change with it.
//
// Version 0 is "no table". Costs: a string per change, and n integers for
// the last renumbering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

using TableVersion = uint64_t;

class TableVersions {
 public:
  // The version of the rows as they are now; 0 before the first read.
  TableVersion Current() const { return static_cast<TableVersion>(changes_.size()); }

  // A new table was read from the file of this name (its base name, as the
  // file system has it: UTF-8).
  TableVersion Read(std::string fileName);
  // The rows were put into a new order by this key (cp1252 field names).
  // newRowOf[r - 1] is the new number of the row numbered r before.
  TableVersion Reordered(std::string_view key, std::vector<int32_t> newRowOf);
  // Rows were deleted. newRowOf[r - 1] is the new number of the row numbered
  // r before, 0 for a deleted row.
  TableVersion Deleted(int32_t count, std::vector<int32_t> newRowOf);

  // Whether state built on `builtOn` still counts the same rows: it is the
  // current version, or only sorts came after it.
  bool SameRows(TableVersion builtOn) const;
  // The last version that counts the same rows as `builtOn` (only sorts in
  // between): what a note of a counting result names, so that it says the
  // deletion or read that made it old rather than a sort before it.
  TableVersion LastWithSameRows(TableVersion builtOn) const;
  // The keys of the sorts made after `since`, in the order they were made
  // (cp1252, as Reordered was given them). Deletions in between keep the
  // order of the rows that stay, so these sorts, made again on the rows as
  // read, give the order the rows are in now.
  std::vector<std::string> SortKeysSince(TableVersion since) const;
  // Whether the change that made the current version kept every row (a sort).
  bool LastKeepsRows() const { return !changes_.empty() && changes_.back().keepsRows; }

  // Carries a counted, ascending set of row numbers built on the version just
  // before the current one through the last sort or deletion (deleted rows
  // drop out) and stamps it with the current version. Returns false, and
  // changes nothing, when the set is of another version; a set already
  // current is left as it is (true).
  bool CarryRows(std::vector<int32_t>& rows, TableVersion& builtOn) const;
  // The renumbering that made the current version: element r - 1 is the new
  // number of the row numbered r before (0: deleted); empty after a read.
  const std::vector<int32_t>& LastRenumbering() const { return lastNewRowOf_; }

  // "the table read before titanic.dbf", "the table before the sort by A;B",
  // "the table before 3 rows were deleted": what came after `builtOn`.
  // UTF-8, since it may name a file: windows show it with QString::fromUtf8.
  std::string BuiltOnText(TableVersion builtOn) const;

  // The note an old result shows, in UTF-8: "Built on the table read before
  // haireye.dbf; press IG - Create Nodes". rebuild is cp1252.
  std::string OldNote(TableVersion builtOn, std::string_view rebuild) const;

 private:
  struct Change {
    std::string phrase;  // how BuiltOnText names the change
    bool keepsRows = false;
    std::string sortKey;  // the key of a sort
  };
  std::vector<Change> changes_;        // changes_[v - 1] made version v
  std::vector<int32_t> lastNewRowOf_;  // the renumbering that made Current(); empty after a read
};

// Throws Utf8Error (a VornError whose text is UTF-8, as it may name a file)
// when state built on `builtOn` is not of the current version: "<what>
// <was/were> built on the table read before x.dbf: press <redo> first.
// Nothing was changed." `what` names the state ("The atoms"); what and redo
// are cp1252.
void RequireCurrent(const TableVersions& versions, TableVersion builtOn, std::string_view what,
                    std::string_view redo);

// The same for state that only counts rows: sorts since are fine.
void RequireSameRows(const TableVersions& versions, TableVersion builtOn, std::string_view what,
                     std::string_view redo);

}  // namespace vorn

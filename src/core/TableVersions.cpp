/*
 * Keeps the history of a table as numbered versions, so that results can tell whether the rows
 * they were built on are still there. Entry v of changes_ describes the step from version v to v +
 * 1, and says whether it kept the same rows. Reads, sorts and deletions append entries; the
 * queries walk them from a result's version up to the current one. Version 0 stands for nothing
 * built yet. Only the latest step's row renumbering is held, so row lists must be carried forward
 * after each change.
 */
#include "core/TableVersions.h"

#include <algorithm>
#include <utility>

#include "core/Errors.h"
#include "core/Format.h"

namespace vorn {

TableVersion TableVersions::Read(std::string fileName) {
  // The phrase describes the version that ends here, not the new one: BuiltOnText() puts "the
  // table " in front of it.
  changes_.push_back({"read before " + std::move(fileName), false});
  lastNewRowOf_.clear();
  return Current();
}

TableVersion TableVersions::Reordered(std::string_view key, std::vector<int32_t> newRowOf) {
  // Phrases are UTF-8 like the file names they sit beside.
  changes_.push_back({"before the sort by " + Cp1252ToUtf8(key), true, std::string(key)});
  lastNewRowOf_ = std::move(newRowOf);
  return Current();
}

std::vector<std::string> TableVersions::SortKeysSince(TableVersion since) const {
  std::vector<std::string> keys;
  for (size_t v = static_cast<size_t>(since); v < changes_.size(); ++v)
    if (changes_[v].keepsRows) keys.push_back(changes_[v].sortKey);
  return keys;
}

TableVersion TableVersions::Deleted(int32_t count, std::vector<int32_t> newRowOf) {
  // A deletion does not keep the rows, yet its renumbering is stored, so CarryRows() can still
  // translate a row list across it.
  changes_.push_back(
      {"before " + std::to_string(count) + (count == 1 ? " row was" : " rows were") + " deleted", false});
  lastNewRowOf_ = std::move(newRowOf);
  return Current();
}

bool TableVersions::SameRows(TableVersion builtOn) const {
  // Version 0 matches only itself, and a version later than the current one matches nothing.
  if (builtOn > Current() || (builtOn == 0 && Current() != 0)) return false;
  for (TableVersion v = builtOn; v < Current(); ++v)
    if (!changes_[v].keepsRows) return false;
  return true;
}

TableVersion TableVersions::LastWithSameRows(TableVersion builtOn) const {
  if (builtOn == 0) return 0;
  // After a first read (1), a sort (2) and a deletion (3), a result built on 1 gives 2: the sort
  // is passed over and the deletion stops the walk.
  TableVersion v = builtOn;
  while (v < Current() && changes_[v].keepsRows) ++v;
  return v;
}

bool TableVersions::CarryRows(std::vector<int32_t>& rows, TableVersion& builtOn) const {
  if (builtOn == Current() && builtOn != 0) return true;
  // Only the last change's renumbering is kept, and a read has none.
  if (builtOn == 0 || builtOn + 1 != Current() || lastNewRowOf_.empty()) return false;
  const auto known = static_cast<int32_t>(lastNewRowOf_.size());
  // The count is capped by the elements really present behind it.
  const int32_t count = rows.empty() ? 0 : std::min<int32_t>(rows[0], static_cast<int32_t>(rows.size()) - 1);
  // Built apart, so a refusal below leaves rows and builtOn as they were.
  std::vector<int32_t> carried;
  carried.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 1; i <= count; ++i) {
    const int32_t row = rows[static_cast<size_t>(i)];
    if (row < 1 || row > known) return false;  // a row the table never had
    const int32_t now = lastNewRowOf_[static_cast<size_t>(row - 1)];
    // Entry row - 1 holds the new number of a row, and a deleted row has none above 0. With {1, 0,
    // 2}, rows 1, 2, 3 become 1, 2.
    if (now > 0) carried.push_back(now);
  }
  // A sort can turn ascending rows around: with {3, 1, 2}, rows 1, 2 become 3, 1 and must be put
  // back in order.
  std::sort(carried.begin(), carried.end());
  rows.assign(1, static_cast<int32_t>(carried.size()));
  rows.insert(rows.end(), carried.begin(), carried.end());
  builtOn = Current();
  return true;
}

std::string TableVersions::BuiltOnText(TableVersion builtOn) const {
  if (builtOn == 0) return "no table (nothing was built yet)";
  if (builtOn >= Current()) return "the current table";
  return "the table " + changes_[builtOn].phrase;
}

std::string TableVersions::OldNote(TableVersion builtOn, std::string_view rebuild) const {
  return "Built on " + BuiltOnText(builtOn) + "; press " + Cp1252ToUtf8(rebuild);
}

namespace {

[[noreturn]] void RefuseOld(const TableVersions& versions, TableVersion builtOn, std::string_view what,
                            std::string_view redo) {
  // A final s selects the plural verb, so the wording of what decides the grammar of the message.
  const bool plural = !what.empty() && what.back() == 's';
  const std::string subject = Cp1252ToUtf8(what);
  const std::string step = Cp1252ToUtf8(redo);
  if (builtOn == 0)
    throw Utf8Error(subject + (plural ? " have" : " has") + " not been built yet: press " + step +
                    " first. Nothing was changed.");
  throw Utf8Error(subject + (plural ? " were" : " was") + " built on " + versions.BuiltOnText(builtOn) +
                  ": press " + step + " first. Nothing was changed.");
}

}  // namespace

void RequireCurrent(const TableVersions& versions, TableVersion builtOn, std::string_view what,
                    std::string_view redo) {
  // A state that was never given a table (version 0 throughout) is its own.
  if (builtOn != versions.Current()) RefuseOld(versions, builtOn, what, redo);
}

void RequireSameRows(const TableVersions& versions, TableVersion builtOn, std::string_view what,
                     std::string_view redo) {
  // Passing the last version with the same rows makes the message name the deletion or read that
  // mattered, not a sort before it.
  if (!versions.SameRows(builtOn)) RefuseOld(versions, versions.LastWithSameRows(builtOn), what, redo);
}

}  // namespace vorn

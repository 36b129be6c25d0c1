/*
 * Sorts the working table by a text key and deletes rows from it, recording how the row numbers
 * moved. A key goes from text to column numbers, the distinct texts of a column are ranked once,
 * and the physical rows are radix sorted by those ranks packed into integers. SortTable only
 * reads; ApplySortedTable installs its result and must get the same table with the same rows,
 * because the order lists physical rows. Sorting and deleting both take the current version first,
 * record a map from old to new row numbers, and carry the change through last.
 */
#include "data/TableSort.h"

#include <algorithm>
#include <numeric>

#include "core/Collation.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "data/WorkTable.h"

namespace vorn {

namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// An exact match goes first, so that fields "Name" and "NAME" can both be reached; otherwise the
// first column that matches without regard to case wins, and -1 means none.
int FindKeyField(const WorkTable& table, std::string_view name) {
  const int exact = table.FieldIndex(name);
  if (exact >= 0) return exact;
  for (int col = 0; col < table.FieldCount(); ++col)
    if (EqualIgnoringCase(table.Field(col).Name, name)) return col;
  return -1;
}

bool IsNumericField(const FieldDef& field) { return HoldsNumbers(field); }

}  // namespace

std::string SortKeyText(const std::vector<std::string>& fieldNamesInListOrder) {
  std::string key;
  for (const std::string& name : fieldNamesInListOrder) key += name + ";";
  return key;
}

// For "A; ;B;" the names start at 0, 2 and 4 and give A, nothing and B; the last search starts at
// 6, the end of the text, and stops there. Names beyond kMaxSortKeyFields columns are not looked
// up, so they cannot raise an error.
std::vector<int> SortKeyColumns(const WorkTable& table, std::string_view key) {
  std::vector<int> columns;
  size_t start = 0;
  while (start <= key.size() && static_cast<int>(columns.size()) < kMaxSortKeyFields) {
    const size_t separator = key.find(';', start);
    const std::string_view name = Trimmed(
        key.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start));
    const bool last = separator == std::string_view::npos;
    // The final ";" closes the last name and adds no field; an empty name
    // between two separators adds none either.
    if (!name.empty()) {
      const int col = FindKeyField(table, name);
      if (col < 0) {
        throw VornError("The sort key names the field \"" + std::string(name) +
                        "\", which the table does not have; the order of the rows is unchanged.");
      }
      columns.push_back(col);
    }
    if (last) break;
    start = separator + 1;
  }
  if (columns.empty()) throw VornError("Choose the key fields first");
  return columns;
}

bool HasSameField(const WorkTable& table, const FieldDef& field) {
  for (const FieldDef& own : table.Fields())
    if (own.Name == field.Name && own.Type == field.Type) return true;
  return false;
}

bool KeyFieldsKept(const WorkTable& before, const WorkTable& after, std::string_view key) {
  size_t start = 0;
  while (start <= key.size()) {
    const size_t separator = key.find(';', start);
    const std::string_view name = Trimmed(
        key.substr(start, separator == std::string_view::npos ? std::string_view::npos : separator - start));
    if (!name.empty()) {
      const int col = FindKeyField(before, name);
      if (col >= 0) {
        const int now = FindKeyField(after, name);
        // The key may have matched by ignoring case, so the two fields found are compared with
        // each other: a key "name" that found "Name" before and finds "NAME" now has lost its
        // field.
        if (now < 0 || after.Field(now).Name != before.Field(col).Name ||
            after.Field(now).Type != before.Field(col).Type)
          return false;
      }
    }
    if (separator == std::string_view::npos) break;
    start = separator + 1;
  }
  return true;
}

// Parses or collates a distinct text once, however many rows hold it. In a numeric field the texts
// "10", "9", "9.0" and "" get the ranks 2, 1, 1 and 0: equal values share a rank, and the ranks
// have no gaps, which keeps the sort keys narrow.
std::vector<uint32_t> RankColumnCodes(const WorkTable& table, int col, const TextCollator& collator) {
  const std::vector<std::string>& texts = table.Distinct(col);
  const bool numeric = IsNumericField(table.Field(col));
  struct Key {
    int kind;  // 0 empty, 1 not a number, 2 a number: empty values first
    double value;
    std::string collated;
  };
  std::vector<Key> keys(texts.size());
  for (size_t code = 0; code < texts.size(); ++code) {
    Key& k = keys[code];
    const std::string_view text = numeric ? Trimmed(texts[code]) : std::string_view(texts[code]);
    double value = 0;
    if (numeric && text.empty()) {
      k = {0, 0, {}};
    } else if (numeric && ParseReal(text, value)) {
      k = {2, value, {}};
    } else {
      k = {1, 0, collator.SortKey(text)};
    }
  }
  auto before = [&](uint32_t a, uint32_t b) {
    const Key& x = keys[a];
    const Key& y = keys[b];
    if (x.kind != y.kind) return x.kind < y.kind;
    if (x.kind == 2) return x.value < y.value;
    return x.collated < y.collated;
  };
  std::vector<uint32_t> codes(texts.size());
  std::iota(codes.begin(), codes.end(), 0u);
  std::sort(codes.begin(), codes.end(), before);
  std::vector<uint32_t> rank(texts.size(), 0);
  uint32_t current = 0;
  for (size_t k = 0; k < codes.size(); ++k) {
    if (k > 0 && before(codes[k - 1], codes[k])) ++current;
    rank[codes[k]] = current;
  }
  return rank;
}

namespace {

// One stable pass of a least-significant-digit radix sort: order (and the
// keys that go with it) by the bits [shift, shift + kDigitBits) of the keys.
// The rows split into one range per thread; each counts its digits, the
// counts give every (digit, range) its place, and each range moves its rows
// there in their order, so the pass is as stable as one thread's.
constexpr int kDigitBits = 11;

// order and keys are permuted together. nextOrder and nextKeys must be as long, but are only
// scratch space; the swaps at the end bring the result back into order and keys.
void RadixPass(std::vector<uint32_t>& order, std::vector<uint32_t>& keys, std::vector<uint32_t>& nextOrder,
               std::vector<uint32_t>& nextKeys, int shift, size_t threads) {
  const size_t n = order.size();
  constexpr size_t kDigits = size_t{1} << kDigitBits;
  // A range gets at least 65536 rows when there is more than one, so 200000 rows use 3 ranges even
  // on 8 threads.
  const size_t parts = std::max<size_t>(1, std::min(threads, n / 65536));
  std::vector<size_t> counts(parts * kDigits, 0);
  const auto bounds = [&](size_t part) { return std::pair{n * part / parts, n * (part + 1) / parts}; };
  ForEachIndex(parts, parts, [&](size_t part, size_t) {
    size_t* count = counts.data() + part * kDigits;
    const auto [from, to] = bounds(part);
    for (size_t k = from; k < to; ++k) ++count[(keys[k] >> shift) & (kDigits - 1)];
  });
  // A digit that every row shares leaves the order as it is.
  for (size_t d = 0; d < kDigits; ++d) {
    size_t total = 0;
    for (size_t part = 0; part < parts; ++part) total += counts[part * kDigits + d];
    // The first digit that occurs decides: unless it holds every row, another digit occurs too and
    // the pass is needed. No swap is due here, since order and keys are still untouched.
    if (total == n) return;
    if (total != 0) break;
  }
  // Turns counts into starting places, digit by digit and range by range within a digit. With
  // counts 2 and 1 for digit 0 and 1 and 3 for digit 1, the two ranges start at 0 and 2, then at 3
  // and 4. These runs do not overlap, so the threads can write at the same time.
  size_t at = 0;
  for (size_t d = 0; d < kDigits; ++d)
    for (size_t part = 0; part < parts; ++part) {
      const size_t c = counts[part * kDigits + d];
      counts[part * kDigits + d] = at;
      at += c;
    }
  ForEachIndex(parts, parts, [&](size_t part, size_t) {
    size_t* place = counts.data() + part * kDigits;
    const auto [from, to] = bounds(part);
    for (size_t k = from; k < to; ++k) {
      const size_t to_ = place[(keys[k] >> shift) & (kDigits - 1)]++;
      nextOrder[to_] = order[k];
      nextKeys[to_] = keys[k];
    }
  });
  order.swap(nextOrder);
  keys.swap(nextKeys);
}

// The smallest width that can hold the ranks 0 to ranks - 1: 5 ranks need 3 bits, 1 needs none.
// The shift is done in 64 bits because 32 is a possible width.
int BitsFor(uint32_t ranks) {
  int bits = 0;
  while (bits < 32 && (uint64_t{1} << bits) < ranks) ++bits;
  return bits;
}

}  // namespace

std::vector<uint32_t> SortedOrder(const WorkTable& table, const std::vector<int>& columns,
                                  const TextCollator& collator, size_t threads) {
  const auto n = static_cast<size_t>(table.RowCount());
  std::vector<uint32_t> order(n);
  // Starts from the order in force, not the physical one, so that it is the order ties fall back
  // on.
  for (size_t k = 0; k < n; ++k) order[k] = table.PhysicalRow(static_cast<int32_t>(k + 1));
  std::vector<std::vector<uint32_t>> ranks;
  std::vector<int> bits;
  for (int col : columns) {
    ranks.push_back(RankColumnCodes(table, col, collator));
    const std::vector<uint32_t>& rank = ranks.back();
    bits.push_back(BitsFor(rank.empty() ? 0 : *std::max_element(rank.begin(), rank.end()) + 1));
  }
  std::vector<uint32_t> keys(n), nextOrder(n), nextKeys(n);
  // The key fields, least significant first, packed into 32-bit keys: one
  // stable sort per pack, each by its digits, keeps the order of the packs
  // sorted before it among rows that tie.
  size_t last = columns.size();
  // With widths 10, 12, 9 and 14 the last two fields make a pack of 23 bits, as 12 more would pass
  // 32, and the first two make one of 22. A field is at most 32 bits wide, so each round takes at
  // least one.
  while (last > 0) {
    size_t first = last - 1;
    int width = bits[first];
    while (first > 0 && width + bits[first - 1] <= 32) width += bits[--first];
    if (width > 0) {
      for (size_t f = first; f < last; ++f) {
        const std::vector<uint32_t>& rank = ranks[f];
        const int shift = f == first ? 0 : bits[f];
        // Codes lie by physical row, so they are reached through order[k], the row now at place k;
        // a pack sorted earlier may have moved it.
        table.PhysicalCodes(columns[f]).Visit([&](const auto* codes) {
          ForEachIndex(threads, threads, [&](size_t part, size_t) {
            const size_t to = n * (part + 1) / threads;
            for (size_t k = n * part / threads; k < to; ++k) {
              const uint32_t high = shift == 0 ? 0 : keys[k] << shift;
              keys[k] = high | rank[codes[order[k]]];
            }
          });
        });
      }
      // Low digits go first, since a stable pass keeps the order of the passes before it among
      // equal digits; 23 bits take passes at 0, 11 and 22.
      for (int shift = 0; shift < width; shift += kDigitBits)
        RadixPass(order, keys, nextOrder, nextKeys, shift, threads);
    }
    last = first;
  }
  return order;
}

SortedTable SortTable(const AnalysisState& state, std::string_view key, const TextCollator& collator,
                      StepProgress* progress) {
  SortedTable sorted;
  if (!state.WorkDataSet) return sorted;
  const WorkTable& table = *state.WorkDataSet;
  sorted.columns = SortKeyColumns(table, key);
  SetStage(progress, "Sorting the table");
  sorted.order = SortedOrder(table, sorted.columns, collator, HardwareThreads());
  CheckStop(progress);
  return sorted;
}

std::string ApplySortedTable(AnalysisState& state, BrowserState& browser, SortedTable sorted) {
  if (!state.WorkDataSet) return {};
  WorkTable& table = *state.WorkDataSet;
  SortIndex index;
  index.Name = "F" + std::to_string(browser.NextIndexNumber);
  for (int col : sorted.columns) index.Fields.push_back(table.Field(col).Name);
  // The new number of every row, from the physical rows of the old order and
  // of the new one, so that what was built on the old numbers can follow.
  const int32_t n = table.RowCount();
  std::vector<int32_t> newRowOfPhysical(static_cast<size_t>(n), 0);
  for (int32_t k = 0; k < n && static_cast<size_t>(k) < sorted.order.size(); ++k)
    newRowOfPhysical[sorted.order[static_cast<size_t>(k)]] = k + 1;
  // PhysicalRow still answers from the old order here, so this must come before SetOrder. With old
  // rows 1, 2, 3 on physical rows 0, 1, 2 and a new order 2, 0, 1, they become rows 2, 3, 1.
  std::vector<int32_t> newRowOf(static_cast<size_t>(n), 0);
  for (int32_t row = 1; row <= n; ++row)
    newRowOf[static_cast<size_t>(row - 1)] = newRowOfPhysical[table.PhysicalRow(row)];
  // Throws unless the list is a permutation of the rows; at this point neither the versions nor
  // the browser has changed.
  table.SetOrder(std::move(sorted.order));
  std::string key;
  for (const std::string& field : index.Fields) key += field + ";";
  const TableVersion before = state.Versions.Current();
  state.Versions.Reordered(std::move(key), std::move(newRowOf));
  CarryThroughRowChange(state, before);
  // The number is used up only once the order is in force, so a refused order leaves no gap in the
  // names.
  ++browser.NextIndexNumber;
  browser.Indexes.push_back(std::move(index));
  return browser.Indexes.back().Name;
}

std::string SortWorkDataSet(AnalysisState& state, BrowserState& browser, std::string_view key,
                            const TextCollator& collator) {
  return ApplySortedTable(state, browser, SortTable(state, key, collator));
}

int32_t DeleteWorkRows(AnalysisState& state, const VectI& rows) {
  if (!state.WorkDataSet) return 0;
  const std::vector<int32_t> members = MembersOf(rows);
  const int32_t before = state.WorkDataSet->RowCount();
  const int32_t deleted = state.WorkDataSet->DeleteRows(members);
  state.NumObs = state.WorkDataSet->RowCount();
  if (deleted == 0) return 0;
  // Rows keep their order: a row's new number is its old one less the
  // deleted rows before it.
  std::vector<int32_t> newRowOf(static_cast<size_t>(before), 1);
  // DeleteRows has refused numbers outside the table, so the index is in range, and a repeated row
  // is only marked twice. Deleting 2 and 4 of 5 rows gives the marks 1, 0, 1, 0, 1, which the
  // count below turns into 1, 0, 2, 0, 3.
  for (int32_t row : members) newRowOf[static_cast<size_t>(row - 1)] = 0;
  int32_t next = 0;
  for (int32_t& row : newRowOf) row = row == 0 ? 0 : ++next;
  const TableVersion version = state.Versions.Current();
  state.Versions.Deleted(deleted, std::move(newRowOf));
  CarryThroughRowChange(state, version);
  return deleted;
}

}  // namespace vorn

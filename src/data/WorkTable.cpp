/*
 * Stores a table as dictionary-coded columns: a column keeps its distinct texts and, per physical
 * row, a code of 8, 16 or 32 bits that indexes them. Row numbers from 1 pass through an optional
 * order to physical rows, so sorting moves no codes. Codes and order sit behind shared pointers
 * and are copied or replaced when a change would touch a shared one, which lets frozen columns
 * outlive edits. Loading gets codes from Encode, appends them by row, or by column with
 * CommitColumnRows after, and ends with FinishLoading, which drops the hash index; Encode rebuilds
 * it when needed.
 */
#include "data/WorkTable.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/GridText.h"
#include "data/DBaseHooks.h"

namespace vorn {

namespace {

// A quick hash for the short texts of dBase cells: eight bytes at a time,
// multiply-and-fold mixing. Quality is ample for an open-addressing table of
// a few thousand entries, and it costs a handful of cycles per cell.
inline uint64_t Mix(uint64_t a, uint64_t b) {
  // Folding the high half of the product in lets high input bits reach the low bits, which pick
  // the slot in the index.
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t HashText(std::string_view text) {
  constexpr uint64_t k0 = 0xa0761d6478bd642fULL;
  constexpr uint64_t k1 = 0xe7037ed1a0b428dbULL;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  uint64_t h = k0 ^ n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = Mix(h ^ w, k1);
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = Mix(h ^ w ^ (static_cast<uint64_t>(n) << 59), k1);
  }
  return Mix(h, k0);
}

// Must be a power of two: slots are found with the mask size - 1, and growth only doubles.
constexpr size_t kFirstSlots = 64;

}  // namespace

// columns_ is sized from fields_, not from the parameter, which has been moved from by then;
// fields_ must therefore be initialised first.
WorkTable::WorkTable(std::vector<FieldDef> fields) : fields_(std::move(fields)), columns_(fields_.size()) {}

int WorkTable::FieldIndex(std::string_view name) const {
  for (size_t k = 0; k < fields_.size(); ++k) {
    if (fields_[k].Name == name) return static_cast<int>(k);
  }
  return -1;
}

void WorkTable::CheckRow(int col, int32_t row) const {
  CheckColumn(col);
  if (row < 1 || row > rowCount_) {
    throw VornError("row " + std::to_string(row) + " is outside the table's rows 1.." +
                    std::to_string(rowCount_));
  }
}

// Goes from row number to physical row to code to text. The reference points into the column's
// texts, so it holds only until they change.
const std::string& WorkTable::Value(int col, int32_t row) const {
  CheckRow(col, row);
  const Column& column = columns_[static_cast<size_t>(col)];
  return column.texts[CodeAt(column, PhysicalRow(row))];
}

// A plain view of the codes in their stored width: it owns nothing, and appending or widening can
// leave it dangling. FreezeCodes is the way to hold on to them.
CodeColumn WorkTable::PhysicalCodes(int col) const {
  return std::visit(
      [](const auto& codes) {
        using Code = typename std::decay_t<decltype(codes)>::value_type;
        return CodeColumn(codes.data(), codes.size(), static_cast<int>(sizeof(Code)));
      },
      *columns_.at(static_cast<size_t>(col)).codes);
}

// PhysicalCodes comes first because it checks col. The copied pointer raises the use count, so the
// next write through Writable goes to a fresh copy and these codes stay as they are.
FrozenCodes WorkTable::FreezeCodes(int col) const {
  const CodeColumn view = PhysicalCodes(col);
  return FrozenCodes{columns_[static_cast<size_t>(col)].codes, view.Data(), view.size(), view.Bytes()};
}

// Codes are to be changed only through this reference: it copies them first when a frozen column
// shares them, and otherwise hands out the column's own.
WorkTable::Codes& WorkTable::Writable(Column& column) {
  if (column.codes.use_count() > 1) column.codes = std::make_shared<Codes>(*column.codes);
  return *column.codes;
}

std::vector<uint32_t>& WorkTable::WritableOrder() {
  // order_ must not be null here; both callers test it first.
  if (order_.use_count() > 1) order_ = std::make_shared<std::vector<uint32_t>>(*order_);
  return *order_;
}

void WorkTable::WidenFor(Column& column) {
  const size_t distinct = column.texts.size();
  const auto widen = [&column](auto wider) {
    using Wider = decltype(wider);
    // A new vector: what froze the narrower codes keeps them.
    column.codes = std::make_shared<Codes>(std::visit(
        [](const auto& codes) {
          std::vector<Wider> moved;
          // Takes over the capacity too, so that ReserveRows still counts after widening.
          moved.reserve(std::max(codes.capacity(), codes.size()));
          moved.assign(codes.begin(), codes.end());
          return Codes(std::move(moved));
        },
        *column.codes));
  };
  // Codes run from 0 to distinct - 1.
  if (column.codes->index() == 0 && distinct > size_t{1} << 8) widen(uint16_t{});
  if (column.codes->index() == 1 && distinct > size_t{1} << 16) widen(uint32_t{});
}

void WorkTable::SetOrder(std::vector<uint32_t> physicalRows) {
  if (physicalRows.size() != static_cast<size_t>(rowCount_)) {
    throw VornError("a new row order must list " + std::to_string(rowCount_) + " rows, not " +
                    std::to_string(physicalRows.size()));
  }
  // As many entries as rows, each in range and none repeated, can only be a permutation. All of it
  // is checked before order_ is replaced, so a refused list changes nothing.
  std::vector<bool> seen(physicalRows.size(), false);
  for (uint32_t physical : physicalRows) {
    if (physical >= physicalRows.size() || seen[physical]) {
      throw VornError("a new row order is not a permutation of the rows: row " + std::to_string(physical) +
                      " is out of range or repeated");
    }
    seen[physical] = true;
  }
  order_ = std::make_shared<std::vector<uint32_t>>(std::move(physicalRows));
}

// Checks the whole list before touching a column, so a bad row number changes nothing; a row
// listed twice counts once.
int32_t WorkTable::DeleteRows(const std::vector<int32_t>& rowNumbers) {
  std::vector<bool> gone(static_cast<size_t>(rowCount_), false);
  int32_t count = 0;
  for (int32_t row : rowNumbers) {
    if (row < 1 || row > rowCount_) {
      throw VornError("row " + std::to_string(row) + " cannot be deleted: the table has " +
                      std::to_string(rowCount_) + " rows");
    }
    const uint32_t physical = PhysicalRow(row);
    if (!gone[physical]) {
      gone[physical] = true;
      ++count;
    }
  }
  if (count == 0) return 0;

  std::vector<uint32_t> moved(gone.size());
  uint32_t next = 0;
  // The new place of each kept physical row. With row 1 of the rows 0 to 3 gone, rows 0, 2 and 3
  // move to 0, 1 and 2, and an order 3, 1, 0, 2 becomes 2, 0, 1.
  for (size_t p = 0; p < gone.size(); ++p) moved[p] = gone[p] ? UINT32_MAX : next++;
  for (Column& column : columns_) {
    std::visit(
        [&](auto& codes) {
          size_t kept = 0;
          for (size_t p = 0; p < codes.size(); ++p)
            if (!gone[p]) codes[kept++] = codes[p];
          codes.resize(kept);
        },
        Writable(column));
  }
  if (order_) {
    auto order = std::make_shared<std::vector<uint32_t>>();
    order->reserve(order_->size() - static_cast<size_t>(count));
    for (uint32_t physical : *order_)
      if (!gone[physical]) order->push_back(moved[physical]);
    order_ = std::move(order);
  }
  rowCount_ -= count;
  return count;
}

bool HoldsNumbers(const FieldDef& field) {
  // A negative width becomes 0, as the cast alone would turn it into a huge one.
  switch (dbase::ReadKindOf(field.Type, field.Width < 0 ? 0 : static_cast<size_t>(field.Width))) {
    case dbase::CellKind::Numeric:
    case dbase::CellKind::Integer:
    case dbase::CellKind::Double:
    case dbase::CellKind::Currency:
      return true;
    default:
      return false;
  }
}

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The binary number fields hold values, not texts: an edit is stored as the
// dBase reader shows the value it would hold, so that an edited "+042" and a
// loaded "42" stay one value.
std::string BinaryNumberEdit(const FieldDef& field, dbase::CellKind kind, std::string_view text) {
  // text is not empty: CheckedEdit has returned before that, and front() below needs it.
  const std::string quoted = "'" + std::string(text) + "'";
  double ignored = 0;
  if (!ParseReal(text, ignored)) throw VornError(quoted + " is not a number for field " + field.Name);
  const bool negative = text.front() == '-';
  std::string_view digits = text.substr(text.front() == '-' || text.front() == '+' ? 1 : 0);
  char buffer[48];
  if (kind == dbase::CellKind::Double) {
    // to_chars writes the shortest text that reads back as the same double, so 42.0 gives "42".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, ignored);
    return std::string(buffer, end);
  }
  // Integer and currency: exact decimal arithmetic, no rounding through a
  // double. Currency is a 64-bit count of ten-thousandths.
  const int scale = kind == dbase::CellKind::Currency ? 4 : 0;
  // The digits are read one by one below, so an exponent as in "1e3" is refused here.
  if (digits.find_first_of("eE") != std::string_view::npos) {
    throw VornError(quoted + " is not a plain decimal number for field " + field.Name);
  }
  const size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // Trailing zeros are gone by now: "5.0" passes as a whole number and "1.50000" as a currency
  // value.
  if (fraction.size() > static_cast<size_t>(scale)) {
    throw VornError(
        quoted + (scale == 0 ? " is not a whole number for field " : " has more than 4 decimals for field ") +
        field.Name);
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  const uint64_t limit = kind == dbase::CellKind::Currency ? uint64_t{1} << 63 : uint64_t{1} << 31;
  uint64_t magnitude = 0;
  bool tooLarge = false;
  // Reads the whole digits and then exactly scale decimals, filled up with zeros: "12.5" as
  // currency is read as 125000.
  for (size_t k = 0; !tooLarge && k < whole.size() + static_cast<size_t>(scale); ++k) {
    // Wraps while k is still in the whole part, where it is not used.
    const size_t inFraction = k - whole.size();
    const char c = k < whole.size() ? whole[k] : (inFraction < fraction.size() ? fraction[inFraction] : '0');
    const auto digit = static_cast<uint64_t>(c - '0');
    // Checked before it is added, so that magnitude never wraps.
    tooLarge = magnitude > (limit - digit) / 10;
    if (!tooLarge) magnitude = magnitude * 10 + digit;
  }
  // The limit itself is allowed with a minus only: -2147483648 fits an integer field, 2147483648
  // does not.
  if (tooLarge || (!negative && magnitude == limit)) {
    throw VornError(quoted + " is out of the range of field " + field.Name);
  }
  // "-0" loses its sign, so that zero has one text.
  const char* sign = negative && magnitude != 0 ? "-" : "";
  const int length = scale == 0 ? std::snprintf(buffer, sizeof buffer, "%s%llu", sign,
                                                static_cast<unsigned long long>(magnitude))
                                : std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", sign,
                                                static_cast<unsigned long long>(magnitude / 10000),
                                                static_cast<unsigned long long>(magnitude % 10000));
  return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

// Gives the text as it will be stored, or throws; nothing in the table changes. col is not checked
// here, which SetValue has done before. A field without a positive width takes the text as it is.
std::string WorkTable::CheckedEdit(int col, std::string_view text) const {
  const FieldDef& field = fields_[static_cast<size_t>(col)];
  if (field.Width <= 0) return std::string(text);
  const auto width = static_cast<size_t>(field.Width);
  const std::string atMost = " (at most " + std::to_string(field.Width) + " characters)";
  if (field.Type == 'C') {
    if (text.size() > width) {
      throw VornError("'" + std::string(text) + "' is too long for field " + field.Name + atMost);
    }
    return std::string(text);
  }
  if (field.Type == 'N' || field.Type == 'F') {
    // Stored trimmed, as the loader stores numeric cells, so that an edited
    // " 30" and a loaded "30" stay one value.
    text = Trimmed(text);
    if (text.empty()) return {};
    double ignored = 0;
    if (!ParseReal(text, ignored)) {
      throw VornError("'" + std::string(text) + "' is not a number for field " + field.Name);
    }
    if (text.size() > width) {
      throw VornError("'" + std::string(text) + "' is too long for field " + field.Name + atMost);
    }
    return std::string(text);
  }
  const dbase::CellKind kind = dbase::ReadKindOf(field.Type, width);
  // No width check for these kinds: the text may be longer than the field's Width, and
  // BinaryNumberEdit judges the value.
  if (kind == dbase::CellKind::Integer || kind == dbase::CellKind::Double ||
      kind == dbase::CellKind::Currency) {
    text = Trimmed(text);
    if (text.empty()) return {};
    return BinaryNumberEdit(field, kind, text);
  }
  return std::string(text);
}

// Stores the edit in its checked form. The codes of other rows may change as well: when no row
// holds the old text any more, its code disappears and the higher ones move down.
void WorkTable::SetValue(int col, int32_t row, std::string_view text) {
  CheckRow(col, row);
  const std::string checked = CheckedEdit(col, text);
  text = checked;
  Column& column = columns_[static_cast<size_t>(col)];
  const uint32_t physical = PhysicalRow(row);
  const uint32_t oldCode = CodeAt(column, physical);
  // Returns before Writable, so an edit that changes nothing neither copies shared codes nor
  // counts as a change.
  if (column.texts[oldCode] == text) return;
  ++valueChanges_;
  // Encode may widen the codes, so they are reached only after it.
  const uint32_t newCode = Encode(col, text);
  const bool stillHeld = std::visit(
      [&](auto& codes) {
        using Code = typename std::decay_t<decltype(codes)>::value_type;
        codes[physical] = static_cast<Code>(newCode);
        // A text that no row holds any more leaves the dictionary, so that the
        // distinct texts of a column are exactly the values it holds. Edits
        // are rare and interactive; one pass over the column is cheap enough.
        for (Code code : codes) {
          if (code == oldCode) return true;
        }
        // Keeps codes and texts in step for the erase below: with texts A, B, C and the last B
        // changed to C, code 2 becomes 1 and the texts become A, C.
        for (Code& code : codes) {
          if (code > oldCode) --code;
        }
        return false;
      },
      Writable(column));
  if (stillHeld) return;
  column.texts.erase(column.texts.begin() + oldCode);
  // The index still speaks of the old codes; emptied, it is rebuilt by the next Encode.
  column.hashes.clear();
  column.hashSlots.clear();
}

// Doubles the slots and files every code again from its stored hash, without reading the texts. A
// slot holds code + 1, as 0 marks a free one.
void WorkTable::GrowIndex(Column& column) {
  const size_t size = column.hashSlots.empty() ? kFirstSlots : column.hashSlots.size() * 2;
  std::vector<uint32_t> hashSlots(size, 0);
  const size_t mask = size - 1;
  for (size_t code = 0; code < column.hashes.size(); ++code) {
    size_t i = column.hashes[code] & mask;
    while (hashSlots[i] != 0) i = (i + 1) & mask;
    hashSlots[i] = static_cast<uint32_t>(code + 1);
  }
  column.hashSlots = std::move(hashSlots);
}

void WorkTable::RebuildIndex(Column& column) {
  column.hashes.clear();
  column.hashes.reserve(column.texts.size());
  for (const std::string& text : column.texts) column.hashes.push_back(HashText(text));
  column.hashSlots.clear();
  // At least two slots per text, so a probe always meets a free one: 100 texts get 256 slots.
  size_t size = kFirstSlots;
  while (size < column.texts.size() * 2) size *= 2;
  column.hashSlots.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t code = 0; code < column.hashes.size(); ++code) {
    size_t i = column.hashes[code] & mask;
    while (column.hashSlots[i] != 0) i = (i + 1) & mask;
    column.hashSlots[i] = static_cast<uint32_t>(code + 1);
  }
}

// Returns the code of a text, adding the text when it is new. It appends no row: the caller must
// store the code. col is not checked.
uint32_t WorkTable::Encode(int col, std::string_view text) {
  Column& column = columns_[static_cast<size_t>(col)];
  // SetValue, ReplaceTexts and FinishLoading can leave a column without an index.
  if (column.hashSlots.empty() || column.hashes.size() != column.texts.size()) RebuildIndex(column);
  const uint64_t hash = HashText(text);
  const size_t mask = column.hashSlots.size() - 1;
  size_t i = hash & mask;
  for (;;) {
    const uint32_t slot = column.hashSlots[i];
    if (slot == 0) break;
    const uint32_t code = slot - 1;
    if (column.hashes[code] == hash && column.texts[code] == text) return code;
    i = (i + 1) & mask;
  }
  if (column.texts.size() >= UINT32_MAX - 1) {
    throw VornError("field " + fields_[static_cast<size_t>(col)].Name + " has too many distinct values");
  }
  const auto code = static_cast<uint32_t>(column.texts.size());
  column.texts.emplace_back(text);
  column.hashes.push_back(hash);
  // i is the free slot where the search ended, so it has to be filled before GrowIndex moves the
  // slots.
  column.hashSlots[i] = code + 1;
  WidenFor(column);
  // Keep the load factor at or below one half.
  if (column.texts.size() * 2 > column.hashSlots.size()) GrowIndex(column);
  return code;
}

void WorkTable::AppendCodes(const uint32_t* codes) {
  // Tested before any column grows, so that the columns stay equally long.
  if (rowCount_ == INT32_MAX) throw VornError("the table cannot hold more rows");
  for (size_t k = 0; k < columns_.size(); ++k) {
    std::visit(
        [code = codes[k]](auto& target) {
          using Code = typename std::decay_t<decltype(target)>::value_type;
          target.push_back(static_cast<Code>(code));
        },
        Writable(columns_[k]));
  }
  if (order_) WritableOrder().push_back(static_cast<uint32_t>(rowCount_));
  ++rowCount_;
}

void WorkTable::AppendRow(const std::vector<std::string>& values) {
  if (values.size() != columns_.size()) {
    throw VornError("a row of " + std::to_string(values.size()) + " values cannot go into a table of " +
                    std::to_string(columns_.size()) + " fields");
  }
  std::vector<uint32_t> codes(values.size());
  // All texts are encoded before the first code is appended, so an error in Encode leaves no row
  // half added.
  for (size_t k = 0; k < values.size(); ++k) codes[k] = Encode(static_cast<int>(k), values[k]);
  AppendCodes(codes.data());
}

void WorkTable::ReserveRows(size_t rows) {
  for (Column& column : columns_) std::visit([rows](auto& codes) { codes.reserve(rows); }, Writable(column));
}

void WorkTable::CheckColumn(int col) const {
  if (col < 0 || col >= FieldCount()) {
    throw VornError("column " + std::to_string(col) + " is outside the table's " +
                    std::to_string(FieldCount()) + " fields");
  }
}

void WorkTable::SetFieldDef(int col, FieldDef def) {
  CheckColumn(col);
  fields_[static_cast<size_t>(col)] = std::move(def);
}

// The codes are left alone, so texts[k] must be the new form of the text with code k.
void WorkTable::ReplaceTexts(int col, std::vector<std::string> texts) {
  CheckColumn(col);
  Column& column = columns_[static_cast<size_t>(col)];
  if (texts.size() != column.texts.size()) {
    throw VornError("field " + fields_[static_cast<size_t>(col)].Name + ": " + std::to_string(texts.size()) +
                    " texts cannot replace its " + std::to_string(column.texts.size()));
  }
  // Two equal texts would make two codes of one value.
  std::vector<std::string_view> sorted(texts.begin(), texts.end());
  // Sorts views, because the position of a text is its code and must not move.
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    throw VornError("field " + fields_[static_cast<size_t>(col)].Name +
                    ": the texts replacing its values repeat " + "\"" +
                    std::string(*std::adjacent_find(sorted.begin(), sorted.end())) + "\"");
  }
  column.texts = std::move(texts);
  std::vector<uint64_t>().swap(column.hashes);
  std::vector<uint32_t>().swap(column.hashSlots);
}

void WorkTable::FinishLoading() {
  for (Column& column : columns_) {
    std::vector<uint64_t>().swap(column.hashes);
    std::vector<uint32_t>().swap(column.hashSlots);
    std::visit([](auto& codes) { codes.shrink_to_fit(); }, Writable(column));
  }
}

// Adds to one column only and leaves rowCount_ as it is; once every column has got its codes,
// CommitColumnRows makes them rows.
void WorkTable::AppendColumnCodes(int col, const uint32_t* codes, size_t count) {
  // Every code comes from Encode, which has already widened the column to
  // hold it, so the narrowing below loses nothing.
  std::visit(
      [&](auto& target) {
        using Code = typename std::decay_t<decltype(target)>::value_type;
        const size_t start = target.size();
        target.resize(start + count);
        for (size_t k = 0; k < count; ++k) target[start + k] = static_cast<Code>(codes[k]);
      },
      Writable(columns_[static_cast<size_t>(col)]));
}

// map gives this column's code for each code of source: with a map of 2, 0 the codes 0, 1, 1
// arrive as 2, 0, 0. It needs an entry for every code in source, and source must not view this
// same column, whose codes the resize may move.
void WorkTable::AppendMappedCodes(int col, const CodeColumn& source, const std::vector<uint32_t>& map) {
  // As in AppendColumnCodes, the mapped codes come from Encode: the column
  // is already wide enough for them.
  std::visit(
      [&](auto& target) {
        using Code = typename std::decay_t<decltype(target)>::value_type;
        const size_t start = target.size();
        target.resize(start + source.size());
        source.Visit([&](const auto* codes) {
          for (size_t k = 0; k < source.size(); ++k) target[start + k] = static_cast<Code>(map[codes[k]]);
        });
      },
      Writable(columns_[static_cast<size_t>(col)]));
}

void WorkTable::CommitColumnRows() {
  const auto lengthOf = [](const Column& column) {
    return std::visit([](const auto& codes) { return codes.size(); }, *column.codes);
  };
  const size_t rows = columns_.empty() ? static_cast<size_t>(rowCount_) : lengthOf(columns_[0]);
  for (const Column& column : columns_) {
    if (lengthOf(column) != rows) throw VornError("the columns of a table being loaded differ in length");
  }
  if (rows > static_cast<size_t>(INT32_MAX)) throw VornError("the table cannot hold more rows");
  // In a table with an order of its own, the new rows go to the end in the order they were loaded.
  for (size_t physical = static_cast<size_t>(rowCount_); order_ && physical < rows; ++physical) {
    WritableOrder().push_back(static_cast<uint32_t>(physical));
  }
  rowCount_ = static_cast<int32_t>(rows);
}

void FieldNamesToList(const WorkTable& table, std::vector<std::string>& list) {
  list.clear();
  for (const FieldDef& field : table.Fields()) list.push_back(field.Name);
}

namespace {

// Serves grid cells from the table on demand, so no text is copied into the grid beforehand, and
// its shared pointer keeps the table alive meanwhile. Column 0 is the row number; the rows passed
// in count from 0, the table's from 1.
class TableRows : public GridRows {
 public:
  explicit TableRows(std::shared_ptr<const WorkTable> table) : table_(std::move(table)) {}
  std::string Cell(int col, int row) const override {
    if (col == 0) return std::to_string(row + 1);
    return table_->Value(col - 1, row + 1);
  }

 private:
  std::shared_ptr<const WorkTable> table_;
};

}  // namespace

// The heading row and the row number column add one each way, so a null table still gives a grid
// of one cell, "Row".
StringGrid TableAsGrid(std::shared_ptr<const WorkTable> table) {
  const int fields = table ? table->FieldCount() : 0;
  const int32_t rows = table ? table->RowCount() : 0;
  StringGrid grid(fields + 1, rows + 1, 1, 1);
  grid.SetCell(0, 0, "Row");
  for (int col = 0; col < fields; ++col) grid.SetCell(col + 1, 0, table->Field(col).Name);
  if (rows > 0) grid.SetRows(1, rows, std::make_shared<TableRows>(std::move(table)));
  return grid;
}

std::string RowsAsTabText(const WorkTable& table, const VectI& rows, size_t maxCharacters) {
  std::string text;
  auto line = [&](auto cell) {
    for (int col = 0; col < table.FieldCount(); ++col) {
      if (col > 0) text += '\t';
      AppendClipboardCell(text, cell(col));
    }
    text += '\n';
    // Tested after every line, so the text passes the limit by one line at most before it is
    // refused.
    if (text.size() > maxCharacters) throw VornError(kSelectionTooLarge);
  };
  line([&](int col) -> const std::string& { return table.Field(col).Name; });
  const int32_t n = CountOf(rows);
  for (int32_t i = 1; i <= n; ++i)
    line([&](int col) -> const std::string& { return table.Value(col, rows[i]); });
  return text;
}

// --- fields named by the user --------------------------------------------------

bool ParseFieldRef(const std::string& text, FieldRef& ref) {
  // Reset first, so a refused text leaves no old reference behind. "#12" means column 11; "#",
  // "#0" and "#1x" are refused.
  ref = FieldRef{};
  if (text.empty() || text[0] != '#') {
    ref.name = text;
    return true;
  }
  const std::string digits = text.substr(1);
  // Nine digits at most keep stoi within the range of int.
  const bool number = !digits.empty() && digits.size() <= 9 &&
                      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!number || std::stoi(digits) < 1) return false;
  ref.column = std::stoi(digits) - 1;
  return true;
}

std::string FieldRefText(const FieldRef& ref) {
  return ref.column >= 0 ? "#" + std::to_string(ref.column + 1) : ref.name;
}

// A column number wins over a name. Names must match exactly here, and a number beyond the last
// field gives -1 like an unknown name.
int ColumnOf(const WorkTable& table, const FieldRef& ref) {
  if (ref.column >= 0) return ref.column < table.FieldCount() ? ref.column : -1;
  return table.FieldIndex(ref.name);
}

}  // namespace vorn

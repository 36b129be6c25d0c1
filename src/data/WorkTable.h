// WorkTable: the in-memory working table that every analysis step reads.
//
// Field definitions (name, dBase type letter, width, decimals) and, per
// column, the values dictionary-encoded: a vector of codes into that column's
// list of distinct texts (cp1252 bytes). The codes of a column are held in the
// narrowest unsigned type that numbers its distinct texts (8, 16 or 32 bits)
// and widened when the column gains values, so that a column of a few short
// values costs less than the file it came from. The value of field f in row r
// is an O(1) look-up, and atoms and edges work on the integer codes.
//
// Row numbers are 1-based positions in the current order, which is a
// permutation of the rows as they were loaded (file order at first). Edits
// from the data grid change this table only, never the file it came from.
//
// Cost: 1 byte per cell (2 past 256 distinct values in its column, 4 past
// 65,536) plus each column's distinct texts once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/ClasFund.h"
#include "core/CodeWidth.h"
#include "core/StringGrid.h"

namespace vorn {

struct FieldDef {
  std::string Name;
  char Type = 'C';  // dBase type letter: C, N, F, D, L, M, ...
  int Width = 0;
  int Decimals = 0;
};

// Whether the values of this field are numbers: N and F, and the binary
// types the dBase reader decodes to a number (FoxPro integer, autoincrement,
// double and currency). Such fields sort by value and count as numeric.
bool HoldsNumbers(const FieldDef& field);

// A read-only view of one column's codes in load order (index = physical
// row). Valid until the table changes. Hot loops go through Visit, which hands
// them a pointer of the column's own code type, so that they are compiled once
// per width and read the codes without a branch per cell.
class CodeColumn {
 public:
  CodeColumn(const void* data, size_t size, int bytes) : data_(data), size_(size), bytes_(bytes) {}

  size_t size() const { return size_; }
  int Bytes() const { return bytes_; }  // 1, 2 or 4
  const void* Data() const { return data_; }
  uint32_t operator[](size_t physical) const {
    switch (bytes_) {
      case 1:
        return static_cast<const uint8_t*>(data_)[physical];
      case 2:
        return static_cast<const uint16_t*>(data_)[physical];
      default:
        return static_cast<const uint32_t*>(data_)[physical];
    }
  }
  // Calls f(const uintN_t* codes) with N the column's code width.
  template <class F>
  decltype(auto) Visit(F&& f) const {
    return VisitCodes(data_, bytes_, std::forward<F>(f));
  }

 private:
  const void* data_;
  size_t size_;
  int bytes_;
};

// Where a table came from: the reader that read it ("dbase", "delimited",
// "spss", "stata", "sas") and the code page its texts were converted from
// ("cp1252" when they were taken as they stand).
struct TableOrigin {
  std::string reader = "dbase";
  std::string codepage = "cp1252";
};

class WorkTable {
 public:
  explicit WorkTable(std::vector<FieldDef> fields);

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  int32_t RowCount() const { return rowCount_; }
  const std::vector<FieldDef>& Fields() const { return fields_; }
  const FieldDef& Field(int col) const { return fields_.at(static_cast<size_t>(col)); }
  // 0-based column of the field with exactly this name; -1 when there is none.
  int FieldIndex(std::string_view name) const;
  bool IsCharacterField(int col) const { return Field(col).Type == 'C'; }

  // The value of column col in row number row (1..RowCount()), as text.
  const std::string& Value(int col, int32_t row) const;
  uint32_t Code(int col, int32_t row) const { return CodeAt(columns_[col], PhysicalRow(row)); }
  // The distinct texts of a column, indexed by code.
  const std::vector<std::string>& Distinct(int col) const { return columns_.at(col).texts; }
  // The codes of a column in load order (index = physical row).
  CodeColumn PhysicalCodes(int col) const;
  // The same codes, kept as they are now for as long as the result is held:
  // a later edit, deletion or load of this column writes to a copy.
  FrozenCodes FreezeCodes(int col) const;
  // The current order kept as it is now (null: load order), for the same use.
  std::shared_ptr<const std::vector<uint32_t>> FreezeOrder() const { return order_; }

  // The current order: physical row of row number row.
  uint32_t PhysicalRow(int32_t row) const {
    return !order_ ? static_cast<uint32_t>(row - 1) : (*order_)[static_cast<size_t>(row - 1)];
  }
  bool InLoadOrder() const { return !order_; }
  // Makes a new order current: physicalRows[k] is the physical row that
  // becomes row number k + 1. It must be a permutation of 0..RowCount()-1.
  void SetOrder(std::vector<uint32_t> physicalRows);
  // Removes the rows with these row numbers (any order, repeats allowed);
  // the rows after them move up and the current order of the rest is kept.
  // A row number outside 1..RowCount() is refused with VornError before
  // anything changes. The distinct texts stay, so a code may then stand for
  // a text that no row holds any more. Returns how many rows went.
  int32_t DeleteRows(const std::vector<int32_t>& rowNumbers);

  // An edit from the data grid: sets one value of the working table. A text
  // that does not fit the field is refused with VornError and nothing
  // changes: in a character field, more bytes than its Width; in a numeric
  // field (N, F), once trimmed of blanks at both ends (which is how it is
  // stored), a text that is not a decimal number (ParseReal) or is longer than
  // its Width. In a binary number field (FoxPro integer, double, currency:
  // the types HoldsNumbers counts), a text that is not a number the field
  // can hold, which is then stored as the reader shows that value ("+042"
  // becomes "42", "1.5" in a currency field "1.5000"). The empty text always
  // fits. Fields of Width 0 (tables built in code) and fields of other types
  // take any text.
  void SetValue(int col, int32_t row, std::string_view text);
  // How many times values were changed in place (edits, new texts): 0 for
  // a table as it was read. What was built from its values before a change
  // no longer matches its codes, though its rows are the same.
  uint64_t ValueChanges() const { return valueChanges_; }

  const TableOrigin& Origin() const { return origin_; }
  void SetOrigin(TableOrigin origin) { origin_ = std::move(origin); }

  // --- building (used by the loaders) ---
  // Sets what a loader found out about a field once its values were read
  // (a delimited text's field types and widths).
  void SetFieldDef(int col, FieldDef def);
  // Replaces the distinct texts of a column, code by code, as a conversion
  // from another code page gives them. texts must hold as many texts as the
  // column has, all different (VornError otherwise, nothing changed).
  void ReplaceTexts(int col, std::vector<std::string> texts);
  // The code of a text in a column, adding the text when it is new.
  uint32_t Encode(int col, std::string_view text);
  // Appends one row of codes (one per column, from Encode).
  void AppendCodes(const uint32_t* codes);
  // Appends one row of texts, one per column.
  void AppendRow(const std::vector<std::string>& values);
  void ReserveRows(size_t rows);
  // Drops the look-up indexes used while building; Encode rebuilds them on demand.
  void FinishLoading();
  // Column-wise building, for loaders that encode a block of rows one column
  // at a time: appends codes to one column only; CommitColumnRows then checks
  // that every column holds the same number of codes and makes that the row
  // count.
  void AppendColumnCodes(int col, const uint32_t* codes, size_t count);
  // The same for codes a loader numbered on its own (per block, per raw
  // value): appends map[source[k]] for every code of source, map giving the
  // table's code (from Encode) of each of the loader's.
  void AppendMappedCodes(int col, const CodeColumn& source, const std::vector<uint32_t>& map);
  void CommitColumnRows();

 private:
  // Open-addressing index over a column's texts. It stores codes, never
  // pointers or views into the texts, so growing the text list cannot leave
  // it dangling.
  using Codes = std::variant<std::vector<uint8_t>, std::vector<uint16_t>, std::vector<uint32_t>>;
  // The codes are shared with what froze them (the supports of atoms not
  // built yet): every change goes through Writable, which copies them first
  // when anything else holds them.
  struct Column {
    std::shared_ptr<Codes> codes = std::make_shared<Codes>();
    std::vector<std::string> texts;
    std::vector<uint64_t> hashes;     // hash of texts[k]; empty with the index
    std::vector<uint32_t> hashSlots;  // code + 1, 0 = free; size a power of two
  };
  static uint32_t CodeAt(const Column& column, size_t physical) {
    const Codes& codes = *column.codes;
    switch (codes.index()) {
      case 0:
        return std::get<0>(codes)[physical];
      case 1:
        return std::get<1>(codes)[physical];
      default:
        return std::get<2>(codes)[physical];
    }
  }
  static Codes& Writable(Column& column);
  std::vector<uint32_t>& WritableOrder();
  // Moves the column's codes to a wider type when its texts outgrow the
  // current one.
  static void WidenFor(Column& column);
  void RebuildIndex(Column& column);
  static void GrowIndex(Column& column);
  void CheckColumn(int col) const;
  void CheckRow(int col, int32_t row) const;
  // The text an edit of column col stores; throws when it does not fit.
  std::string CheckedEdit(int col, std::string_view text) const;

  std::vector<FieldDef> fields_;
  std::vector<Column> columns_;
  int32_t rowCount_ = 0;
  uint64_t valueChanges_ = 0;
  std::shared_ptr<std::vector<uint32_t>> order_;  // null: load order; shared with what froze it
  TableOrigin origin_;
};

// Empties the list, then appends the name of every field in column order.
void FieldNamesToList(const WorkTable& table, std::vector<std::string>& list);

// The table as a grid, for copying and saving it whole: row 0 holds "Row"
// and the field names, column 0 the row numbers; the rows render on demand.
StringGrid TableAsGrid(std::shared_ptr<const WorkTable> table);

// Rows of the table as text for the clipboard: a line of the field names, then
// one line per row number of rows (counted), cells separated by tabs and
// quoted where spreadsheets need it (AppendClipboardCell). Throws
// VornError when the text would pass maxCharacters.
std::string RowsAsTabText(const WorkTable& table, const VectI& rows, size_t maxCharacters);

// --- fields named by the user --------------------------------------------------

// A field as a user names it: by its name or, written #N, by its 1-based
// column number, which reaches a field whose name another field shares or
// that holds a comma.
struct FieldRef {
  std::string name;  // cp1252; empty when named by number
  int column = -1;   // 0-based; -1 when named by name
};

// Reads "#N" as column N, anything else as a name. Returns false when the
// text starts with '#' but is not a column number of 1 or more.
bool ParseFieldRef(const std::string& text, FieldRef& ref);

// The field as it is shown in messages: its name, or #N.
std::string FieldRefText(const FieldRef& ref);

// The 0-based column the reference names; -1 when the table has no such
// field or column.
int ColumnOf(const WorkTable& table, const FieldRef& ref);

}  // namespace vorn

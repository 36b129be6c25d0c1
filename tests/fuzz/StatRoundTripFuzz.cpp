// Fuzz target of the statistics readers that sees wrong readings, not only
// crashes. From the input's bytes it makes a small table (numbers in a fixed
// or a general format, labelled codes, missing codes, strings with accented
// letters), writes it through ReadStat's own writer as an SPSS, Stata or SAS
// file, and reads it back:
//
//   - the whole file must give exactly the table written, with no note;
//   - the file cut at a length the input chooses must be refused, or give
//     the same fields and a prefix of the rows, each cell as written, with a
//     note whenever anything is missing; a labelled column may then show its
//     codes as numbers, which the note must explain.
//
// Anything else aborts, and libFuzzer keeps the input.
#include <readstat.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFiles.h"
#include "core/Errors.h"
#include "data/TableReaders.h"

namespace {

using vorn::readers::StatFormat;

// The input, taken a little at a time; zeros once it runs out.
class Source {
 public:
  Source(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  size_t Below(size_t limit) {
    if (limit <= 1) return 0;
    uint32_t value = Byte();
    if (limit > 256) value = (value << 8) | Byte();
    if (limit > 65536) value = (value << 8) | Byte();
    return value % limit;
  }
  bool Bit() { return (Byte() & 1) != 0; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// One way of writing the table.
struct Writing {
  StatFormat format;
  const char* extension;
  int version;  // 0: the writer's default
  readstat_compress_t compression;
  // The file names no code page, as older writers leave SPSS files and as
  // Stata files before format 117 are; its texts are then in cp1252 or in
  // UTF-8, as the input chooses, and the reader must find out which.
  bool unnamedCodePage = false;
};

constexpr Writing kWritings[] = {
    {StatFormat::Sav, ".sav", 0, READSTAT_COMPRESS_NONE},
    {StatFormat::Sav, ".sav", 0, READSTAT_COMPRESS_NONE, true},
    {StatFormat::Sav, ".zsav", 0, READSTAT_COMPRESS_BINARY, true},
    {StatFormat::Sav, ".sav", 0, READSTAT_COMPRESS_ROWS},
    {StatFormat::Sav, ".zsav", 0, READSTAT_COMPRESS_BINARY},
    {StatFormat::Dta, ".dta", 114, READSTAT_COMPRESS_NONE, true},
    {StatFormat::Dta, ".dta", 118, READSTAT_COMPRESS_NONE},
    {StatFormat::Xport, ".xpt", 5, READSTAT_COMPRESS_NONE},
    {StatFormat::Xport, ".xpt", 8, READSTAT_COMPRESS_NONE},
    {StatFormat::Sas7bdat, ".sas7bdat", 0, READSTAT_COMPRESS_NONE},
};

enum class Kind { Fixed, General, Labelled, Text };

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "statistics round trip: %s: %s\n", what, detail.c_str());
  std::abort();
}

// What a cell holds: a number, a string, or one of the missing forms (all
// read as empty).
struct Cell {
  enum { Number, String, SystemMissing, UserMissing, Tagged } what = SystemMissing;
  double number = 0;
  std::string text;  // UTF-8
};

struct Column {
  std::string name;
  Kind kind = Kind::Fixed;
  std::map<int, std::string> labels;  // Labelled: code -> label (UTF-8)
  bool userMissing = false;           // 99 is a missing code (SPSS), or .a is used (Stata)
  std::vector<Cell> cells;
};

constexpr double kMissingCode = 99;

// Accented letters come as UTF-8, as current writers keep them; the table
// holds them in cp1252.
std::string Text(Source& source, size_t longest, bool accents) {
  static constexpr std::string_view kPlain = "abcXYZ019 -.";
  std::string text;
  const size_t length = source.Below(longest + 1);
  for (size_t k = 0; k < length; ++k) {
    const size_t pick = source.Below(kPlain.size() + (accents ? 2 : 0));
    if (pick < kPlain.size())
      text += kPlain[pick];
    else
      text += pick == kPlain.size() ? "\xC3\xA9" : "\xC3\xB6";
  }
  // Writers pad strings with spaces: trailing ones are not part of a value.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Cp1252(const std::string& utf8) {
  std::string out;
  for (size_t k = 0; k < utf8.size(); ++k) {
    if (static_cast<unsigned char>(utf8[k]) == 0xC3 && k + 1 < utf8.size()) {
      out += static_cast<char>(static_cast<unsigned char>(utf8[++k]) + 0x40);
    } else {
      out += utf8[k];
    }
  }
  return out;
}

double Number(Source& source, Kind kind, bool exactInSas) {
  if (kind == Kind::Labelled) return static_cast<double>(source.Below(10));
  const uint8_t how = source.Byte() % 4;
  double value = 0;
  if (how == 0 || exactInSas || kind == Kind::Fixed) {
    // Quarters: exact in every format and in two decimals.
    value = static_cast<int16_t>(source.Below(65536)) / 4.0;
  } else if (how == 1) {
    value = static_cast<double>(source.Below(1000));
  } else {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | source.Byte();
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value) || std::fabs(value) > 1e9) value = static_cast<double>(bits % 100000) / 7;
  }
  return value == 0 ? 0 : value;
}

std::vector<Column> MakeTable(Source& source, const Writing& writing) {
  const bool sas = writing.format == StatFormat::Xport || writing.format == StatFormat::Sas7bdat;
  const bool stata = writing.format == StatFormat::Dta;
  std::vector<Column> columns(1 + source.Below(4));
  const size_t rows = source.Below(13);
  for (size_t c = 0; c < columns.size(); ++c) {
    Column& column = columns[c];
    column.name = std::string(1, static_cast<char>('A' + source.Below(26))) + "V" + std::to_string(c + 1);
    // SAS files keep their labels in catalogs of their own: no labelled codes.
    column.kind = static_cast<Kind>(source.Below(4));
    if (sas && column.kind == Kind::Labelled) column.kind = Kind::Fixed;
    if (column.kind == Kind::Labelled) {
      const size_t count = 1 + source.Below(4);
      for (size_t k = 0; k < count; ++k) {
        std::string label = Text(source, 8, true);
        if (label.empty()) label = "L";
        column.labels[static_cast<int>(source.Below(10))] = label;
      }
    }
    column.userMissing = !sas && column.kind != Kind::Text && source.Bit();
    for (size_t r = 0; r < rows; ++r) {
      Cell cell;
      const uint8_t what = source.Byte() % 8;
      if (column.kind == Kind::Text) {
        cell.what = Cell::String;
        cell.text = Text(source, 12, !sas);
      } else if (what == 0) {
        cell.what = Cell::SystemMissing;
      } else if (what == 1 && column.userMissing) {
        cell.what = stata ? Cell::Tagged : Cell::UserMissing;
        cell.number = kMissingCode;
      } else {
        cell.what = Cell::Number;
        cell.number = Number(source, column.kind, sas);
        // A number that happens to be the column's SPSS missing code is
        // missing to every reader.
        if (column.userMissing && !stata && cell.number == kMissingCode) cell.what = Cell::UserMissing;
      }
      column.cells.push_back(cell);
    }
  }
  return columns;
}

ssize_t Append(const void* data, size_t length, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), length);
  return static_cast<ssize_t>(length);
}

// The file, or "" when the writer refuses the table (not the reader's
// fault). cp1252: the texts go into the file in cp1252.
std::string Write(const std::vector<Column>& columns, const Writing& writing, bool cp1252) {
  const auto Out = [cp1252](const std::string& text) { return cp1252 ? Cp1252(text) : text; };
  const bool stata = writing.format == StatFormat::Dta;
  const bool sas = writing.format == StatFormat::Xport || writing.format == StatFormat::Sas7bdat;
  std::string bytes;
  readstat_writer_t* writer = readstat_writer_init();
  readstat_set_data_writer(writer, Append);
  bool ok = true;
  if (writing.version != 0)
    ok =
        readstat_writer_set_file_format_version(writer, static_cast<uint8_t>(writing.version)) == READSTAT_OK;
  if (writing.compression != READSTAT_COMPRESS_NONE)
    ok = ok && readstat_writer_set_compression(writer, writing.compression) == READSTAT_OK;
  std::vector<readstat_variable_t*> variables;
  for (const Column& column : columns) {
    size_t width = 1;
    for (const Cell& cell : column.cells) width = std::max(width, cell.text.size());
    const bool text = column.kind == Kind::Text;
    readstat_variable_t* variable = readstat_add_variable(
        writer, column.name.c_str(), text ? READSTAT_TYPE_STRING : READSTAT_TYPE_DOUBLE, text ? width : 0);
    const char* format = nullptr;
    switch (column.kind) {
      case Kind::Fixed:
        format = sas ? "10.2" : stata ? "%10.2f" : "F10.2";
        break;
      case Kind::General:
        format = sas ? "BEST12." : stata ? "%10.0g" : "E10.3";
        break;
      case Kind::Labelled:
        format = stata ? "%8.0f" : "F8.0";
        break;
      case Kind::Text:
        break;
    }
    if (format != nullptr) readstat_variable_set_format(variable, format);
    if (column.kind == Kind::Labelled || (stata && column.userMissing)) {
      const std::string set = "S" + std::to_string(variables.size() + 1);
      readstat_label_set_t* labels =
          readstat_add_label_set(writer, stata ? READSTAT_TYPE_INT32 : READSTAT_TYPE_DOUBLE, set.c_str());
      for (const auto& [code, label] : column.labels) {
        if (stata)
          readstat_label_int32_value(labels, code, Out(label).c_str());
        else
          readstat_label_double_value(labels, code, Out(label).c_str());
      }
      if (column.userMissing) {
        if (stata)
          readstat_label_tagged_value(labels, 'a', "Refused");
        else
          readstat_label_double_value(labels, kMissingCode, "Refused");
      }
      readstat_variable_set_label_set(variable, labels);
    }
    if (column.userMissing && !stata) readstat_variable_add_missing_double_value(variable, kMissingCode);
    variables.push_back(variable);
  }
  const long rows = static_cast<long>(columns[0].cells.size());
  if (ok) {
    switch (writing.format) {
      case StatFormat::Dta:
        ok = readstat_begin_writing_dta(writer, &bytes, rows) == READSTAT_OK;
        break;
      case StatFormat::Xport:
        ok = readstat_begin_writing_xport(writer, &bytes, rows) == READSTAT_OK;
        break;
      case StatFormat::Sas7bdat:
        ok = readstat_begin_writing_sas7bdat(writer, &bytes, rows) == READSTAT_OK;
        break;
      default:
        ok = readstat_begin_writing_sav(writer, &bytes, rows) == READSTAT_OK;
        break;
    }
  }
  for (long r = 0; ok && r < rows; ++r) {
    ok = readstat_begin_row(writer) == READSTAT_OK;
    for (size_t c = 0; ok && c < columns.size(); ++c) {
      const Cell& cell = columns[c].cells[static_cast<size_t>(r)];
      readstat_error_t error = READSTAT_OK;
      switch (cell.what) {
        case Cell::Number:
        case Cell::UserMissing:
          error = readstat_insert_double_value(writer, variables[c], cell.number);
          break;
        case Cell::String:
          error = readstat_insert_string_value(writer, variables[c], Out(cell.text).c_str());
          break;
        case Cell::SystemMissing:
          error = readstat_insert_missing_value(writer, variables[c]);
          break;
        case Cell::Tagged:
          error = readstat_insert_tagged_missing_value(writer, variables[c], 'a');
          break;
      }
      ok = error == READSTAT_OK;
    }
    ok = ok && readstat_end_row(writer) == READSTAT_OK;
  }
  ok = ok && readstat_end_writing(writer) == READSTAT_OK;
  readstat_writer_free(writer);
  if (!ok) return {};
  if (writing.format == StatFormat::Sav && writing.unnamedCodePage) {
    // ReadStat's writer names the code page only in the machine record (type
    // 7, subtype 3): given a subtype no reader knows, the record is passed
    // over and the file names none. (Taken out, it would move the offsets
    // that a compressed file's header keeps.)
    std::string record;
    for (int field : {7, 3, 4, 8})
      for (int k = 0; k < 4; ++k) record += static_cast<char>((field >> (8 * k)) & 0xFF);
    const size_t at = bytes.find(record);
    if (at == std::string::npos) Fail("writer", "an SPSS file without a machine record");
    bytes[at + 4] = 99;
  }
  return bytes;
}

std::string NumberText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// What the reader must show for a cell. codesOnly: the labels of the column
// are lost (the cut file's note says so), and codes show as numbers.
std::string Expected(const Column& column, const Cell& cell, bool codesOnly) {
  switch (cell.what) {
    case Cell::String:
      return Cp1252(cell.text);
    case Cell::SystemMissing:
    case Cell::UserMissing:
    case Cell::Tagged:
      return {};
    case Cell::Number:
      break;
  }
  if (column.kind == Kind::Labelled) {
    const auto label = column.labels.find(static_cast<int>(cell.number));
    if (label != column.labels.end() && !codesOnly) return Cp1252(label->second);
    return NumberText(cell.number, 0);
  }
  if (column.kind == Kind::Fixed) return NumberText(cell.number, 2);
  return {};  // general: compared as a number
}

bool SameCell(const Column& column, const Cell& cell, const std::string& read, bool codesOnly) {
  if (column.kind == Kind::General && cell.what == Cell::Number) {
    // Every digit the double needs, whatever the text looks like.
    char* end = nullptr;
    const double back = std::strtod(read.c_str(), &end);
    return !read.empty() && *end == '\0' && back == cell.number;
  }
  return read == Expected(column, cell, codesOnly);
}

// Compares a reading with the table written. whole: the file as written.
// rowsUncounted: the file does not say how many rows it holds (a transport
// file cut between its 80-byte records ends where a shorter one would), so
// rows may be missing without a note; those read must still be right.
void Check(const std::vector<Column>& columns, const vorn::WorkTable& table,
           const std::vector<std::string>& notes, bool whole, bool rowsUncounted = false) {
  const size_t rows = columns[0].cells.size();
  if (table.FieldCount() != static_cast<int>(columns.size()))
    Fail("fields",
         std::to_string(table.FieldCount()) + " read, " + std::to_string(columns.size()) + " written");
  for (size_t c = 0; c < columns.size(); ++c)
    if (table.Field(static_cast<int>(c)).Name != columns[c].name)
      Fail("field name", table.Field(static_cast<int>(c)).Name + " for " + columns[c].name);
  if (table.RowCount() < 0 || static_cast<size_t>(table.RowCount()) > rows)
    Fail("rows", std::to_string(table.RowCount()) + " read, " + std::to_string(rows) + " written");
  if (whole && !notes.empty()) Fail("note on a whole file", notes[0]);
  if (!whole && !rowsUncounted && notes.empty() && static_cast<size_t>(table.RowCount()) != rows)
    Fail("rows lost without a note", std::to_string(table.RowCount()) + " of " + std::to_string(rows));
  bool labelsLost = false;
  for (const std::string& note : notes)
    labelsLost = labelsLost || note.find("value labels") != std::string::npos;
  for (size_t c = 0; c < columns.size(); ++c) {
    for (int32_t r = 1; r <= table.RowCount(); ++r) {
      const Cell& cell = columns[c].cells[static_cast<size_t>(r - 1)];
      const std::string& read = table.Value(static_cast<int>(c), r);
      if (SameCell(columns[c], cell, read, false) || (labelsLost && SameCell(columns[c], cell, read, true)))
        continue;
      Fail(whole ? "wrong cell" : "wrong cell in a cut file",
           columns[c].name + " row " + std::to_string(r) + ": read \"" + read + "\", written \"" +
               (columns[c].kind == Kind::General ? NumberText(cell.number, 17)
                                                 : Expected(columns[c], cell, false)) +
               "\"");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Source source(data, size);
  const Writing& writing = kWritings[source.Below(sizeof kWritings / sizeof kWritings[0])];
  const std::vector<Column> columns = MakeTable(source, writing);
  const bool cp1252 = writing.unnamedCodePage && source.Bit();
  const std::string bytes = Write(columns, writing, cp1252);
  if (bytes.empty()) return 0;
  const std::filesystem::path file = vorn::fuzz::WorkDirectory() / (std::string("t") + writing.extension);

  // Half the cuts fall in the last bytes, where the value labels of Stata
  // files and the last rows lie.
  const size_t cut = source.Bit() ? source.Below(bytes.size())
                                  : bytes.size() - 1 - source.Below(std::min<size_t>(bytes.size(), 160));
  // To look at a finding: VORN_FUZZ_KEEP names a folder that gets both files.
  if (const char* keep = std::getenv("VORN_FUZZ_KEEP")) {
    vorn::fuzz::Write(std::filesystem::path(keep) / (std::string("whole") + writing.extension), bytes);
    vorn::fuzz::Write(std::filesystem::path(keep) / (std::string("cut") + writing.extension),
                      std::string_view(bytes).substr(0, cut));
  }
  vorn::fuzz::Write(file, bytes);
  std::vector<std::string> notes;
  try {
    Check(columns, *vorn::readers::ReadStatFile(file.string(), writing.format, &notes, nullptr), notes, true);
  } catch (const vorn::FileError& error) {
    Fail("a whole file refused", error.what());
  }

  vorn::fuzz::Write(file, std::string_view(bytes).substr(0, cut));
  notes.clear();
  try {
    Check(columns, *vorn::readers::ReadStatFile(file.string(), writing.format, &notes, nullptr), notes, false,
          writing.format == StatFormat::Xport && cut % 80 == 0);
  } catch (const vorn::FileError&) {
    // Refusing a cut file is a correct answer.
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return 0;
}

// Reading SPSS, Stata and SAS files into the working table, through ReadStat.
//
// ReadStat hands every cell to a callback. The callback only finds the
// cell's raw value (the 8 bytes of its double, or its string) in a per-column
// dictionary of raw values kept in first-appearance order, through a small
// cache, and stores the raw code. Value labels may come after the data
// (Stata keeps them at the end of the file), so texts are made only once the
// whole file is read: each distinct raw value becomes its label or its
// number as text, and the raw codes are translated into the table's codes
// column by column. The texts then come out in first-appearance order, as
// the dBase reader gives them.
#include <readstat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "data/TableInput.h"
#include "data/TableReaders.h"

namespace vorn::readers {

namespace {

bool StartsWith(const std::string& text, std::string_view prefix, size_t at = 0) {
  return text.size() >= at + prefix.size() && std::string_view(text).substr(at, prefix.size()) == prefix;
}

// --- how numbers are shown ------------------------------------------------------

// What a variable's display format says of its numbers: the width, and the
// decimals when the format fixes them (-1: as many as each value needs).
struct StoredFormat {
  int width = 0;
  int decimals = -1;
};

// SPSS "F8.2", "COMMA10.2", "DATE11"; Stata "%9.2f", "%10.0g", "%td"; SAS
// "BEST12.", "8.2", "DOLLAR10.2". Only the formats that print a fixed number
// of decimals give decimals; the others (general, scientific, dates) show
// each value in full.
StoredFormat ParseFormat(std::string_view format) {
  StoredFormat parsed;
  size_t at = 0;
  const bool stata = !format.empty() && format[0] == '%';
  if (stata) {
    ++at;
    while (at < format.size() && (format[at] == '-' || format[at] == '~' || format[at] == '0')) ++at;
  }
  std::string name;
  while (!stata && at < format.size() &&
         (std::isalpha(static_cast<unsigned char>(format[at])) || format[at] == '$'))
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(format[at++])));
  const auto Number = [&format, &at](int& value) {
    const size_t start = at;
    value = 0;
    while (at < format.size() && std::isdigit(static_cast<unsigned char>(format[at])) && value < 1000)
      value = value * 10 + (format[at++] - '0');
    return at > start;
  };
  Number(parsed.width);
  int decimals = -1;
  bool hasDecimals = false;
  if (at < format.size() && format[at] == '.') {
    ++at;
    hasDecimals = Number(decimals);
  }
  const std::string_view rest = format.substr(at);
  bool fixed = false;
  if (stata) {
    fixed = rest == "f" || rest == "fc";
  } else {
    static constexpr std::string_view kFixed[] = {"",    "F",      "N",       "Z",      "COMMA", "DOT",
                                                  "PCT", "DOLLAR", "PERCENT", "COMMAX", "NUMX"};
    fixed = rest.empty() && std::find(std::begin(kFixed), std::end(kFixed), name) != std::end(kFixed);
  }
  // More decimals than a double holds only pad the texts with zeros.
  if (fixed && hasDecimals) parsed.decimals = std::min(decimals, 17);
  return parsed;
}

// True for the formats that show a number as a date or a time: SPSS's
// seconds since 1582, Stata's and SAS's days or seconds since 1960.
bool IsDateFormat(std::string_view format) {
  if (!format.empty() && format[0] == '%') {
    size_t at = 1;
    while (at < format.size() && !std::isalpha(static_cast<unsigned char>(format[at]))) ++at;
    return at < format.size() && (format[at] == 't' || format[at] == 'd');
  }
  std::string name;
  for (char c : format) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // SAS's ISO 8601 formats: E8601DA, B8601DT, ...
  if ((name == "E" || name == "B") && format.substr(1, 4) == "8601") return true;
  static constexpr std::string_view kDates[] = {"QYR",    "MOYR",  "WKYR", "YMDHMS", "MMDDYY", "DDMMYY",
                                                "YYMMDD", "MONYY", "YYMM", "YYQ",    "JULIAN", "HHMM"};
  return name.find("DATE") != std::string::npos || name.find("TIME") != std::string::npos ||
         std::find(std::begin(kDates), std::end(kDates), name) != std::end(kDates);
}

// Large enough for any double in fixed notation.
constexpr size_t kNumberText = 400;

// A number as text: with the format's decimals, or else the shortest text
// that reads back to the stored value (of a float, for variables stored as
// floats, so that 0.1 stays "0.1").
std::string NumberText(double value, int decimals, bool storedAsFloat) {
  char text[kNumberText];
  std::to_chars_result result;
  if (decimals >= 0) {
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  } else if (storedAsFloat) {
    result = std::to_chars(text, text + sizeof text, static_cast<float>(value), std::chars_format::fixed);
  } else {
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  }
  std::string out(text, result.ptr);
  // A small negative number rounded to zero is zero.
  if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

int DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// The key of a number in a column's dictionary of raw values: its 8 bytes.
// Both zeros are one value.
uint64_t KeyBits(double value) {
  if (value == 0) value = 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string_view KeyOf(const uint64_t& bits) { return {reinterpret_cast<const char*>(&bits), sizeof bits}; }

double ValueOfKey(std::string_view key) {
  double value;
  std::memcpy(&value, key.data(), sizeof value);
  return value;
}

// Small direct-mapped caches, one per column, from a number's bits to its
// raw code, so that the common case of a cell costs no hashing of texts.
// Missing codes are cached too: whether a number is a user-defined missing
// code depends on the number alone. All columns' entries lie in one array.
class NumberCaches {
 public:
  explicit NumberCaches(size_t columns) : entries_(columns << kBits) {}
  bool Find(size_t col, uint64_t bits, uint32_t& code, size_t& slot) const {
    slot = (col << kBits) | static_cast<size_t>((bits * 0x9E3779B97F4A7C15ULL) >> (64 - kBits));
    const Entry& entry = entries_[slot];
    if (entry.used && entry.bits == bits) {
      code = entry.code;
      return true;
    }
    return false;
  }
  void Store(size_t slot, uint64_t bits, uint32_t code) { entries_[slot] = {bits, code, 1}; }

 private:
  static constexpr int kBits = 8;
  struct Entry {
    uint64_t bits = 0;
    uint32_t code = 0;
    uint32_t used = 0;
  };
  std::vector<Entry> entries_;
};

// Messages from the library, kept to printable ASCII so that they can stand
// in a UTF-8 message whatever bytes of the file they quote.
std::string Printable(const char* text) {
  std::string out;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c == '\n' ? ' ' : '?';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// True when the text is well-formed UTF-8; manyBytes becomes true when it
// holds a character of more than one byte.
bool IsUtf8(std::string_view text, bool& manyBytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t at = 0; at < n;) {
    const unsigned char c = p[at];
    if (c < 0x80) {
      ++at;
      continue;
    }
    size_t length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (at + length > n) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((p[at + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[at + k] & 0x3F);
    }
    // Overlong forms, surrogates and numbers past U+10FFFF are no characters.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    manyBytes = true;
    at += length;
  }
  return true;
}

// The bytes whose Latin-1 reading is the text: ReadStat, told a file is
// Latin-1, hands each byte on as the character of that number, so that this
// gives back the bytes of the file.
std::string Latin1Bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if ((c == 0xC2 || c == 0xC3) && at + 1 < text.size()) {
      bytes += static_cast<char>((static_cast<unsigned char>(text[++at]) & 0x3F) | (c == 0xC3 ? 0xC0 : 0x80));
    } else {
      bytes += static_cast<char>(c);
    }
  }
  return bytes;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// --- the parse --------------------------------------------------------------------

struct Variable {
  std::string name;
  bool isString = false;
  bool storedAsFloat = false;
  std::string format;
  std::string labelSet;
};

constexpr uint32_t kUnset = UINT32_MAX;
constexpr uint32_t kNoCode = UINT32_MAX;

class StatParse {
 public:
  StatParse(const std::string& path, StepProgress* progress) : path_(path), progress_(progress) {}
  // The most bytes a label set's name can take in the file's list of them.
  void SetLabelSetWidth(size_t width) { labelSetWidth_ = width; }
  // ReadStat was told the file is Latin-1, so that it hands on every byte of
  // the file's texts, whatever the file declares: TakeTable takes the bytes
  // back and reads them as UTF-8 when they all are, else as cp1252.
  void SetBytesThroughLatin1() { bytesThroughLatin1_ = true; }

  // ReadStat's callbacks. Exceptions must not cross its C frames: each one
  // stops the parse and is thrown again once readstat_parse_* has returned.
  static int OnMetadata(readstat_metadata_t* metadata, void* self) {
    return static_cast<StatParse*>(self)->Guarded([&](StatParse& parse) { parse.Metadata(metadata); });
  }
  static int OnVariable(int index, readstat_variable_t* variable, const char* labelSet, void* self) {
    return static_cast<StatParse*>(self)->Guarded(
        [&](StatParse& parse) { parse.AddVariable(index, variable, labelSet); });
  }
  static int OnValueLabel(const char* labelSet, readstat_value_t value, const char* label, void* self) {
    return static_cast<StatParse*>(self)->Guarded(
        [&](StatParse& parse) { parse.AddValueLabel(labelSet, value, label); });
  }
  static int OnValue(int row, readstat_variable_t* variable, readstat_value_t value, void* self) {
    auto& parse = *static_cast<StatParse*>(self);
    try {
      parse.Value(row, variable, value);
      return READSTAT_HANDLER_OK;
    } catch (...) {
      parse.failure_ = std::current_exception();
      return READSTAT_HANDLER_ABORT;
    }
  }
  static void OnError(const char* message, void* self) {
    auto& parse = *static_cast<StatParse*>(self);
    if (parse.libraryMessage_.empty()) parse.libraryMessage_ = Printable(message);
  }

  // After readstat_parse_*: throws what a callback met, or the library's
  // error, or finishes the raw columns. readErrno is the errno of the first
  // read that failed, 0 for none.
  void Finish(readstat_error_t error, int readErrno) {
    if (failure_) std::rethrow_exception(failure_);
    if (error == READSTAT_ERROR_READ) {
      // Every read succeeded, so ReadStat wanted bytes past the end.
      throw FileError(Quoted(path_) + " cannot be read: " +
                      (readErrno != 0 ? std::string(std::strerror(readErrno)) + "."
                                      : "it is truncated: it ends before the data it describes."));
    }
    if (error != READSTAT_OK) throw FileError(Quoted(path_) + " cannot be read: " + Reason(error));
    Prepare();
    FlushBlock();
  }

  // The working table; the raw columns go as it is built. With checkUtf8,
  // null when a name or a text is not well-formed UTF-8 (ReadStat was told
  // the file is UTF-8 and passed its bytes on as they are).
  // textsInCp1252: ReadStat passed on texts that are cp1252 already.
  std::shared_ptr<WorkTable> TakeTable(const char* reader, bool checkUtf8 = false,
                                       bool textsInCp1252 = false);

  // True when a name or a text of the table held a character of several
  // bytes, after TakeTable with checkUtf8.
  bool SawManyByteCharacters() const { return manyBytes_; }

  // After TakeTable with the bytes through Latin-1: the first text that was
  // not UTF-8 (so that all were read as cp1252), in cp1252, and its column;
  // -1 when every text was UTF-8.
  struct NotUtf8 {
    int column = -1;
    bool name = false;  // the text is the field's name, not one of its values
    int32_t row = 0;    // the first row that holds the value
    std::string text;
  };
  const NotUtf8& FirstNotUtf8() const { return notUtf8_; }

  // The encoding the file declares, "" for none.
  const std::string& Encoding() const { return encoding_; }
  // The case count of the header, when the one ReadStat sees was replaced.
  void SetDeclaredRows(int64_t rows) { declaredRows_ = rows; }
  size_t VariableCount() const { return variables_.size(); }
  int64_t RowsRead() const { return blockStart_; }

  // True when the variable's label set is in the file and labels something.
  bool Labelled(const Variable& v) const {
    if (v.labelSet.empty()) return false;
    const auto labels = labels_.find(v.labelSet);
    return labels != labels_.end() && !labels->second.empty();
  }

  // The variables that match, as a note names them: "A (detail), B (detail)",
  // the first ten by name and the rest counted; and how many match.
  template <typename Matches, typename Detail>
  std::pair<std::string, int> VariablesNamed(const Matches& matches, const Detail& detail) const {
    std::string named;
    int count = 0;
    for (const Variable& v : variables_) {
      if (!matches(v)) continue;
      if (++count <= 10) named += (count > 1 ? ", " : "") + v.name + " (" + detail(v) + ")";
    }
    if (count > 10) named += " and " + std::to_string(count - 10) + " more";
    return {named, count};
  }

  // What the user should know of the file's numbers: which variables hold
  // dates or times, which the table shows as the numbers stored, and, when
  // the file itself keeps the labels its variables name (not so in SAS
  // files, whose formats live in catalogs), which name labels it lacks.
  std::vector<std::string> Notes(bool labelsInFile) const {
    std::vector<std::string> notes;
    std::string dated;
    int count = 0;
    std::tie(dated, count) = VariablesNamed(
        [&](const Variable& v) { return !v.isString && !Labelled(v) && IsDateFormat(v.format); },
        [](const Variable& v) { return v.format; });
    if (count > 0) {
      notes.push_back((count == 1 ? "The variable " + dated + " holds dates or times"
                                  : "The variables " + dated + " hold dates or times") +
                      "; the table shows the numbers the file stores for them (in SPSS files seconds since "
                      "14 October 1582, in Stata and SAS files days or seconds since 1 January 1960).");
    }
    // A Stata file keeps its value labels last: cut at the end of one label
    // table it reads whole, but the variables of the tables after it name
    // labels that are not there.
    std::string unlabelled;
    std::tie(unlabelled, count) = VariablesNamed(
        [&](const Variable& v) {
          return labelsInFile && !v.labelSet.empty() && labels_.count(v.labelSet) == 0;
        },
        [](const Variable& v) { return v.labelSet; });
    if (count > 0) {
      notes.push_back((count == 1 ? "The variable " + unlabelled + " names value labels"
                                  : "The variables " + unlabelled + " name value labels") +
                      " that the file does not hold; the table shows their codes as numbers. The file may "
                      "have been cut short.");
    }
    return notes;
  }

 private:
  template <class F>
  int Guarded(F&& f) {
    try {
      f(*this);
      return READSTAT_HANDLER_OK;
    } catch (...) {
      failure_ = std::current_exception();
      return READSTAT_HANDLER_ABORT;
    }
  }

  std::string Reason(readstat_error_t error) const {
    std::string reason = Printable(readstat_error_message(error));
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    if (reason.empty()) reason = "ReadStat gave error " + std::to_string(static_cast<int>(error));
    if (!libraryMessage_.empty() && libraryMessage_ != Printable(readstat_error_message(error)))
      reason += " (" + libraryMessage_ + ")";
    return reason + ".";
  }

  void Metadata(readstat_metadata_t* metadata) {
    int rows = readstat_get_row_count(metadata);
    if (rows == INT32_MAX) rows = static_cast<int>(declaredRows_);  // replaced: see InputRead
    expectedRows_ = rows;
    const char* encoding = readstat_get_file_encoding(metadata);
    if (encoding != nullptr) encoding_ = encoding;
    SetStage(progress_, "Reading the table", rows > 0 ? static_cast<uint64_t>(rows) : 0);
  }

  void AddVariable(int index, readstat_variable_t* variable, const char* labelSet) {
    if (index != static_cast<int>(variables_.size()))
      throw FileError(Quoted(path_) + " cannot be read: its variables are not numbered in order.");
    Variable v;
    const char* name = readstat_variable_get_name(variable);
    // A damaged file can leave a variable without a name; it is then known
    // by its place.
    v.name = name != nullptr && *name != '\0' ? name : "V" + std::to_string(index + 1);
    if (bytesThroughLatin1_) v.name = Latin1Bytes(v.name);
    v.isString = readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING;
    v.storedAsFloat = readstat_variable_get_type(variable) == READSTAT_TYPE_FLOAT;
    const char* format = readstat_variable_get_format(variable);
    if (format != nullptr) v.format = format;
    // The name of a variable's label set points into ReadStat's list of
    // fixed-width entries, which a damaged old Stata file can leave without
    // its closing zero: it is read no further than its entry.
    if (labelSet != nullptr) v.labelSet = std::string(labelSet, strnlen(labelSet, labelSetWidth_));
    variables_.push_back(std::move(v));
  }

  void AddValueLabel(const char* labelSet, readstat_value_t value, const char* label) {
    if (labelSet == nullptr || label == nullptr) return;
    auto& labels = labels_[labelSet];  // the set is in the file, even if it labels only missing codes
    // Labels of missing codes are never shown: missing cells are empty.
    if (readstat_value_is_system_missing(value) || readstat_value_is_tagged_missing(value)) return;
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
      const char* key = readstat_string_value(value);
      labels.emplace(std::string("s") + (key != nullptr ? key : ""), label);
    } else {
      const uint64_t bits = KeyBits(readstat_double_value(value));
      labels.emplace("n" + std::string(KeyOf(bits)), label);
    }
  }

  // Makes the raw columns once every variable is known.
  void Prepare() {
    if (!raw_.empty() || variables_.empty()) return;
    const size_t columns = variables_.size();
    for (const Variable& v : variables_) {
      // Not reserved from the row count the file declares: a damaged file
      // could declare billions.
      raw_.push_back(std::make_unique<WorkTable>(std::vector<FieldDef>{{v.name, 'C', 0, 0}}));
    }
    caches_ = std::make_unique<NumberCaches>(columns);
    smallCodes_.assign(columns * kSmallNumbers, kNoCode);
    missingCodes_.assign(columns, kNoCode);
    pointers_.assign(columns, nullptr);
    // Blocks of about a million cells, at most 4096 rows.
    blockRows_ = std::clamp<size_t>((size_t{1} << 20) / columns, 1, 4096);
    block_.assign(blockRows_ * columns, kUnset);
  }

  uint32_t MissingCode(size_t col) {
    if (missingCodes_[col] == kNoCode) missingCodes_[col] = raw_[col]->Encode(0, {});
    return missingCodes_[col];
  }

  // The raw code of a number not met before in the column.
  uint32_t NumberCode(size_t col, double number, uint64_t bits, readstat_value_t value,
                      readstat_variable_t* variable) {
    if (std::isnan(number) || readstat_value_is_defined_missing(value, variable)) return MissingCode(col);
    keyScratch_.assign(1, 'n');
    keyScratch_ += KeyOf(bits);
    return raw_[col]->Encode(0, keyScratch_);
  }

  // The column of a variable: the one after the last cell's, as ReadStat
  // goes through a row in order, checked against the variable itself.
  size_t ColumnOf(readstat_variable_t* variable) {
    size_t col = nextColumn_;
    if (col >= pointers_.size() || pointers_[col] != variable) {
      const int index = readstat_variable_get_index(variable);
      if (index < 0 || static_cast<size_t>(index) >= variables_.size())
        throw FileError(Quoted(path_) + " cannot be read: a value belongs to no variable.");
      col = static_cast<size_t>(index);
      pointers_[col] = variable;
    }
    nextColumn_ = col + 1 == pointers_.size() ? 0 : col + 1;
    return col;
  }

  void Value(int row, readstat_variable_t* variable, readstat_value_t value) {
    if (raw_.empty()) Prepare();
    const size_t col = ColumnOf(variable);
    if (row < blockStart_) throw FileError(Quoted(path_) + " cannot be read: its rows do not come in order.");
    auto offset = static_cast<size_t>(row - blockStart_);
    if (offset >= blockRows_) {
      FlushBlock();
      offset = static_cast<size_t>(row - blockStart_);
      if (offset >= blockRows_)
        throw FileError(Quoted(path_) + " cannot be read: its rows do not come in order.");
    }
    uint32_t code;
    // Doubles, the cells of SPSS files and most others, are taken from the
    // value itself; other types through ReadStat's conversions.
    const bool plainDouble =
        value.type == READSTAT_TYPE_DOUBLE && !value.is_system_missing && !value.is_tagged_missing;
    if (plainDouble ||
        (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_NUMERIC &&
         !readstat_value_is_system_missing(value) && !readstat_value_is_tagged_missing(value))) {
      const double number = plainDouble ? value.v.double_value : readstat_double_value(value);
      // Small whole numbers, the codes of most labelled variables, look
      // their code up directly.
      uint32_t* small = nullptr;
      if (number >= 0 && number < kSmallNumbers) {
        const auto whole = static_cast<size_t>(number);
        if (static_cast<double>(whole) == number) small = &smallCodes_[col * kSmallNumbers + whole];
      }
      if (small != nullptr && *small != kNoCode) {
        code = *small;
      } else {
        const uint64_t bits = KeyBits(number);
        size_t slot = 0;
        if (small != nullptr || !caches_->Find(col, bits, code, slot)) {
          code = NumberCode(col, number, bits, value, variable);
          if (small != nullptr)
            *small = code;
          else
            caches_->Store(slot, bits, code);
        }
      }
    } else if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
      const char* text = readstat_string_value(value);
      // The empty key is the missing value: an empty string is shown the same.
      if (readstat_value_is_missing(value, variable) || text == nullptr || *text == '\0') {
        code = MissingCode(col);
      } else {
        keyScratch_.assign(1, 's');
        keyScratch_ += text;
        code = raw_[col]->Encode(0, keyScratch_);
      }
    } else {
      code = MissingCode(col);
    }
    block_[offset * variables_.size() + col] = code;
    filled_ = std::max(filled_, offset + 1);
  }

  // Appends the rows of the current block to the raw columns.
  void FlushBlock() {
    if (filled_ == 0) return;
    const size_t columns = variables_.size();
    column_.resize(filled_);
    for (size_t col = 0; col < columns; ++col) {
      for (size_t r = 0; r < filled_; ++r) {
        uint32_t& code = block_[r * columns + col];
        if (code == kUnset) {
          throw FileError(Quoted(path_) + " cannot be read: row " + std::to_string(blockStart_ + r + 1) +
                          " has no value for variable " + variables_[col].name + ".");
        }
        column_[r] = code;
        code = kUnset;
      }
      raw_[col]->AppendColumnCodes(0, column_.data(), filled_);
      raw_[col]->CommitColumnRows();
    }
    blockStart_ += static_cast<int64_t>(filled_);
    filled_ = 0;
    if (progress_ != nullptr) progress_->SetDone(static_cast<uint64_t>(blockStart_));
    CheckStop(progress_);
  }

  std::string path_;
  size_t labelSetWidth_ = 4096;  // see SetLabelSetWidth
  StepProgress* progress_;
  std::exception_ptr failure_;
  std::string libraryMessage_;
  std::string encoding_;
  bool manyBytes_ = false;
  bool bytesThroughLatin1_ = false;
  NotUtf8 notUtf8_;
  int64_t declaredRows_ = -1;
  int64_t expectedRows_ = -1;
  std::vector<Variable> variables_;
  // label set -> key ("n" + the double's 8 bytes, or "s" + the string) -> label
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> labels_;

  // Per column a table of one field: the distinct keys, the empty key for
  // missing, and the raw codes. One table each, so that each can go as
  // soon as its column is in the working table.
  std::vector<std::unique_ptr<WorkTable>> raw_;
  std::unique_ptr<NumberCaches> caches_;
  static constexpr size_t kSmallNumbers = 256;
  std::vector<uint32_t> smallCodes_;  // per column the raw codes of 0..255, kNoCode when not met
  std::vector<uint32_t> missingCodes_;
  std::vector<readstat_variable_t*> pointers_;  // as last seen in the value callback
  size_t nextColumn_ = 0;
  std::vector<uint32_t> block_;  // row-major, blockRows_ rows of every column
  std::vector<uint32_t> column_;
  size_t blockRows_ = 0;
  size_t filled_ = 0;
  int64_t blockStart_ = 0;
  std::string keyScratch_;
};

std::shared_ptr<WorkTable> StatParse::TakeTable(const char* reader, bool checkUtf8, bool textsInCp1252) {
  std::vector<FieldDef> defs;
  std::vector<StoredFormat> formats;
  for (const Variable& v : variables_) {
    defs.push_back({v.name, v.isString || Labelled(v) ? 'C' : 'N', 0, 0});
    formats.push_back(v.isString ? StoredFormat{} : ParseFormat(v.format));
  }
  auto table = std::make_shared<WorkTable>(defs);
  if (!raw_.empty()) table->ReserveRows(static_cast<size_t>(raw_[0]->RowCount()));

  std::vector<int> mostDecimals(variables_.size(), 0);
  for (size_t col = 0; col < variables_.size(); ++col) {
    const Variable& v = variables_[col];
    const auto found = labels_.find(v.labelSet);
    const std::unordered_map<std::string, std::string>* labels =
        v.labelSet.empty() || found == labels_.end() ? nullptr : &found->second;
    const int c = static_cast<int>(col);

    // Each distinct raw value in first-appearance order becomes its text; two
    // raw values of one label share the label's code.
    const std::vector<std::string>& keys = raw_[col]->Distinct(0);
    std::vector<uint32_t> codeOf(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      const std::string& key = keys[k];
      std::string text;
      if (!key.empty()) {
        const std::string* label = nullptr;
        if (labels != nullptr) {
          const auto at = labels->find(key);
          if (at != labels->end()) label = &at->second;
        }
        if (label != nullptr) {
          text = *label;
        } else if (key[0] == 's') {
          text = key.substr(1);
        } else {
          text =
              NumberText(ValueOfKey(std::string_view(key).substr(1)), formats[col].decimals, v.storedAsFloat);
          mostDecimals[col] = std::max(mostDecimals[col], DecimalsOf(text));
        }
        if (bytesThroughLatin1_ && !IsAscii(text)) text = Latin1Bytes(text);
      }
      codeOf[k] = table->Encode(c, text);
    }

    table->AppendMappedCodes(c, raw_[col]->PhysicalCodes(0), codeOf);
    raw_[col].reset();
  }
  table->CommitColumnRows();
  table->FinishLoading();

  if (checkUtf8 || bytesThroughLatin1_) {
    for (int col = 0; col < table->FieldCount() && notUtf8_.column < 0; ++col) {
      if (!IsUtf8(table->Field(col).Name, manyBytes_)) {
        notUtf8_ = {col, true, 0, table->Field(col).Name};
        break;
      }
      for (const std::string& text : table->Distinct(col)) {
        if (!IsUtf8(text, manyBytes_)) {
          notUtf8_ = {col, false, 0, text};
          break;
        }
      }
    }
    if (notUtf8_.column >= 0) {
      if (!bytesThroughLatin1_) return nullptr;
      // The bytes are the file's own, which then are cp1252 as they stand;
      // the notes name the variables in UTF-8.
      textsInCp1252 = true;
      for (Variable& v : variables_) v.name = Cp1252ToUtf8(v.name);
      if (!notUtf8_.name) {
        for (int32_t row = 1; row <= table->RowCount() && notUtf8_.row == 0; ++row)
          if (table->Value(notUtf8_.column, row) == notUtf8_.text) notUtf8_.row = row;
      }
    }
  }

  // ReadStat hands out UTF-8 whatever the file's own code page, but for
  // texts it was told are cp1252 and could not convert.
  if (!textsInCp1252) {
    CodePage utf8("UTF-8");
    ConvertTableToCp1252(*table, utf8, path_);
  }

  for (int col = 0; col < table->FieldCount(); ++col) {
    FieldDef def = table->Field(col);
    int longest = 0;
    for (const std::string& text : table->Distinct(col))
      longest = std::max(longest, static_cast<int>(text.size()));
    if (def.Type == 'N') {
      const StoredFormat& format = formats[static_cast<size_t>(col)];
      def.Decimals = format.decimals >= 0 ? format.decimals : mostDecimals[static_cast<size_t>(col)];
      def.Width = std::max({format.width, longest, 1});
    } else {
      def.Width = std::max(longest, 1);
    }
    table->SetFieldDef(col, std::move(def));
  }

  TableOrigin origin;
  origin.reader = reader;
  if (bytesThroughLatin1_) {
    origin.codepage = textsInCp1252 ? "cp1252" : "utf-8";
  } else if (encoding_.empty()) {
    origin.codepage = "utf-8";
  } else {
    try {
      origin.codepage = CodePage(encoding_).Name();
    } catch (const VornError&) {
      origin.codepage = encoding_;
      for (char& ch : origin.codepage) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
  }
  table->SetOrigin(std::move(origin));
  return table;
}

// --- ReadStat's input: the table's bytes, decompressed, through the input ------------
// Positioned reads at our own offset, so that every reader tried on the same
// input starts at its beginning and none moves another's position.

struct Input {
  int fd = -1;
  int64_t position = 0;
  int readErrno = 0;  // the first failed read's errno, 0 when every read succeeded
  // Where ReadStat sees the file end: the whole table, or the end of a
  // transport file's first member.
  uint64_t end = 0;
  // An SPSS file's case count is replaced, as ReadStat reads the header, by
  // the largest count, so that every case the file holds is read.
  bool unknownCaseCount = false;
  bool littleEndian = true;
  // A read that got some but not all of the bytes asked for: the file ends
  // inside what ReadStat was reading.
  bool endedInside = false;
};

// Where an SPSS file's header keeps its 32-bit case count.
constexpr uint64_t kSavCaseCountAt = 80;

int InputOpen(const char*, void* io) {
  static_cast<Input*>(io)->position = 0;
  return static_cast<Input*>(io)->fd;
}
int InputClose(void*) { return 0; }  // closed with the input
readstat_off_t InputSeek(readstat_off_t offset, readstat_io_flags_t whence, void* io) {
  Input& input = *static_cast<Input*>(io);
  const int64_t from = whence == READSTAT_SEEK_SET   ? 0
                       : whence == READSTAT_SEEK_CUR ? input.position
                                                     : static_cast<int64_t>(input.end);
  const int64_t to = from + static_cast<int64_t>(offset);
  if (to < 0) {
    errno = EINVAL;
    return -1;
  }
  input.position = to;
  return to;
}
ssize_t InputRead(void* buffer, size_t bytes, void* io) {
  Input& input = *static_cast<Input*>(io);
  const auto at = static_cast<uint64_t>(input.position);
  bytes = at >= input.end ? 0 : static_cast<size_t>(std::min<uint64_t>(bytes, input.end - at));
  const size_t asked = bytes;
  size_t done = 0;
  while (done < bytes) {
    const ssize_t n =
        pread(input.fd, static_cast<char*>(buffer) + done, bytes - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (input.readErrno == 0) input.readErrno = errno;
      input.position += static_cast<int64_t>(done);
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  input.position += static_cast<int64_t>(done);
  if (done > 0 && done < asked) input.endedInside = true;
  if (input.unknownCaseCount && at <= kSavCaseCountAt && at + done >= kSavCaseCountAt + 4) {
    // The largest count in the file's own byte order: ReadStat then reads
    // cases until the file ends.
    char* count = static_cast<char*>(buffer) + (kSavCaseCountAt - at);
    std::memset(count, 0xFF, 4);
    count[input.littleEndian ? 3 : 0] = 0x7F;
  }
  return static_cast<ssize_t>(done);
}
readstat_error_t InputUpdate(long, readstat_progress_handler, void*, void*) { return READSTAT_OK; }

// ReadStat's reads as it asks for them. A read that brings fewer bytes than
// asked means the file ends inside what ReadStat was reading, unless it
// brings none of a field of four bytes or fewer: that is how the value labels
// of a Stata file before format 117, which run to the end of the file, are
// seen to end.
ssize_t NotedRead(void* buffer, size_t bytes, void* io) {
  const ssize_t got = InputRead(buffer, bytes, io);
  if (got >= 0 && static_cast<size_t>(got) < bytes && (got > 0 || bytes > 4))
    static_cast<Input*>(io)->endedInside = true;
  return got;
}

// The members of a SAS transport file: where each starts and its name.
struct XportMember {
  uint64_t offset = 0;
  std::string name;
};

std::vector<XportMember> XportMembers(int fd, uint64_t size) {
  static constexpr std::string_view kMember = "HEADER RECORD*******MEMBER  HEADER RECORD!!!!!!!";
  static constexpr std::string_view kMemberV8 = "HEADER RECORD*******MEMBV8  HEADER RECORD!!!!!!!";
  constexpr size_t kRecord = 80;
  std::vector<XportMember> members;
  std::vector<char> chunk(kRecord * 8192);
  for (uint64_t at = 0; at < size; at += chunk.size()) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - at));
    if (!ReadAt(fd, chunk.data(), want, at)) break;
    for (size_t r = 0; r + kRecord <= want; r += kRecord) {
      const std::string_view record(chunk.data() + r, kRecord);
      const bool v8 = record.substr(0, kMemberV8.size()) == kMemberV8;
      if (!v8 && record.substr(0, kMember.size()) != kMember) continue;
      XportMember member;
      member.offset = at + r;
      // The member's descriptor follows its header and the descriptor
      // header: "SAS     " and the data set's name (8 bytes, 32 in V8).
      char descriptor[kRecord];
      if (member.offset + 3 * kRecord <= size &&
          ReadAt(fd, descriptor, kRecord, member.offset + 2 * kRecord)) {
        std::string name(descriptor + 8, v8 ? 32 : 8);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
        member.name = Printable(name.c_str());
      }
      if (member.name.empty()) member.name = "member " + std::to_string(members.size() + 1);
      members.push_back(std::move(member));
    }
  }
  return members;
}

struct ParserFree {
  void operator()(readstat_parser_t* parser) const { readstat_parser_free(parser); }
};

const char* ReaderName(StatFormat format) {
  switch (format) {
    case StatFormat::Sav:
    case StatFormat::Por:
      return "spss";
    case StatFormat::Dta:
      return "stata";
    case StatFormat::Sas7bdat:
    case StatFormat::Xport:
      return "sas";
  }
  return "";
}

}  // namespace

const char* StatFormatKind(StatFormat format) {
  switch (format) {
    case StatFormat::Sav:
    case StatFormat::Por:
      return "an SPSS file";
    case StatFormat::Dta:
      return "a Stata file";
    case StatFormat::Sas7bdat:
    case StatFormat::Xport:
      return "a SAS file";
  }
  return "";
}

bool StatFormatOfContent(const std::string& head, StatFormat& format) {
  if (StartsWith(head, "$FL2") || StartsWith(head, "$FL3")) {
    format = StatFormat::Sav;
    return true;
  }
  if (StartsWith(head, "<stata_dta>")) {
    format = StatFormat::Dta;
    return true;
  }
  // Stata 8 to 13: the format version, the byte order (1 high-low, 2
  // low-high), the file type 1 and an unused byte.
  if (head.size() >= 4) {
    const auto version = static_cast<unsigned char>(head[0]);
    const auto order = static_cast<unsigned char>(head[1]);
    if (version >= 0x66 && version <= 0x73 && (order == 1 || order == 2) && head[2] == 1) {
      format = StatFormat::Dta;
      return true;
    }
  }
  static constexpr unsigned char kSasMagic[32] = {
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC2, 0xEA, 0x81, 0x60,
      0xB3, 0x14, 0x11, 0xCF, 0xBD, 0x92, 0x08, 0x00, 0x09, 0xC7, 0x31, 0x8C, 0x18, 0x1F, 0x10, 0x11};
  if (head.size() >= sizeof kSasMagic && std::memcmp(head.data(), kSasMagic, sizeof kSasMagic) == 0) {
    format = StatFormat::Sas7bdat;
    return true;
  }
  if (StartsWith(head, "HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!") ||
      StartsWith(head, "HEADER RECORD*******LIBV8   HEADER RECORD!!!!!!!")) {
    format = StatFormat::Xport;
    return true;
  }
  // A portable file starts with a 200-byte title and a 256-byte character
  // table, in lines of 80 characters; its signature follows them, pushed on
  // by the line ends before it (at most five of two bytes).
  for (size_t at = 456; at <= 466; ++at) {
    if (StartsWith(head, "SPSSPORT", at)) {
      format = StatFormat::Por;
      return true;
    }
  }
  return false;
}

namespace {

// One pass of ReadStat over the file. encoding, when not null, tells ReadStat
// the code page of the file's texts; kBytesThroughLatin1 has it hand on the
// bytes of every text (see StatParse::SetBytesThroughLatin1).
struct Pass {
  std::unique_ptr<StatParse> parse;
  std::shared_ptr<WorkTable> table;  // null when checkUtf8 found texts that are not UTF-8
};

// The width of an entry of a Stata file's list of label set names, from the
// format of the file: 9 bytes before format 110 (names of 8 characters), 33
// up to format 117, 129 after (32 characters of up to four bytes each).
size_t StataLabelSetWidth(int fd) {
  char head[64] = {};
  if (!ReadAt(fd, head, sizeof head, 0)) return 9;
  const std::string_view text(head, sizeof head);
  if (text.substr(0, 11) == "<stata_dta>") {
    const size_t at = text.find("<release>");
    return at != std::string_view::npos && text.substr(at + 9, 3) == "117" ? 33 : 129;
  }
  return static_cast<unsigned char>(head[0]) < 110 ? 9 : 33;
}

constexpr const char* kBytesThroughLatin1 = "ISO-8859-1";

Pass ParseFile(const std::string& path, StatFormat format, Input& input, const char* encoding, bool checkUtf8,
               int64_t declaredCases, StepProgress* progress) {
  input.position = 0;
  input.readErrno = 0;
  input.endedInside = false;
  std::unique_ptr<readstat_parser_t, ParserFree> parser(readstat_parser_init());
  if (!parser) throw FileError(Quoted(path) + " cannot be read: out of memory.");
  // ReadStat reads exactly the file we opened, never the path again.
  readstat_set_open_handler(parser.get(), InputOpen);
  readstat_set_close_handler(parser.get(), InputClose);
  readstat_set_seek_handler(parser.get(), InputSeek);
  readstat_set_read_handler(parser.get(), NotedRead);
  readstat_set_update_handler(parser.get(), InputUpdate);
  readstat_set_io_ctx(parser.get(), &input);
  // ReadStat's SPSS reader takes the code page from the file alone: told
  // cp1252 for a file that names none, it passes the bytes on as they are.
  const bool cp1252AsIs =
      format == StatFormat::Sav && encoding != nullptr && std::string_view(encoding) == "WINDOWS-1252";
  if (encoding != nullptr && !cp1252AsIs) readstat_set_file_character_encoding(parser.get(), encoding);

  Pass pass;
  pass.parse = std::make_unique<StatParse>(path, progress);
  StatParse* parse = pass.parse.get();
  parse->SetDeclaredRows(declaredCases);
  if (encoding != nullptr && std::string_view(encoding) == kBytesThroughLatin1)
    parse->SetBytesThroughLatin1();
  if (format == StatFormat::Dta) parse->SetLabelSetWidth(StataLabelSetWidth(input.fd));
  readstat_set_metadata_handler(parser.get(), StatParse::OnMetadata);
  readstat_set_variable_handler(parser.get(), StatParse::OnVariable);
  readstat_set_value_label_handler(parser.get(), StatParse::OnValueLabel);
  readstat_set_value_handler(parser.get(), StatParse::OnValue);
  readstat_set_error_handler(parser.get(), StatParse::OnError);

  SetStage(progress, "Reading the table");
  readstat_error_t error = READSTAT_OK;
  const char* name = path.c_str();
  switch (format) {
    case StatFormat::Sav:
      error = readstat_parse_sav(parser.get(), name, parse);
      break;
    case StatFormat::Por:
      error = readstat_parse_por(parser.get(), name, parse);
      break;
    case StatFormat::Dta:
      error = readstat_parse_dta(parser.get(), name, parse);
      break;
    case StatFormat::Sas7bdat:
      error = readstat_parse_sas7bdat(parser.get(), name, parse);
      break;
    case StatFormat::Xport:
      error = readstat_parse_xport(parser.get(), name, parse);
      break;
  }
  // Told the texts are UTF-8, ReadStat may itself refuse bytes that are not.
  if (checkUtf8 && error >= READSTAT_ERROR_CONVERT && error <= READSTAT_ERROR_CONVERT_LONG_STRING)
    return pass;
  // Told to expect the largest count, ReadStat says the cases ran out; what
  // the file holds is compared with what its header declares afterwards.
  if (input.unknownCaseCount && error == READSTAT_ERROR_ROW_COUNT_MISMATCH) error = READSTAT_OK;
  parse->Finish(error, input.readErrno);
  if (format == StatFormat::Sas7bdat && parse->VariableCount() == 0)
    throw FileError(Quoted(path) +
                    " cannot be read: it describes no variables, so it is damaged or no SAS data set.");
  if (format == StatFormat::Dta && input.endedInside) {
    throw FileError(Quoted(path) +
                    " cannot be read: it is truncated: it ends inside its value labels, so the labels of its "
                    "codes would be lost.");
  }
  pass.table = parse->TakeTable(ReaderName(format), checkUtf8, cp1252AsIs);
  return pass;
}

// Buffered reads of an SPSS file's dictionary, in the file's byte order.
class DictionaryReader {
 public:
  DictionaryReader(int fd, uint64_t size, bool little) : fd_(fd), size_(size), little_(little) {}
  uint64_t At() const { return at_; }
  bool Skip(uint64_t bytes) {
    if (bytes > size_ - at_) return false;
    at_ += bytes;
    return true;
  }
  bool Read(char* out, size_t bytes) {
    if (bytes > size_ - at_) return false;
    while (bytes > 0) {
      if (at_ < start_ || at_ >= start_ + buffer_.size()) {
        start_ = at_;
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, size_ - at_)));
        if (!ReadAt(fd_, buffer_.data(), buffer_.size(), start_)) return false;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(bytes, start_ + buffer_.size() - at_));
      std::memcpy(out, buffer_.data() + (at_ - start_), take);
      out += take;
      at_ += take;
      bytes -= take;
    }
    return true;
  }
  bool Int(int32_t& value) {
    unsigned char bytes[4];
    if (!Read(reinterpret_cast<char*>(bytes), 4)) return false;
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) word |= static_cast<uint32_t>(bytes[little_ ? k : 3 - k]) << (8 * k);
    value = static_cast<int32_t>(word);
    return true;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  int fd_;
  uint64_t size_;
  bool little_;
  uint64_t at_ = 0;
  uint64_t start_ = 0;
  std::vector<char> buffer_;
};

// True when an SPSS file declares its texts UTF-8: its character encoding
// record names UTF-8 or, without one, its machine record gives code page
// 65001. The records before the data are walked; false for a dictionary
// that cannot be walked, which ReadStat then refuses for its own reason.
bool SavDeclaresUtf8(int fd, uint64_t size) {
  char header[68];
  if (size < 176 || !ReadAt(fd, header, sizeof header, 0)) return false;
  if (std::memcmp(header, "$FL2", 4) != 0 && std::memcmp(header, "$FL3", 4) != 0) return false;
  // The layout code, 2 or 3, tells the byte order.
  const bool little = header[64] == 2 || header[64] == 3;
  DictionaryReader in(fd, size, little);
  if (!in.Skip(176)) return false;
  std::string encoding;
  bool haveEncoding = false;
  int32_t characterCode = 0;
  for (;;) {
    int32_t type = 0;
    if (!in.Int(type)) return false;
    if (type == 999) break;
    if (type == 2) {  // a variable
      int32_t fields[5];
      for (int32_t& field : fields)
        if (!in.Int(field)) return false;
      const int32_t hasLabel = fields[1];
      const int32_t missing = fields[2];
      if (missing < -3 || missing > 3 || !in.Skip(8)) return false;
      if (hasLabel == 1) {
        int32_t length = 0;
        if (!in.Int(length) || length < 0 || !in.Skip((static_cast<uint64_t>(length) + 3) / 4 * 4))
          return false;
      }
      if (!in.Skip(static_cast<uint64_t>(std::abs(missing)) * 8)) return false;
    } else if (type == 3) {  // value labels: the value, the label's length and the label, to 8 bytes
      int32_t count = 0;
      if (!in.Int(count) || count < 0) return false;
      for (int32_t k = 0; k < count; ++k) {
        char length = 0;
        if (!in.Skip(8) || !in.Read(&length, 1)) return false;
        const uint64_t padded = (static_cast<uint64_t>(static_cast<unsigned char>(length)) + 1 + 7) / 8 * 8;
        if (!in.Skip(padded - 1)) return false;
      }
    } else if (type == 4 || type == 6) {  // the variables labelled; document lines of 80 bytes
      int32_t count = 0;
      if (!in.Int(count) || count < 0 || !in.Skip(static_cast<uint64_t>(count) * (type == 4 ? 4 : 80)))
        return false;
    } else if (type == 7) {
      int32_t subtype = 0;
      int32_t width = 0;
      int32_t count = 0;
      if (!in.Int(subtype) || !in.Int(width) || !in.Int(count) || width < 0 || count < 0) return false;
      const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(count);
      if (subtype == 3 && width == 4 && count >= 8) {
        int32_t fields[8];
        for (int32_t& field : fields)
          if (!in.Int(field)) return false;
        characterCode = fields[7];
        if (!in.Skip(bytes - 32)) return false;
      } else if (subtype == 20 && width == 1 && count < 256) {
        encoding.resize(static_cast<size_t>(count));
        if (!in.Read(encoding.data(), encoding.size())) return false;
        haveEncoding = true;
      } else if (!in.Skip(bytes)) {
        return false;
      }
    } else {
      return false;
    }
  }
  if (haveEncoding) {
    for (char& c : encoding) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return encoding == "UTF-8" || encoding == "UTF8";
  }
  return characterCode == 65001;
}

std::string Listed(const std::vector<XportMember>& members, size_t from) {
  std::string list;
  for (size_t k = from; k < members.size(); ++k) {
    if (k > from) list += k + 1 == members.size() ? " and " : ", ";
    list += members[k].name;
  }
  return list;
}

}  // namespace

std::shared_ptr<WorkTable> ReadStatFile(const std::string& path, StatFormat format,
                                        std::vector<std::string>* notes, StepProgress* progress) {
  return ReadStatFile(TableInput::Open(path, StatFormatKind(format), progress), format, notes, progress);
}

std::shared_ptr<WorkTable> ReadStatFile(const TableInput& source, StatFormat format,
                                        std::vector<std::string>* notes, StepProgress* progress) {
  const std::string& path = source.Path();
  const uint64_t size = source.Size();
  Input input;
  input.fd = source.Fd();
  input.end = size;
  std::vector<std::string> found;

  if (format == StatFormat::Xport) {
    if (size % 80 != 0) {
      throw FileError(Quoted(path) + " cannot be read: it is damaged: its " + std::to_string(size) +
                      " bytes are no whole number of the 80-byte records a transport file is made of.");
    }
    const std::vector<XportMember> members = XportMembers(input.fd, size);
    if (members.size() > 1) {
      // ReadStat reads a transport file as one data set: the first member
      // alone is read, as if the file ended where the second begins.
      input.end = members[1].offset;
      found.push_back(Quoted(path) + " holds " + std::to_string(members.size()) +
                      " data sets; only the first, " + members[0].name + ", was read.\n" +
                      Listed(members, 1) + (members.size() == 2 ? " was" : " were") + " left out.");
    }
  }

  // An SPSS file may hold more cases than its header declares.
  int64_t declaredCases = -1;
  if (format == StatFormat::Sav) {
    char header[84];
    if (size >= sizeof header && ReadAt(input.fd, header, sizeof header, 0) &&
        std::memcmp(header, "$FL2", 4) == 0) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(header);
      const auto Int32 = [bytes](size_t at, bool little) {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
          value |= static_cast<uint32_t>(bytes[at + (little ? k : 3 - k)]) << (8 * k);
        return static_cast<int32_t>(value);
      };
      // The layout code, 2 or 3, tells the byte order.
      const int32_t layout = Int32(64, true);
      const bool little = layout == 2 || layout == 3;
      declaredCases = Int32(kSavCaseCountAt, little);
      input.unknownCaseCount = declaredCases >= 0;
      input.littleEndian = little;
    }
  }

  // Stata files before format 118 declare no code page, nor do SPSS files
  // without an encoding record: their texts are UTF-8 when all are valid
  // UTF-8 and some use characters of several bytes (as current writers
  // make them), else cp1252. Format 117 is tagged like the later ones, but
  // ReadStat would take its texts for cp1252 whatever they are, and writers
  // other than Stata 13 put UTF-8 in it.
  const bool oldStata = format == StatFormat::Dta && size > 0 && [&input] {
    char head[64] = {};
    if (!ReadAt(input.fd, head, 1, 0)) return false;
    if (head[0] != '<') return true;
    if (!ReadAt(input.fd, head, sizeof head, 0)) return false;
    const std::string_view text(head, sizeof head);
    const size_t at = text.find("<release>");
    return text.substr(0, 11) == "<stata_dta>" && at != std::string_view::npos &&
           text.substr(at + 9, 3) == "117";
  }();
  // Whether an SPSS file declares its code page is known only once it is
  // read, so its texts are checked the first time: without a declaration
  // ReadStat passes them on as they are, and bytes that are not UTF-8 must
  // not be refused before cp1252 is tried.
  //
  // An SPSS file that declares UTF-8 may hold cp1252 all the same, which
  // ReadStat cuts short at the first byte that is not UTF-8 when that byte
  // ends a text, without a word: its bytes are read as they are, and then
  // as UTF-8 when they all are, else as cp1252 with a note.
  const bool sav = format == StatFormat::Sav;
  const bool declaredUtf8 = sav && SavDeclaresUtf8(input.fd, size);
  Pass pass = ParseFile(path, format, input,
                        oldStata       ? "UTF-8"
                        : declaredUtf8 ? kBytesThroughLatin1
                                       : nullptr,
                        oldStata || sav, declaredCases, progress);
  const bool guessed = oldStata || (sav && !declaredUtf8 && pass.parse->Encoding().empty());
  // A declared code page whose texts still fail: read again for the reason.
  if (sav && !guessed && !pass.table)
    pass = ParseFile(path, format, input, nullptr, false, declaredCases, progress);
  std::string codepage;
  if (guessed) {
    if (pass.table && pass.parse->SawManyByteCharacters()) {
      codepage = "utf-8";
    } else {
      // Told UTF-8, ReadStat's Stata reader cuts a label short at its first
      // byte that is not UTF-8, without a word: texts that look like plain
      // ASCII may have lost their accented letters, so the file is read
      // again. (The SPSS reader passes bytes on as they are.)
      if (!pass.table || oldStata)
        pass = ParseFile(path, format, input, "WINDOWS-1252", false, declaredCases, progress);
      codepage = "cp1252";
    }
  }
  std::shared_ptr<WorkTable> table = pass.table;
  const StatParse::NotUtf8& notUtf8 = pass.parse->FirstNotUtf8();
  if (declaredUtf8 && notUtf8.column >= 0) {
    const std::string variable = Cp1252ToUtf8(table->Field(notUtf8.column).Name);
    const std::string text = "\"" + Cp1252ToUtf8(notUtf8.text) + "\"";
    const std::string where =
        notUtf8.name
            ? "the name of variable " + std::to_string(notUtf8.column + 1) + ", " + text + ","
            : "variable " + variable + " holds " + text +
                  (notUtf8.row > 0 ? " in row " + std::to_string(notUtf8.row) : std::string()) + ", which";
    found.push_back(Quoted(path) + " declares its texts UTF-8, but " + where +
                    " is not UTF-8.\nAll its texts were read as cp1252.");
  }
  if (!codepage.empty()) {
    TableOrigin origin = table->Origin();
    origin.codepage = codepage;
    table->SetOrigin(std::move(origin));
  }

  if (declaredCases >= 0) {
    const int64_t read = table->RowCount();
    if (read < declaredCases) {
      throw FileError(Quoted(path) + " cannot be read: it is truncated: its header declares " +
                      std::to_string(declaredCases) + " cases but it holds " + std::to_string(read) + ".");
    }
    if (read > declaredCases) {
      found.push_back(Quoted(path) + " holds " + std::to_string(read) + " cases, more than the " +
                      std::to_string(declaredCases) + " its header declares.\nAll " + std::to_string(read) +
                      " were read; the header is likely damaged.");
    }
  }

  std::vector<std::string> more = pass.parse->Notes(format == StatFormat::Dta);
  found.insert(found.end(), more.begin(), more.end());
  if (notes != nullptr) *notes = std::move(found);
  return table;
}

}  // namespace vorn::readers

#include "data/Workbook.h"

#include <expat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Progress.h"
#include "data/TableReaders.h"

namespace vorn::readers {

namespace {

// The largest sheet either program makes; a cell beyond it is damage.
constexpr int64_t kMaxRows = 1048576;
constexpr int64_t kMaxColumns = 16384;
constexpr size_t kChunkBytes = size_t{64} << 10;

FileError Refused(const std::string& path, const std::string& reason) {
  return FileError(Quoted(path) + " cannot be read: " + reason);
}

// --- the archive ------------------------------------------------------------

class Archive {
 public:
  Archive(const std::string& path, const WorkbookLimits& limits) : path_(path), limits_(limits) {
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size, "a workbook");
    int error = 0;
    zip_.reset(zip_fdopen(fd, ZIP_RDONLY, &error));
    if (!zip_) {
      // libzip takes the descriptor only when it opens the archive.
      close(fd);
      if (error == ZIP_ER_NOZIP) throw Refused(path, "it is not a zip archive, as a workbook is");
      if (error == ZIP_ER_INCONS)
        throw Refused(path, "its zip archive is damaged (its directory does not match its parts)");
      zip_error_t detail;
      zip_error_init_with_code(&detail, error);
      const std::string text = zip_error_strerror(&detail);
      zip_error_fini(&detail);
      throw Refused(path, "its zip archive cannot be opened (" + text + ")");
    }
    const zip_int64_t count = zip_get_num_entries(zip_.get(), 0);
    if (count < 0 || static_cast<uint64_t>(count) > limits_.maxParts)
      throw Refused(path, "its zip archive holds more parts than a workbook has");
    for (zip_int64_t k = 0; k < count; ++k) {
      zip_stat_t stat;
      if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(k), 0, &stat) != 0) continue;
      if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
        throw Refused(
            path,
            "it is encrypted (protected with a password).\nSave it without a password and read it again");
    }
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool Has(const std::string& name) const { return zip_name_locate(zip_.get(), name.c_str(), 0) >= 0; }

  // Hands the part's bytes to sink, a piece at a time; false when the
  // archive has no part of this name.
  bool Stream(const std::string& name, uint64_t limit, const std::function<void(const char*, size_t)>& sink,
              StepProgress* progress) {
    const zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), 0);
    if (index < 0) return false;
    zip_stat_t stat;
    if (zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0)
      throw Refused(path_, "its part " + name + " is damaged");
    limit = std::min(limit, limits_.maxPartBytes);
    if (stat.size > limit)
      throw Refused(path_, "its part " + name + " would expand to " + std::to_string(stat.size) +
                               " bytes, more than a workbook part may have (" + std::to_string(limit) + ")");
    if (stat.size >= limits_.ratioFloorBytes &&
        stat.size / std::max<zip_uint64_t>(stat.comp_size, 1) > limits_.maxRatio)
      throw Refused(path_, "its part " + name + " expands " +
                               std::to_string(stat.size / std::max<zip_uint64_t>(stat.comp_size, 1)) +
                               " times, far more than a workbook's XML does, as a zip bomb would");
    zip_file_t* file = zip_fopen_index(zip_.get(), static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
      const zip_error_t* error = zip_get_error(zip_.get());
      if (zip_error_code_zip(error) == ZIP_ER_NOPASSWD || zip_error_code_zip(error) == ZIP_ER_WRONGPASSWD)
        throw Refused(
            path_,
            "it is encrypted (protected with a password).\nSave it without a password and read it again");
      throw Refused(path_, "its part " + name + " cannot be opened (" +
                               zip_error_strerror(zip_get_error(zip_.get())) + ")");
    }
    struct Closer {
      zip_file_t* file;
      ~Closer() { zip_fclose(file); }
    } closer{file};
    SetStage(progress, "Reading the workbook", stat.size);
    std::vector<char> buffer(kChunkBytes);
    uint64_t total = 0;
    for (;;) {
      CheckStop(progress);
      const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
      if (n < 0) {
        throw Refused(
            path_, "its part " + name + " is damaged (" + zip_error_strerror(zip_file_get_error(file)) + ")");
      }
      if (n == 0) break;
      total += static_cast<uint64_t>(n);
      // The directory's size is checked above; a part that runs past it is
      // damaged, or made to deceive that check.
      if (total > stat.size) throw Refused(path_, "its part " + name + " is longer than its archive says");
      sink(buffer.data(), static_cast<size_t>(n));
      AdvanceProgress(progress, static_cast<uint64_t>(n));
    }
    if (total != stat.size) throw Refused(path_, "its part " + name + " is shorter than its archive says");
    return true;
  }

 private:
  std::string path_;
  WorkbookLimits limits_;
  // Owned from the start, so that a refusal in the constructor closes it too.
  struct Discard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
  };
  std::unique_ptr<zip_t, Discard> zip_;
};

// --- XML --------------------------------------------------------------------

// An element's name without its namespace (expat gives "uri\1local").
std::string_view Local(const char* name) {
  const char* mark = std::strrchr(name, '\1');
  return mark != nullptr ? std::string_view(mark + 1) : std::string_view(name);
}

// The value of the attribute of this local name (and a namespace holding
// uriPart, when given), or null.
const char* Attr(const char** attrs, std::string_view local, std::string_view uriPart = {}) {
  for (size_t k = 0; attrs[k] != nullptr; k += 2) {
    const std::string_view name(attrs[k]);
    if (Local(attrs[k]) != local) continue;
    if (!uriPart.empty() && name.find(uriPart) == std::string_view::npos) continue;
    return attrs[k + 1];
  }
  return nullptr;
}

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void Start(std::string_view name, const char** attrs) = 0;
  virtual void End(std::string_view name) = 0;
  virtual void Text(std::string_view) {}
  // True once the handler has all it wants: the rest of the part is skipped.
  bool finished = false;
};

struct XmlContext {
  XmlHandler* handler;
  XML_Parser parser;
  std::exception_ptr failure;
};

// Exceptions must not cross expat's C frames: they are kept and the parse
// stopped, then thrown again once expat has returned.
template <class Work>
void Guard(XmlContext* c, const Work& work) {
  if (c->failure || c->handler->finished) return;
  try {
    work();
  } catch (...) {
    c->failure = std::current_exception();
  }
  if (c->failure || c->handler->finished) XML_StopParser(c->parser, XML_FALSE);
}

// Streams one part of the archive through expat into the handler.
bool ParseXmlPart(Archive& archive, const std::string& path, const std::string& name, XmlHandler& handler,
                  StepProgress* progress, uint64_t limit = UINT64_MAX) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, '\1');
  if (parser == nullptr) throw std::bad_alloc();
  struct Freer {
    XML_Parser parser;
    ~Freer() { XML_ParserFree(parser); }
  } freer{parser};
  XmlContext context{&handler, parser, nullptr};
  XML_SetUserData(parser, &context);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* element, const XML_Char** attrs) {
        auto* c = static_cast<XmlContext*>(data);
        Guard(c, [&] { c->handler->Start(Local(element), attrs); });
      },
      [](void* data, const XML_Char* element) {
        auto* c = static_cast<XmlContext*>(data);
        Guard(c, [&] { c->handler->End(Local(element)); });
      });
  XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
    auto* c = static_cast<XmlContext*>(data);
    Guard(c, [&] { c->handler->Text(std::string_view(text, static_cast<size_t>(length))); });
  });
  const auto Fail = [&]() {
    if (context.failure) std::rethrow_exception(context.failure);
    throw Refused(path, "its part " + name + " is not well-formed XML (line " +
                            std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                            XML_ErrorString(XML_GetErrorCode(parser)) + ")");
  };
  const bool found = archive.Stream(
      name, limit,
      [&](const char* bytes, size_t size) {
        if (handler.finished) return;
        if (XML_Parse(parser, bytes, static_cast<int>(size), XML_FALSE) == XML_STATUS_ERROR) {
          if (handler.finished && !context.failure) return;
          Fail();
        }
      },
      progress);
  if (!found) return false;
  if (!handler.finished && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR) {
    if (!(handler.finished && !context.failure)) Fail();
  }
  if (context.failure) std::rethrow_exception(context.failure);
  return true;
}

// --- values -----------------------------------------------------------------

// The shortest decimal text that reads back as the number, never with an
// exponent (so that it is a number to every reader of the table).
std::string NumberText(double value) {
  if (value == 0) return "0";
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

bool ParseNumber(std::string_view text, double& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// Days since 1970-01-01 of a civil date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

std::string DateTimeText(int64_t y, unsigned m, unsigned d, int64_t seconds, bool withTime) {
  char text[48];
  if (withTime) {
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
  }
  return text;
}

enum class DateStyle { None, Date, DateTime, Time };

// A serial date of a workbook as text; false for a serial no date has. A
// format that shows a time alone shows the time of day alone: the day of a
// serial below 1 is no date at all.
bool SerialDateText(double serial, bool date1904, DateStyle style, std::string& text) {
  if (!(serial >= 0) || serial >= 2958466) return false;  // past 9999-12-31
  const auto total = static_cast<int64_t>(std::llround(serial * 86400));
  int64_t days = total / 86400;
  const int64_t seconds = total % 86400;
  if (style == DateStyle::Time) {
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    text = clock;
    return true;
  }
  const bool withTime = style == DateStyle::DateTime;
  int64_t y;
  unsigned m, d;
  if (date1904) {
    CivilFromDays(DaysFromCivil(1904, 1, 1) + days, y, m, d);
  } else if (days == 60) {
    // The day Excel counts in 1900, which was no leap year.
    y = 1900, m = 2, d = 29;
  } else {
    if (days > 60) --days;
    CivilFromDays(DaysFromCivil(1899, 12, 31) + days, y, m, d);
  }
  text = DateTimeText(y, m, d, seconds, withTime);
  return true;
}

// An ISO 8601 date or date and time ("2024-03-01", "2024-03-01T12:30:00.5Z")
// as the table shows it; the text as it stands when it is none.
std::string IsoDateText(std::string_view iso) {
  unsigned y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  const std::string text(iso.substr(0, 40));
  int used = 0;
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u%n", &y, &m, &d, &used) != 3 || used != 10 || m < 1 || m > 12 ||
      d < 1 || d > 31)
    return std::string(iso);
  if (text.size() > 10 && text[10] == 'T') {
    if (std::sscanf(text.c_str() + 11, "%2u:%2u:%2u", &hh, &mm, &ss) < 2 || hh > 23 || mm > 59 || ss > 60)
      return std::string(iso);
    if (hh != 0 || mm != 0 || ss != 0) return DateTimeText(y, m, d, hh * 3600 + mm * 60 + ss, true);
  }
  return DateTimeText(y, m, d, 0, false);
}

// Whether a number format shows a date, a time or both; elapsed times
// ([h]:mm) are numbers.
DateStyle StyleOfFormatCode(std::string_view code) {
  bool date = false;
  bool time = false;
  bool month = false;
  for (size_t k = 0; k < code.size(); ++k) {
    const char c = code[k];
    if (c == ';') break;  // the first section is that of positive numbers
    if (c == '"') {
      const size_t close = code.find('"', k + 1);
      if (close == std::string_view::npos) break;
      k = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++k;
    } else if (c == '[') {
      const size_t close = code.find(']', k + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(k + 1, close - k - 1);
      if (!inside.empty() && std::strchr("hHmMsS", inside.front()) != nullptr) return DateStyle::None;
      k = close;
    } else {
      switch (c) {
        case 'y':
        case 'Y':
        case 'd':
        case 'D':
          date = true;
          break;
        case 'h':
        case 'H':
        case 's':
        case 'S':
          time = true;
          break;
        case 'm':
        case 'M':
          month = true;
          break;
        default:
          break;
      }
    }
  }
  if (month && !time) date = true;
  if (date && !time) return DateStyle::Date;
  if (date && time) return DateStyle::DateTime;
  if (time) return DateStyle::Time;
  return DateStyle::None;
}

DateStyle StyleOfBuiltinFormat(int id) {
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
    return DateStyle::Date;
  if (id == 22) return DateStyle::DateTime;
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47) return DateStyle::Time;
  return DateStyle::None;
}

// --- the sheet as columns of codes ----------------------------------------------

struct Cell {
  int64_t col;
  std::string text;
  bool number;
};

struct CellRange {
  int64_t row1, col1, row2, col2;
};

class SheetBuilder {
 public:
  explicit SheetBuilder(const std::string& path) : path_(path) {}

  // Adds a row (0-based; the first is the field names) of non-empty cells.
  void AddRow(int64_t row, const std::vector<Cell>& cells) {
    if (cells.empty()) return;
    if (row >= kMaxRows) throw Refused(path_, "it has more rows than a sheet holds");
    if (row < rows_) throw Refused(path_, "its rows are out of order, as no workbook writes them");
    for (const Cell& cell : cells) {
      if (cell.col >= kMaxColumns) throw Refused(path_, "it has more columns than a sheet holds");
      while (static_cast<int64_t>(columns_.size()) <= cell.col) columns_.emplace_back();
      Column& column = columns_[static_cast<size_t>(cell.col)];
      const auto [at, added] = column.index.emplace(cell.text, static_cast<uint32_t>(column.texts.size()));
      if (added) column.texts.push_back(cell.text);
      column.codes.resize(static_cast<size_t>(row) + 1, 0);
      column.codes[static_cast<size_t>(row)] = at->second;
      if (row > 0 && !cell.number) column.allNumbers = false;
      if (row > 0) column.anyValue = true;
    }
    rows_ = row + 1;
  }

  // Empty rows up to this count (with the field names' row) join the table.
  void ExtendRows(int64_t rows) { rows_ = std::max(rows_, std::min(rows, kMaxRows)); }

  // Merged cells: the value stays in the first cell of each range.
  void Merge(const std::vector<CellRange>& ranges) {
    for (const CellRange& range : ranges) {
      const int64_t lastCol = std::min<int64_t>(range.col2, static_cast<int64_t>(columns_.size()) - 1);
      for (int64_t col = range.col1; col <= lastCol; ++col) {
        std::vector<uint32_t>& codes = columns_[static_cast<size_t>(col)].codes;
        const int64_t lastRow = std::min<int64_t>(range.row2, static_cast<int64_t>(codes.size()) - 1);
        for (int64_t row = range.row1; row <= lastRow; ++row) {
          if (row != range.row1 || col != range.col1) codes[static_cast<size_t>(row)] = 0;
        }
      }
    }
  }

  std::shared_ptr<WorkTable> Build(const std::string& sheet, const char* reader) {
    if (rows_ == 0 || columns_.empty())
      throw Refused(path_, "its sheet \"" + sheet + "\" holds no cells, not even a row of field names");
    std::vector<FieldDef> fields(columns_.size());
    for (size_t col = 0; col < columns_.size(); ++col) {
      const Column& column = columns_[col];
      fields[col].Name = column.codes.empty() ? std::string() : column.texts[column.codes[0]];
    }
    auto table = std::make_shared<WorkTable>(std::move(fields));
    const auto records = static_cast<size_t>(rows_ - 1);
    table->ReserveRows(records);
    std::vector<uint32_t> mapped(records);
    std::vector<uint32_t> lut;
    for (size_t col = 0; col < columns_.size(); ++col) {
      Column& column = columns_[col];
      lut.assign(column.texts.size(), UINT32_MAX);
      for (size_t row = 1; row <= records; ++row) {
        const uint32_t code = row < column.codes.size() ? column.codes[row] : 0;
        if (lut[code] == UINT32_MAX) lut[code] = table->Encode(static_cast<int>(col), column.texts[code]);
        mapped[row - 1] = lut[code];
      }
      table->AppendColumnCodes(static_cast<int>(col), mapped.data(), mapped.size());
      column = Column{};
    }
    table->CommitColumnRows();
    table->FinishLoading();
    CodePage codePage("UTF-8");
    ConvertTableToCp1252(*table, codePage, path_);
    for (int col = 0; col < table->FieldCount(); ++col) {
      FieldDef def = table->Field(col);
      const bool numbers = numberColumns_.size() > static_cast<size_t>(col) && numberColumns_[col];
      size_t width = 1;
      int decimals = 0;
      for (const std::string& text : table->Distinct(col)) {
        width = std::max(width, text.size());
        const size_t point = text.find('.');
        if (numbers && point != std::string::npos)
          decimals = std::max(decimals, static_cast<int>(text.size() - point - 1));
      }
      def.Type = numbers ? 'N' : 'C';
      def.Width = static_cast<int>(std::min<size_t>(width, INT_MAX));
      def.Decimals = decimals;
      table->SetFieldDef(col, std::move(def));
    }
    table->SetOrigin({reader, "utf-8"});
    return table;
  }

  // Called before Build: which columns are N.
  void SettleTypes() {
    numberColumns_.clear();
    for (const Column& column : columns_) numberColumns_.push_back(column.anyValue && column.allNumbers);
  }

 private:
  struct Column {
    Column() : texts{std::string()} { index.emplace(std::string(), 0); }
    std::vector<std::string> texts;  // code 0 is the empty text
    std::unordered_map<std::string, uint32_t> index;
    std::vector<uint32_t> codes;  // per row; rows past the end are empty
    bool allNumbers = true;
    bool anyValue = false;
  };
  std::string path_;
  std::vector<Column> columns_;
  std::vector<bool> numberColumns_;
  int64_t rows_ = 0;
};

// "AB12" as 0-based column and row; false when it is no cell reference.
bool ParseCellRef(std::string_view ref, int64_t& col, int64_t& row) {
  size_t k = 0;
  col = 0;
  while (k < ref.size() && std::isalpha(static_cast<unsigned char>(ref[k])) && k < 4) {
    col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[k])) - 'A' + 1);
    ++k;
  }
  if (k == 0) return false;
  row = 0;
  const size_t digits = k;
  while (k < ref.size() && ref[k] >= '0' && ref[k] <= '9' && k - digits < 8)
    row = row * 10 + (ref[k++] - '0');
  if (k == digits || k != ref.size() || row == 0) return false;
  --col;
  --row;
  return true;
}

bool ParseRange(std::string_view ref, CellRange& range) {
  const size_t colon = ref.find(':');
  if (colon == std::string_view::npos) return false;
  if (!ParseCellRef(ref.substr(0, colon), range.col1, range.row1) ||
      !ParseCellRef(ref.substr(colon + 1), range.col2, range.row2))
    return false;
  if (range.row2 < range.row1) std::swap(range.row1, range.row2);
  if (range.col2 < range.col1) std::swap(range.col1, range.col2);
  return true;
}

std::string MissingNote(const std::string& path, const std::string& sheet, size_t missing) {
  return Quoted(path) + ", sheet \"" + sheet + "\": " + std::to_string(missing) +
         (missing == 1 ? " formula has" : " formulas have") +
         " no value saved with it, as some programs write them; " +
         (missing == 1 ? "its cell is" : "their cells are") +
         " read as empty.\nOpen the workbook in a spreadsheet program and save it again to keep the values.";
}

[[noreturn]] void NoSuchSheet(const std::string& path, const std::string& sheet,
                              const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  throw Refused(path,
                "it holds no sheet named \"" + sheet + "\"" +
                    (names.empty() ? std::string(", and no sheet at all") : "; its sheets are " + list));
}

// --- Office Open XML ------------------------------------------------------------

struct XlsxSheet {
  std::string name;
  std::string part;
};

struct XlsxBook {
  std::vector<XlsxSheet> sheets;
  std::string sharedStrings;
  std::string styles;
  bool date1904 = false;
};

std::string ResolveTarget(const std::string& target) {
  std::string path = target;
  if (!path.empty() && path.front() == '/') {
    path.erase(0, 1);
  } else {
    path = "xl/" + path;
  }
  // "xl/../x" and "xl/./x".
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

XlsxBook ReadXlsxBook(Archive& archive, const std::string& path) {
  struct Rels : XmlHandler {
    std::map<std::string, std::pair<std::string, std::string>> byId;  // id: type, target
    void Start(std::string_view name, const char** attrs) override {
      if (name != "Relationship") return;
      const char* id = Attr(attrs, "Id");
      const char* type = Attr(attrs, "Type");
      const char* target = Attr(attrs, "Target");
      const char* mode = Attr(attrs, "TargetMode");
      if (id && type && target && !(mode && std::string_view(mode) == "External")) byId[id] = {type, target};
    }
    void End(std::string_view) override {}
  } rels;
  ParseXmlPart(archive, path, "xl/_rels/workbook.xml.rels", rels, nullptr, uint64_t{16} << 20);

  struct Book : XmlHandler {
    std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
    bool date1904 = false;
    void Start(std::string_view name, const char** attrs) override {
      if (name == "sheet") {
        const char* sheetName = Attr(attrs, "name");
        const char* id = Attr(attrs, "id", "relationships");
        sheets.emplace_back(sheetName ? sheetName : "", id ? id : "");
      } else if (name == "workbookPr") {
        const char* value = Attr(attrs, "date1904");
        date1904 = value && (std::string_view(value) == "1" || std::string_view(value) == "true");
      }
    }
    void End(std::string_view) override {}
  } book;
  if (!ParseXmlPart(archive, path, "xl/workbook.xml", book, nullptr, uint64_t{64} << 20))
    throw Refused(path, "it is a zip archive but not an Excel workbook: it has no part xl/workbook.xml");

  XlsxBook result;
  result.date1904 = book.date1904;
  for (const auto& [name, id] : book.sheets) {
    const auto found = rels.byId.find(id);
    result.sheets.push_back(
        {name, found == rels.byId.end() ? std::string() : ResolveTarget(found->second.second)});
  }
  for (const auto& [id, rel] : rels.byId) {
    const std::string& type = rel.first;
    if (type.size() >= 14 && type.compare(type.size() - 14, 14, "/sharedStrings") == 0)
      result.sharedStrings = ResolveTarget(rel.second);
    if (type.size() >= 7 && type.compare(type.size() - 7, 7, "/styles") == 0)
      result.styles = ResolveTarget(rel.second);
  }
  if (result.sharedStrings.empty()) result.sharedStrings = "xl/sharedStrings.xml";
  if (result.styles.empty()) result.styles = "xl/styles.xml";
  return result;
}

// The date style of each cell format (the s attribute of a cell).
std::vector<DateStyle> ReadXlsxStyles(Archive& archive, const std::string& path, const std::string& part) {
  struct Styles : XmlHandler {
    std::unordered_map<int, DateStyle> custom;
    std::vector<DateStyle> cellFormats;
    bool inCellXfs = false;
    void Start(std::string_view name, const char** attrs) override {
      if (name == "numFmt") {
        const char* id = Attr(attrs, "numFmtId");
        const char* code = Attr(attrs, "formatCode");
        if (id && code) custom[std::atoi(id)] = StyleOfFormatCode(code);
      } else if (name == "cellXfs") {
        inCellXfs = true;
      } else if (name == "xf" && inCellXfs) {
        const char* id = Attr(attrs, "numFmtId");
        const int format = id ? std::atoi(id) : 0;
        const auto found = custom.find(format);
        cellFormats.push_back(found != custom.end() ? found->second : StyleOfBuiltinFormat(format));
      }
    }
    void End(std::string_view name) override {
      if (name == "cellXfs") inCellXfs = false;
    }
  } styles;
  ParseXmlPart(archive, path, part, styles, nullptr, uint64_t{64} << 20);
  return std::move(styles.cellFormats);
}

std::vector<std::string> ReadSharedStrings(Archive& archive, const std::string& path, const std::string& part,
                                           uint64_t limit, StepProgress* progress) {
  struct Strings : XmlHandler {
    std::vector<std::string> texts;
    std::string current;
    bool inItem = false;
    int phonetic = 0;
    bool inText = false;
    void Start(std::string_view name, const char**) override {
      if (name == "si") {
        inItem = true;
        current.clear();
      } else if (name == "rPh") {
        ++phonetic;
      } else if (name == "t" && inItem && phonetic == 0) {
        inText = true;
      }
    }
    void End(std::string_view name) override {
      if (name == "si") {
        texts.push_back(std::move(current));
        current.clear();
        inItem = false;
      } else if (name == "rPh") {
        --phonetic;
      } else if (name == "t") {
        inText = false;
      }
    }
    void Text(std::string_view text) override {
      if (inText) current += text;
    }
  } strings;
  ParseXmlPart(archive, path, part, strings, progress, limit);
  return std::move(strings.texts);
}

class XlsxSheetHandler : public XmlHandler {
 public:
  XlsxSheetHandler(const std::string& path, const std::vector<std::string>& shared,
                   const std::vector<DateStyle>& styles, bool date1904, SheetBuilder& builder)
      : path_(path), shared_(shared), styles_(styles), date1904_(date1904), builder_(builder) {}

  void Start(std::string_view name, const char** attrs) override {
    if (name == "row") {
      const char* r = Attr(attrs, "r");
      int64_t row = row_ + 1;
      if (r != nullptr) {
        double value = 0;
        if (!ParseNumber(r, value) || value < 1 || value > kMaxRows)
          throw Refused(path_, "a row has no valid number");
        row = static_cast<int64_t>(value) - 1;
      }
      row_ = row;
      col_ = -1;
      cells_.clear();
      inRow_ = true;
    } else if (name == "c" && inRow_) {
      const char* r = Attr(attrs, "r");
      int64_t col = col_ + 1;
      if (r != nullptr) {
        int64_t row;
        if (!ParseCellRef(r, col, row))
          throw Refused(path_, std::string("its cell reference \"") + r + "\" is no cell");
      }
      col_ = col;
      lastCellRow_ = std::max(lastCellRow_, row_);
      const char* t = Attr(attrs, "t");
      type_ = t ? t : "n";
      const char* s = Attr(attrs, "s");
      style_ = s ? std::atoi(s) : 0;
      value_.clear();
      inline_.clear();
      haveValue_ = haveFormula_ = haveInline_ = false;
      inCell_ = true;
    } else if (inCell_ && name == "v") {
      capture_ = &value_;
      haveValue_ = true;
    } else if (inCell_ && name == "f") {
      haveFormula_ = true;
    } else if (inCell_ && name == "is") {
      haveInline_ = true;
    } else if (inCell_ && name == "rPh") {
      ++phonetic_;
    } else if (inCell_ && haveInline_ && name == "t" && phonetic_ == 0) {
      capture_ = &inline_;
    } else if (name == "dimension") {
      const char* ref = Attr(attrs, "ref");
      CellRange range;
      if (ref && ParseRange(ref, range)) dimensionRows = range.row2 + 1;
    } else if (name == "mergeCell") {
      CellRange range;
      const char* ref = Attr(attrs, "ref");
      if (ref && ParseRange(ref, range)) merges.push_back(range);
    }
  }

  void End(std::string_view name) override {
    if (name == "v" || name == "t") {
      capture_ = nullptr;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "c" && inCell_) {
      inCell_ = false;
      FinishCell();
    } else if (name == "row" && inRow_) {
      inRow_ = false;
      builder_.AddRow(row_, cells_);
    }
  }

  void Text(std::string_view text) override {
    if (capture_ != nullptr) *capture_ += text;
  }

  // The rows the sheet's dimension gives, as far as cells (even empty ones)
  // stand in them: a dimension alone does not make rows.
  int64_t ExtentRows() const { return std::min(dimensionRows, lastCellRow_ + 1); }

  std::vector<CellRange> merges;
  size_t missing = 0;
  int64_t dimensionRows = 0;

 private:
  void FinishCell() {
    std::string text;
    bool number = false;
    if (type_ == "s") {
      double index = 0;
      if (!ParseNumber(value_, index) || index < 0 || index >= static_cast<double>(shared_.size()))
        throw Refused(path_, "a cell names a shared text that its workbook does not hold");
      text = shared_[static_cast<size_t>(index)];
    } else if (type_ == "inlineStr") {
      text = inline_;
    } else if (type_ == "b") {
      if (haveValue_ && !value_.empty()) text = value_ == "1" || value_ == "true" ? "T" : "F";
    } else if (type_ == "d") {
      if (haveValue_) text = IsoDateText(value_);
    } else if (type_ == "str" || type_ == "e") {
      text = value_;
    } else {
      double value = 0;
      if (haveValue_ && ParseNumber(value_, value)) {
        const DateStyle style = style_ >= 0 && static_cast<size_t>(style_) < styles_.size()
                                    ? styles_[static_cast<size_t>(style_)]
                                    : DateStyle::None;
        if (style == DateStyle::None || !SerialDateText(value, date1904_, style, text)) {
          text = NumberText(value);
          number = true;
        }
      } else {
        text = value_;
      }
    }
    // Writers that do not compute formulas (libraries, converters) save an
    // empty value; only a text result can be the empty text.
    if (haveFormula_ && !haveInline_ && (!haveValue_ || (value_.empty() && type_ != "str"))) ++missing;
    if (!text.empty()) cells_.push_back({col_, std::move(text), number});
  }

  const std::string& path_;
  const std::vector<std::string>& shared_;
  const std::vector<DateStyle>& styles_;
  bool date1904_;
  SheetBuilder& builder_;
  std::vector<Cell> cells_;
  int64_t row_ = -1;
  int64_t col_ = -1;
  int64_t lastCellRow_ = -1;
  bool inRow_ = false;
  bool inCell_ = false;
  std::string type_;
  int style_ = 0;
  std::string value_;
  std::string inline_;
  bool haveValue_ = false;
  bool haveFormula_ = false;
  bool haveInline_ = false;
  int phonetic_ = 0;
  std::string* capture_ = nullptr;
};

// --- OpenDocument ---------------------------------------------------------------

constexpr std::string_view kOfficeNs = "opendocument:xmlns:office";
constexpr std::string_view kTableNs = "opendocument:xmlns:table";
constexpr std::string_view kTextNs = "opendocument:xmlns:text";

int64_t Repeats(const char** attrs, std::string_view name) {
  const char* value = Attr(attrs, name, kTableNs);
  if (value == nullptr) return 1;
  const long long n = std::atoll(value);
  return std::clamp<long long>(n, 1, kMaxRows * kMaxColumns);
}

class OdsHandler : public XmlHandler {
 public:
  // wanted: the sheet to read (empty: the first); builder null: only the
  // sheets' names are gathered.
  OdsHandler(const std::string& path, const std::string& wanted, SheetBuilder* builder)
      : path_(path), wanted_(wanted), builder_(builder) {}

  void Start(std::string_view name, const char** attrs) override {
    if (name == "table" && Attr(attrs, "name", kTableNs) != nullptr && tableDepth_ == 0) {
      const std::string sheet = Attr(attrs, "name", kTableNs);
      names.push_back(sheet);
      active_ = builder_ != nullptr && !found && (wanted_.empty() || wanted_ == sheet);
      if (active_) {
        found = true;
        sheet_ = sheet;
      }
    }
    if (name == "table") ++tableDepth_;
    if (!active_ || tableDepth_ != 1) return;
    if (name == "table-row") {
      rowRepeat_ = Repeats(attrs, "number-rows-repeated");
      col_ = 0;
      cells_.clear();
    } else if (name == "table-cell" || name == "covered-table-cell") {
      inCell_ = true;
      covered_ = name == "covered-table-cell";
      colRepeat_ = Repeats(attrs, "number-columns-repeated");
      const char* type = Attr(attrs, "value-type", kOfficeNs);
      type_ = type ? type : "";
      const auto Take = [&](std::string_view attr) {
        const char* v = Attr(attrs, attr, kOfficeNs);
        return v ? std::string(v) : std::string();
      };
      value_ = type_ == "date"      ? Take("date-value")
               : type_ == "boolean" ? Take("boolean-value")
               : type_ == "string"  ? Take("string-value")
               : type_ == "time"    ? std::string()
                                    : Take("value");
      haveValue_ = !type_.empty() && (type_ == "time" || type_ == "string" || !value_.empty());
      formula_ = Attr(attrs, "formula", kTableNs) != nullptr;
      paragraphs_ = 0;
      text_.clear();
    } else if (inCell_ && name == "annotation") {
      ++annotation_;
    } else if (inCell_ && annotation_ == 0) {
      if (name == "p" || name == "h") {
        if (paragraphs_++ > 0) text_ += '\n';
        inText_ = true;
      } else if (inText_ && name == "s") {
        const char* c = Attr(attrs, "c", kTextNs);
        text_.append(static_cast<size_t>(std::clamp(c ? std::atoi(c) : 1, 1, 1000)), ' ');
      } else if (inText_ && name == "tab") {
        text_ += '\t';
      } else if (inText_ && name == "line-break") {
        text_ += '\n';
      }
    }
  }

  void End(std::string_view name) override {
    if (name == "table") {
      --tableDepth_;
      if (tableDepth_ == 0 && active_) {
        active_ = false;
        finished = true;  // the sheet is read; the rest of the workbook is not needed
      }
      return;
    }
    if (!active_ || tableDepth_ != 1) return;
    if (name == "annotation") {
      --annotation_;
    } else if (name == "p" || name == "h") {
      inText_ = false;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      inCell_ = false;
      FinishCell();
    } else if (name == "table-row") {
      if (!cells_.empty()) {
        if (row_ + rowRepeat_ > kMaxRows) throw Refused(path_, "it has more rows than a sheet holds");
        for (int64_t k = 0; k < rowRepeat_; ++k) builder_->AddRow(row_ + k, cells_);
      }
      row_ += std::min<int64_t>(rowRepeat_, kMaxRows * 2);
    }
  }

  void Text(std::string_view text) override {
    if (inText_ && annotation_ == 0) text_ += text;
  }

  std::vector<std::string> names;
  bool found = false;
  size_t missing = 0;
  const std::string& Sheet() const { return sheet_; }

 private:
  void FinishCell() {
    std::string text;
    bool number = false;
    if (covered_) {
      // The cells a merged cell covers are empty, whatever they hold.
    } else if (type_ == "float" || type_ == "percentage" || type_ == "currency") {
      double value = 0;
      if (ParseNumber(value_, value)) {
        text = NumberText(value);
        number = true;
      } else {
        text = text_;
      }
    } else if (type_ == "date") {
      text = IsoDateText(value_);
    } else if (type_ == "boolean") {
      text = value_ == "true" || value_ == "1" ? "T" : "F";
    } else if (type_ == "string") {
      text = !value_.empty() ? value_ : text_;
    } else {
      text = text_;
    }
    if (formula_ && !haveValue_ && text_.empty()) missing += static_cast<size_t>(colRepeat_ * rowRepeat_);
    if (!text.empty()) {
      if (col_ + colRepeat_ > kMaxColumns) throw Refused(path_, "it has more columns than a sheet holds");
      for (int64_t k = 0; k < colRepeat_; ++k) cells_.push_back({col_ + k, text, number});
    }
    col_ += std::min<int64_t>(colRepeat_, kMaxColumns * 2);
  }

  const std::string& path_;
  const std::string& wanted_;
  SheetBuilder* builder_;
  std::string sheet_;
  int tableDepth_ = 0;
  bool active_ = false;
  int64_t row_ = 0;
  int64_t rowRepeat_ = 1;
  int64_t col_ = 0;
  int64_t colRepeat_ = 1;
  std::vector<Cell> cells_;
  bool inCell_ = false;
  bool covered_ = false;
  std::string type_;
  std::string value_;
  bool haveValue_ = false;
  bool formula_ = false;
  int annotation_ = 0;
  int paragraphs_ = 0;
  bool inText_ = false;
  std::string text_;
};

// An encrypted OpenDocument file keeps its parts encrypted inside an
// ordinary archive; its manifest says so.
void RefuseEncryptedOds(Archive& archive, const std::string& path) {
  struct Manifest : XmlHandler {
    bool encrypted = false;
    void Start(std::string_view name, const char**) override {
      if (name == "encryption-data") {
        encrypted = true;
        finished = true;
      }
    }
    void End(std::string_view) override {}
  } manifest;
  ParseXmlPart(archive, path, "META-INF/manifest.xml", manifest, nullptr, uint64_t{16} << 20);
  if (manifest.encrypted)
    throw Refused(
        path, "it is encrypted (protected with a password).\nSave it without a password and read it again");
}

bool IsCompoundFile(const std::string& path) {
  uint64_t size = 0;
  const int fd = OpenRegularFile(path, size, "a workbook");
  const FdCloser closer(fd);
  unsigned char head[8] = {};
  return pread(fd, head, sizeof head, 0) == 8 &&
         std::memcmp(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

std::shared_ptr<WorkTable> Read(const std::string& path, WorkbookKind kind, const std::string& sheet,
                                std::vector<std::string>* notes, StepProgress* progress, bool namesOnly,
                                std::vector<std::string>* names) {
  if (kind == WorkbookKind::Xlsx && IsCompoundFile(path)) {
    throw Refused(
        path,
        "it is an OLE compound file, as Excel writes a workbook protected with a password (or an old "
        ".xls workbook): it is encrypted or of another kind.\nSave it as .xlsx without a password and "
        "read it again");
  }
  const WorkbookLimits limits;
  Archive archive(path, limits);
  SheetBuilder builder(path);
  size_t missing = 0;
  std::string chosen;
  if (kind == WorkbookKind::Xlsx) {
    const XlsxBook book = ReadXlsxBook(archive, path);
    if (names != nullptr)
      for (const XlsxSheet& s : book.sheets) names->push_back(s.name);
    if (namesOnly) return nullptr;
    const XlsxSheet* target = nullptr;
    for (const XlsxSheet& s : book.sheets) {
      if (sheet.empty() || s.name == sheet) {
        target = &s;
        break;
      }
    }
    if (target == nullptr) {
      std::vector<std::string> all;
      for (const XlsxSheet& s : book.sheets) all.push_back(s.name);
      if (sheet.empty()) throw Refused(path, "its workbook lists no sheet");
      NoSuchSheet(path, sheet, all);
    }
    chosen = target->name;
    const std::vector<DateStyle> styles = ReadXlsxStyles(archive, path, book.styles);
    std::vector<std::string> shared;
    if (archive.Has(book.sharedStrings))
      shared = ReadSharedStrings(archive, path, book.sharedStrings, limits.maxSharedStringsBytes, progress);
    XlsxSheetHandler handler(path, shared, styles, book.date1904, builder);
    if (target->part.empty() || !ParseXmlPart(archive, path, target->part, handler, progress))
      throw Refused(path, "its sheet \"" + chosen + "\" has no part in the archive");
    builder.ExtendRows(handler.ExtentRows());
    builder.Merge(handler.merges);
    missing = handler.missing;
  } else {
    RefuseEncryptedOds(archive, path);
    OdsHandler handler(path, sheet, namesOnly ? nullptr : &builder);
    if (!ParseXmlPart(archive, path, "content.xml", handler, progress))
      throw Refused(path,
                    "it is a zip archive but not an OpenDocument spreadsheet: it has no part content.xml");
    if (names != nullptr) *names = handler.names;
    if (namesOnly) return nullptr;
    if (!handler.found) {
      if (sheet.empty()) throw Refused(path, "it holds no sheet");
      NoSuchSheet(path, sheet, handler.names);
    }
    chosen = handler.Sheet();
    missing = handler.missing;
  }
  builder.SettleTypes();
  auto table = builder.Build(chosen, kind == WorkbookKind::Xlsx ? "xlsx" : "ods");
  if (missing > 0 && notes != nullptr) notes->push_back(MissingNote(path, chosen, missing));
  return table;
}

}  // namespace

bool WorkbookKindOf(const std::string& head, const std::string& extension, WorkbookKind& kind) {
  const bool zip = head.rfind("PK\x03\x04", 0) == 0;
  if (extension == "xlsx" && (zip || head.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0)) {
    kind = WorkbookKind::Xlsx;
    return true;
  }
  if (!zip) return false;
  if (extension == "ods" ||
      head.find("application/vnd.oasis.opendocument.spreadsheet") != std::string::npos) {
    kind = WorkbookKind::Ods;
    return true;
  }
  if (head.find("[Content_Types].xml") != std::string::npos || head.find("xl/") != std::string::npos) {
    kind = WorkbookKind::Xlsx;
    return true;
  }
  return false;
}

const char* WorkbookKindName(WorkbookKind kind) {
  return kind == WorkbookKind::Xlsx ? "an Excel workbook" : "an OpenDocument spreadsheet";
}

std::vector<std::string> WorkbookSheets(const std::string& path, WorkbookKind kind, StepProgress* progress) {
  std::vector<std::string> names;
  Read(path, kind, {}, nullptr, progress, true, &names);
  return names;
}

std::shared_ptr<WorkTable> ReadWorkbook(const std::string& path, WorkbookKind kind, const std::string& sheet,
                                        std::vector<std::string>* notes, StepProgress* progress) {
  try {
    return Read(path, kind, sheet, notes, progress, false, nullptr);
  } catch (const std::bad_alloc&) {
    throw Refused(path, "there is not enough memory for it");
  }
}

}  // namespace vorn::readers

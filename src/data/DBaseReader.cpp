// Reading dBase tables into the working table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/DBaseHooks.h"
#include "data/TableInput.h"
#include "data/TableReaders.h"

namespace vorn {

using namespace dbase;

namespace {

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

bool IsDBaseVersion(unsigned char version) {
  switch (version) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x7B:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0xB3:
    case 0xCB:
    case 0xE5:
    case 0xF5:
    case 0xFB:
      return true;
    default:
      return false;
  }
}

uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) value = (value << 8) | p[k];
  return value;
}

}  // namespace

// Checks the header before shapelib sees it, so that each kind of bad file
// gets a message that says what is wrong with it.
TableLayout dbase::CheckHeader(const std::string& path, int fd, uint64_t fileSize) {
  // What a newcomer needs first is that the file is no table at all for this
  // program; what exactly is wrong with it comes after.
  const auto NotTable = [&path](const std::string& detail) {
    return NotDBaseTable(
        Quoted(path) + " is not a dBase table, the kind of table Read Data reads.\nIn detail: " + detail,
        detail);
  };
  unsigned char head[32];
  if (fileSize < 32 || !ReadAt(fd, reinterpret_cast<char*>(head), 32, 0)) {
    throw NotTable("it is shorter than a dBase header (" + std::to_string(fileSize) + " bytes)");
  }
  if (!IsDBaseVersion(head[0])) {
    throw NotTable("its first byte is " + Hex(head[0]) + ", which no dBase version begins with");
  }
  TableLayout layout;
  layout.version = head[0];
  layout.languageDriver = head[29];
  layout.records = Le(head + 4, 4);
  layout.headerLength = Le(head + 8, 2);
  layout.recordLength = Le(head + 10, 2);
  if (layout.records > static_cast<uint32_t>(INT32_MAX)) {
    throw NotTable("its header gives an impossible record count " + std::to_string(layout.records));
  }
  if (layout.headerLength < 33 || layout.headerLength > fileSize) {
    throw NotTable("its header length " + std::to_string(layout.headerLength) +
                   " is impossible for a file of " + std::to_string(fileSize) + " bytes");
  }
  if (layout.recordLength == 0) throw NotTable("its record length is 0");

  std::vector<unsigned char> descriptors(layout.headerLength - 32);
  if (!ReadAt(fd, reinterpret_cast<char*>(descriptors.data()), descriptors.size(), 32)) {
    throw FileError(Quoted(path) + " cannot be read: " + std::strerror(errno));
  }
  bool terminated = false;
  size_t offset = 1;
  for (size_t at = 0; at < descriptors.size(); at += 32) {
    if (descriptors[at] == 0x0D) {
      terminated = true;
      break;
    }
    if (at + 32 > descriptors.size()) break;
    const unsigned char* d = descriptors.data() + at;
    FieldLayout field;
    size_t nameLength = 0;
    while (nameLength < 11 && d[nameLength] != 0) ++nameLength;
    field.def.Name.assign(reinterpret_cast<const char*>(d), nameLength);
    while (!field.def.Name.empty() && field.def.Name.back() == ' ') field.def.Name.pop_back();
    field.def.Type = static_cast<char>(d[11]);
    field.def.Width = d[16];
    field.def.Decimals = (d[11] == 'N' || d[11] == 'F') ? d[17] : 0;
    // Writers of character fields wider than 255 keep the high byte of the
    // width where the decimals would be.
    if (d[11] == 'C') field.def.Width = d[16] + 256 * d[17];
    if (d[11] == 'B' || d[11] == 'O' || d[11] == 'Y' || d[11] == 'T' || d[11] == '@' || d[11] == 'I' ||
        d[11] == '+')
      field.def.Decimals = d[17];
    if (d[11] < 0x21 || d[11] > 0x7E) {
      throw NotTable("field " + std::to_string(layout.fields.size() + 1) + " has the type byte " +
                     Hex(d[11]));
    }
    field.offset = offset;
    offset += static_cast<size_t>(field.def.Width);
    layout.fields.push_back(std::move(field));
  }
  if (!terminated) {
    throw NotTable("its field descriptors have no terminator within the header of " +
                   std::to_string(layout.headerLength) + " bytes");
  }
  // Padding after the last field is allowed; fields running past the record
  // would be read from the next one.
  if (offset > layout.recordLength) {
    throw FileError(Quoted(path) + " is damaged: its record length " + std::to_string(layout.recordLength) +
                    " is shorter than its " + std::to_string(layout.fields.size()) + " fields need (" +
                    std::to_string(offset) + " bytes with the deletion flag)");
  }
  const uint64_t present = (fileSize - layout.headerLength) / layout.recordLength;
  if (present < layout.records) {
    throw FileError(Quoted(path) + " is truncated: its header promises " + std::to_string(layout.records) +
                    " records but the file holds " + std::to_string(present));
  }
  layout.extraRecords = present - layout.records;
  return layout;
}

CellKind dbase::KindOf(char type) {
  switch (type) {
    case 'C':
      return CellKind::Character;
    case 'N':
    case 'F':
      return CellKind::Numeric;
    case 'D':
      return CellKind::Date;
    case 'L':
      return CellKind::Logical;
    default:
      return CellKind::Other;
  }
}

CellKind dbase::ReadKindOf(char type, size_t width) {
  switch (type) {
    case 'I':
    case '+':
      return width == 4 ? CellKind::Integer : CellKind::Other;
    case 'B':
      // A double in FoxPro tables; a binary memo's block number in dBase's.
      if (width == 8) return CellKind::Double;
      return width == 10 || width == 4 ? CellKind::Memo : CellKind::Other;
    case 'O':
      return width == 8 ? CellKind::Double : CellKind::Other;
    case 'Y':
      return width == 8 ? CellKind::Currency : CellKind::Other;
    case 'T':
    case '@':
      return width == 8 ? CellKind::DateTime : CellKind::Other;
    case 'M':
    case 'G':
    case 'P':
      return width == 10 || width == 4 ? CellKind::Memo : CellKind::Other;
    default:
      return KindOf(type);
  }
}

namespace {

// Blanks and NUL bytes both pad a value: several writers fill with NULs.
inline bool IsPad(char c) { return c == ' ' || c == '\0'; }

inline std::string_view TrimEnd(const char* p, size_t n) {
  while (n > 0 && IsPad(p[n - 1])) --n;
  return {p, n};
}

inline std::string_view TrimBoth(const char* p, size_t n) {
  while (n > 0 && *p == ' ') {
    ++p;
    --n;
  }
  return TrimEnd(p, n);
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsOverflow(std::string_view number) {
  return !number.empty() && number.find_first_not_of('*') == std::string_view::npos;
}

// An empty binary value is all blanks; zero bytes are the number 0.
inline bool AllBlank(const char* p, size_t n) {
  return std::all_of(p, p + n, [](char c) { return c == ' '; });
}

uint64_t LittleEndian64(const char* p) {
  uint64_t value = 0;
  for (int k = 7; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(p[k]);
  return value;
}

uint32_t LittleEndian32(const char* p) { return Le(reinterpret_cast<const unsigned char*>(p), 4); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsCalendarDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const int last = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= last;
}

// The stored bytes in hexadecimal, for binary values that hold no possible
// value: shown as they are rather than as a guess.
std::string_view HexText(const char* p, size_t width, char* scratch) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  scratch[0] = '0';
  scratch[1] = 'x';
  for (size_t k = 0; k < width; ++k) {
    const auto byte = static_cast<unsigned char>(p[k]);
    scratch[2 + 2 * k] = kDigits[byte >> 4];
    scratch[3 + 2 * k] = kDigits[byte & 15];
  }
  return {scratch, 2 + 2 * width};
}

// A date-time of FoxPro's layout: the Julian day number, then milliseconds
// since midnight, both 32-bit little-endian.
std::string_view DateTimeText(const char* p, char* scratch) {
  const uint32_t julian = LittleEndian32(p);
  const uint32_t millis = LittleEndian32(p + 4);
  if (julian == 0 && millis == 0) return {};
  // 0001-01-01 to 9999-12-31, and a time within the day.
  if (julian < 1721426 || julian > 5373484 || millis >= 86400000u) return HexText(p, 8, scratch);
  // Fliegel and Van Flandern's conversion to the Gregorian calendar.
  int64_t l = static_cast<int64_t>(julian) + 68569;
  const int64_t n = 4 * l / 146097;
  l -= (146097 * n + 3) / 4;
  const int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const int64_t j = 80 * l / 2447;
  const int day = static_cast<int>(l - 2447 * j / 80);
  l = j / 11;
  const int month = static_cast<int>(j + 2 - 12 * l);
  const int year = static_cast<int>(100 * (n - 49) + i + l);
  const uint32_t seconds = (millis + 500) / 1000 >= 86400 ? 86399 : (millis + 500) / 1000;
  const int length = std::snprintf(scratch, 32, "%04d-%02d-%02d %02u:%02u:%02u", year, month, day,
                                   seconds / 3600, seconds / 60 % 60, seconds % 60);
  return {scratch, static_cast<size_t>(length)};
}

// The text of one cell, as the working table holds it. scratch (at least
// kScratch bytes) keeps the bytes of texts that are not found in the record
// itself. Memo cells are read by MemoReader, not here.
constexpr size_t kScratch = 48;

inline std::string_view CellText(CellKind kind, const char* p, size_t width, char* scratch) {
  switch (kind) {
    case CellKind::Character:
    case CellKind::Other:
    case CellKind::Memo:
      return TrimEnd(p, width);
    case CellKind::Numeric: {
      // dBase writers fill a number too wide for its field with asterisks:
      // the value is lost, so it is missing, not a category of its own.
      const std::string_view stored = TrimBoth(p, width);
      if (IsOverflow(stored)) return {};
      return stored;
    }
    case CellKind::Date: {
      const std::string_view stored = TrimBoth(p, width);
      if (stored.size() == 8 && std::all_of(stored.begin(), stored.end(), IsDigit)) {
        if (stored == "00000000") return {};
        const auto number = [&stored](size_t at, size_t n) {
          int value = 0;
          for (size_t k = at; k < at + n; ++k) value = value * 10 + (stored[k] - '0');
          return value;
        };
        // An impossible date keeps its stored digits, so that it is not
        // taken for a date it is not.
        if (!IsCalendarDate(number(0, 4), number(4, 2), number(6, 2))) return stored;
        std::memcpy(scratch, stored.data(), 4);
        scratch[4] = '-';
        std::memcpy(scratch + 5, stored.data() + 4, 2);
        scratch[7] = '-';
        std::memcpy(scratch + 8, stored.data() + 6, 2);
        return {scratch, 10};
      }
      return stored;
    }
    case CellKind::Logical: {
      const std::string_view stored = TrimBoth(p, width);
      if (stored.size() != 1) return stored;
      switch (stored[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
          return "T";
        case 'F':
        case 'f':
        case 'N':
        case 'n':
          return "F";
        case '?':
          return {};
        default:
          // Shown as itself rather than joining the unknown values.
          return stored;
      }
    }
    case CellKind::Integer: {
      if (AllBlank(p, 4)) return {};
      const auto value = static_cast<int32_t>(LittleEndian32(p));
      const auto [end, ec] = std::to_chars(scratch, scratch + kScratch, value);
      return {scratch, static_cast<size_t>(end - scratch)};
    }
    case CellKind::Double: {
      if (AllBlank(p, 8)) return {};
      const uint64_t bits = LittleEndian64(p);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      // The shortest text that reads back to the same double.
      const auto [end, ec] = std::to_chars(scratch, scratch + kScratch, value);
      return {scratch, static_cast<size_t>(end - scratch)};
    }
    case CellKind::Currency: {
      if (AllBlank(p, 8)) return {};
      // A 64-bit integer of ten-thousandths.
      const auto value = static_cast<int64_t>(LittleEndian64(p));
      const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      const int length = std::snprintf(scratch, kScratch, "%s%llu.%04llu", value < 0 ? "-" : "",
                                       static_cast<unsigned long long>(magnitude / 10000),
                                       static_cast<unsigned long long>(magnitude % 10000));
      return {scratch, static_cast<size_t>(length)};
    }
    case CellKind::DateTime:
      if (AllBlank(p, 8)) return {};
      return DateTimeText(p, scratch);
  }
  return {};
}

// The texts of memo fields, from the memo file beside the table: ".dbt" for
// dBase (blocks of 512 bytes ending in 0x1A in dBase III; a block header
// with the length in dBase IV) or ".fpt" for FoxPro (big-endian block size
// in the file header, each text after its type and big-endian length).
class MemoFile {
 public:
  // The memo file beside the table, or null when there is none.
  static std::unique_ptr<MemoFile> Find(const std::string& tablePath, unsigned char version) {
    const std::string base = WithoutExtension(tablePath);
    for (const char* extension : {".dbt", ".DBT", ".fpt", ".FPT"}) {
      const std::string path = base + extension;
      struct stat info {};
      if (stat(path.c_str(), &info) != 0) continue;
      auto memo = std::make_unique<MemoFile>();
      memo->path_ = path;
      memo->fd_ = OpenRegularFile(path, memo->size_, "a memo file");
      memo->foxPro_ = extension[1] == 'f' || extension[1] == 'F';
      memo->ReadHeader(version);
      return memo;
    }
    return nullptr;
  }

  static std::string ExpectedName(const std::string& tablePath) {
    return WithoutExtension(tablePath) + ".dbt";
  }

  ~MemoFile() {
    if (fd_ >= 0) close(fd_);
  }

  // The text of the memo whose block number the cell holds; throws FileError
  // when the number or the memo is damaged.
  void Text(const char* cell, size_t width, const std::string& field, uint32_t record, std::string& out) {
    out.clear();
    uint64_t block = 0;
    if (width == 4) {
      block = LittleEndian32(cell);
    } else {
      const std::string_view digits = TrimBoth(cell, width);
      if (digits.empty()) return;
      if (!std::all_of(digits.begin(), digits.end(), IsDigit)) {
        throw FileError(Damaged(field, record) + " holds \"" + Cp1252ToUtf8(digits) +
                        "\" where a memo block number belongs");
      }
      for (char c : digits) block = block * 10 + static_cast<uint64_t>(c - '0');
    }
    if (block == 0) return;  // block 0 is the memo file's header
    const uint64_t start = block * blockSize_;
    if (start >= size_) {
      throw FileError(Damaged(field, record) + " points to memo block " + std::to_string(block) +
                      " past the end of " + Quoted(path_));
    }
    char head[8];
    const bool headed = Read(head, 8, start);
    if (foxPro_) {
      const uint64_t length = BigEndian32(head + 4);
      if (!headed || start + 8 + length > size_) throw Overrun(field, record, block);
      ReadText(out, length, start + 8, field, record, block);
    } else if (headed && static_cast<unsigned char>(head[0]) == 0xFF &&
               static_cast<unsigned char>(head[1]) == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
      // dBase IV: the length counts the 8 bytes of the block header.
      const uint64_t length = LittleEndian32(head + 4);
      if (length < 8 || start + length > size_) throw Overrun(field, record, block);
      ReadText(out, length - 8, start + 8, field, record, block);
    } else {
      // dBase III: the text runs to its end mark.
      char chunk[512];
      for (uint64_t at = start; at < size_; at += sizeof chunk) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, size_ - at));
        if (!Read(chunk, n, at)) throw Overrun(field, record, block);
        const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, n));
        Spend(end ? static_cast<size_t>(end - chunk) : n, field, record);
        out.append(chunk, end ? static_cast<size_t>(end - chunk) : n);
        if (end) break;
      }
    }
    out.resize(TrimEnd(out.data(), out.size()).size());
  }

 private:
  static uint32_t BigEndian32(const char* p) {
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k) value = (value << 8) | static_cast<unsigned char>(p[k]);
    return value;
  }

  void ReadHeader(unsigned char version) {
    char head[32] = {};
    if (size_ >= 32 && !Read(head, 32, 0)) throw FileError(Quoted(path_) + " cannot be read");
    if (foxPro_) {
      blockSize_ = (static_cast<unsigned char>(head[6]) << 8) | static_cast<unsigned char>(head[7]);
    } else if (version != 0x83) {
      blockSize_ = Le(reinterpret_cast<const unsigned char*>(head) + 20, 2);
    }
    if (blockSize_ == 0) blockSize_ = 512;
    // Texts are read once each; reading far more than the file holds means
    // that its texts overlap one another, as only a damaged file's do.
    budget_ = 2 * size_ + (uint64_t{1} << 20);
  }

  bool Read(char* out, size_t length, uint64_t offset) const { return ReadAt(fd_, out, length, offset); }

  void ReadText(std::string& out, uint64_t length, uint64_t offset, const std::string& field, uint32_t record,
                uint64_t block) {
    Spend(length, field, record);
    out.resize(static_cast<size_t>(length));
    if (length > 0 && !Read(out.data(), out.size(), offset)) throw Overrun(field, record, block);
  }

  void Spend(uint64_t bytes, const std::string& field, uint32_t record) {
    if (bytes > budget_) {
      throw FileError(Damaged(field, record) + ": the texts of " + Quoted(path_) +
                      " overlap one another far beyond its size");
    }
    budget_ -= bytes;
  }

  std::string Damaged(const std::string& field, uint32_t record) const {
    return "The memo field " + Cp1252ToUtf8(field) + " of record " + std::to_string(record + 1);
  }

  FileError Overrun(const std::string& field, uint32_t record, uint64_t block) const {
    return FileError(Damaged(field, record) + " is damaged: its text at memo block " + std::to_string(block) +
                     " runs past the end of " + Quoted(path_));
  }

  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  bool foxPro_ = false;
  uint64_t blockSize_ = 512;
  uint64_t budget_ = 0;
};

struct ColumnPlan {
  CellKind kind;
  size_t offset;
  size_t width;
  std::string name;  // for messages about memo cells
};

// A small direct-mapped cache from a cell's raw bytes to its code. The text
// of a cell is a function of its stored bytes alone, so equal bytes always
// give the same code, and a hit skips trimming, hashing the text and the
// dictionary look-up. Only fields of at most 16 bytes use it; the bytes are
// read as two words from the padded block.
class RawCodeCache {
 public:
  static constexpr size_t kMaxWidth = 16;

  explicit RawCodeCache(size_t width) {
    mask0_ = width >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * width)) - 1;
    mask1_ = width >= 16 ? ~uint64_t{0} : width <= 8 ? 0 : (uint64_t{1} << (8 * (width - 8))) - 1;
    entries_.resize(kEntries);
  }

  // Looks the bytes at p up; on a miss, returns false and the slot to fill.
  bool Find(const char* p, uint32_t& code, size_t& slot, uint64_t& w0, uint64_t& w1) const {
    std::memcpy(&w0, p, 8);
    std::memcpy(&w1, p + 8, 8);
    w0 &= mask0_;
    w1 &= mask1_;
    slot = static_cast<size_t>(((w0 * 0x9E3779B97F4A7C15ULL) ^ (w1 * 0xC2B2AE3D27D4EB4FULL)) >> (64 - kBits));
    const Entry& e = entries_[slot];
    if (e.used && e.w0 == w0 && e.w1 == w1) {
      code = e.code;
      return true;
    }
    return false;
  }

  void Store(size_t slot, uint64_t w0, uint64_t w1, uint32_t code) { entries_[slot] = {w0, w1, code, 1}; }

 private:
  static constexpr int kBits = 10;
  static constexpr size_t kEntries = size_t{1} << kBits;
  struct Entry {
    uint64_t w0 = 0;
    uint64_t w1 = 0;
    uint32_t code = 0;
    uint32_t used = 0;
  };
  uint64_t mask0_ = 0;
  uint64_t mask1_ = 0;
  std::vector<Entry> entries_;
};

// A column's distinct texts within one record range, numbered in order of
// first appearance there. Texts live in one buffer, so a range of a million
// records costs a few allocations, not one per value.
class RangeDictionary {
 public:
  uint32_t Code(std::string_view text) {
    if (slots_.empty() || 2 * (starts_.size() - 1) >= slots_.size()) Grow();
    const uint64_t hash = Hash(text);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint32_t slot = slots_[i];
      if (slot == 0) {
        const auto code = static_cast<uint32_t>(starts_.size() - 1);
        bytes_.append(text);
        starts_.push_back(bytes_.size());
        hashes_.push_back(hash);
        slots_[i] = code + 1;
        return code;
      }
      if (hashes_[slot - 1] == hash && Text(slot - 1) == text) return slot - 1;
    }
  }
  size_t Size() const { return starts_.size() - 1; }
  // Empties the dictionary and keeps its memory for the next range.
  void Clear() {
    bytes_.clear();
    starts_.assign(1, 0);
    hashes_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
  }
  std::string_view Text(uint32_t code) const {
    return {bytes_.data() + starts_[code], starts_[code + 1] - starts_[code]};
  }

 private:
  static uint64_t Hash(std::string_view text) {
    uint64_t h = 0xCBF29CE484222325ULL ^ text.size();
    for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return h ^ (h >> 29);
  }
  void Grow() {
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t code = 0; code < hashes_.size(); ++code) {
      size_t i = hashes_[code] & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = static_cast<uint32_t>(code + 1);
    }
  }

  std::string bytes_;
  std::vector<size_t> starts_{0};
  std::vector<uint64_t> hashes_;
  std::vector<uint32_t> slots_;  // code + 1, 0 = free
};

// Reads the live records on every core. The records are fixed width, so the
// file splits into ranges of records: each range is read and encoded on its
// own with its own dictionaries, then merged into the table in file order,
// column by column, each range's texts going to Encode in their order of
// first appearance in it. Codes thus come out numbered in order of first
// appearance in the file, exactly as reading the records one by one gives.
//
// Any thread does whatever is ready: merging a column of the next range of
// that column (columns merge independently of one another), else reading a
// range ahead, at most a window of ranges past the slowest column, so that
// the ranges in memory stay few whatever the file's size. The calling thread
// takes part and reports the progress.
class RangeLoader {
 public:
  RangeLoader(WorkTable& table, int fd, const TableLayout& layout, std::vector<ColumnPlan> columns,
              const std::string& path, MemoFile* memo, StepProgress* progress, const RecordRanges& ranges)
      : progress_(progress),
        table_(table),
        fd_(fd),
        layout_(layout),
        columns_(std::move(columns)),
        path_(path),
        memo_(memo) {
    rangeRecords_ = std::max<size_t>(1, ranges.rangeBytes / layout.recordLength);
    ranges_ = (layout.records + rangeRecords_ - 1) / rangeRecords_;
    tasks_ = std::max<size_t>(1, columns_.size());
    threads_ =
        std::min(ranges.threads == 0 ? HardwareThreads() : ranges.threads, std::max<size_t>(1, ranges_));
    window_ = threads_ + 4;
    slots_.resize(std::min(window_, std::max<size_t>(1, ranges_)));
    merged_.assign(tasks_, 0);
    busy_.assign(tasks_, 0);
    memoCodes_.resize(columns_.size());
    overflows_.assign(columns_.size(), 0);
  }

  void Run() {
    if (ranges_ > 0) {
      std::vector<std::thread> pool;
      try {
        for (size_t t = 1; t < threads_; ++t) pool.emplace_back([this] { Work(false); });
      } catch (const std::system_error&) {
        // Fewer threads: those there are do the work.
      }
      Work(true);
      for (std::thread& thread : pool) thread.join();
      if (failure_) std::rethrow_exception(failure_);
    }
    table_.CommitColumnRows();
  }

 private:
  struct Range {
    size_t index = 0;
    size_t records = 0;                              // live records
    std::vector<uint32_t> recordOf;                  // the file record of each live record, for messages
    std::vector<std::vector<uint32_t>> codes;        // per column: the range's own codes
    std::vector<RangeDictionary> texts;              // per column: their texts (raw bytes for memos)
    std::vector<std::vector<uint32_t>> firstRecord;  // per memo column: file record of each code's first
    size_t pending = 0;                              // columns still to merge
    // A damaged record: the range ends before it, and the fault is raised
    // once the records before it are merged (their own faults come first).
    std::exception_ptr fault;
    std::vector<char> bytes;          // the records while they are encoded
    std::vector<uint64_t> overflows;  // per column: numbers written as asterisks
  };

  // One thread's loop; the failure of any part stops every thread, and the
  // one of the earliest range is kept, as a record-by-record reading meets it.
  void Work(bool reporting) {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      if (reporting) {
        if (progress_)
          progress_->SetDone(std::min<uint64_t>(layout_.records, MergedRanges() * rangeRecords_));
        if (progress_ && progress_->StopRequested()) Fail(std::make_exception_ptr(StepCancelled()), 0);
      }
      if (Finished()) {
        changed_.notify_all();
        return;
      }
      // A column whose next range is read: merge it.
      bool did = false;
      for (size_t task = 0; task < tasks_ && !did; ++task) {
        const size_t k = merged_[task];
        if (busy_[task] || k >= stopAt_) continue;
        Range* range = slots_[k % slots_.size()].get();
        if (range == nullptr || range->index != k) continue;
        busy_[task] = 1;
        hold.unlock();
        try {
          Merge(*range, task);
        } catch (...) {
          hold.lock();
          busy_[task] = 0;
          Fail(std::current_exception(), 3 * k + 1);
          did = true;
          break;
        }
        hold.lock();
        busy_[task] = 0;
        ++merged_[task];
        if (--range->pending == 0) {
          if (range->fault) Fail(range->fault, 3 * k + 2);
          // Kept for a later range: its buffers are the size they will need.
          spare_.push_back(std::move(slots_[k % slots_.size()]));
        }
        did = true;
      }
      if (did) {
        changed_.notify_all();
        continue;
      }
      // Else read the next range when there is room for it.
      if (next_ < ranges_ && next_ < stopAt_ && next_ < MergedRanges() + slots_.size()) {
        const size_t k = next_++;
        ++reading_;
        std::unique_ptr<Range> range;
        if (!spare_.empty()) {
          range = std::move(spare_.back());
          spare_.pop_back();
        }
        hold.unlock();
        if (!range) range = std::make_unique<Range>();
        range->index = k;
        range->fault = nullptr;
        std::exception_ptr failed;
        try {
          Read(*range);
        } catch (...) {
          failed = std::current_exception();
        }
        hold.lock();
        --reading_;
        if (failed) {
          Fail(failed, 3 * k);
        } else {
          if (range->fault) stopAt_ = std::min(stopAt_, k + 1);
          range->pending = tasks_;
          slots_[k % slots_.size()] = std::move(range);
        }
        changed_.notify_all();
        continue;
      }
      if (reporting) {
        changed_.wait_for(hold, std::chrono::milliseconds(50));
      } else {
        changed_.wait(hold);
      }
    }
  }

  size_t MergedRanges() const { return *std::min_element(merged_.begin(), merged_.end()); }

  bool Finished() const {
    const size_t end = std::min(ranges_, stopAt_);
    for (size_t task = 0; task < tasks_; ++task)
      if (busy_[task] || merged_[task] < end) return false;
    // After a failure, the ranges being read are waited for.
    return reading_ == 0;
  }

  // Called with the lock held. order: 3 * range for its reading, + 1 for
  // its merging, + 2 for the damaged record that ends it.
  void Fail(std::exception_ptr error, size_t order) {
    if (!failure_ || order < failureOrder_) {
      failure_ = error;
      failureOrder_ = order;
    }
    stopAt_ = std::min(stopAt_, order / 3);
  }

  // Reads range k's records and encodes each column in its own numbering.
  void Read(Range& range) {
    const size_t length = layout_.recordLength;
    const uint64_t first = static_cast<uint64_t>(range.index) * rangeRecords_;
    size_t count = static_cast<size_t>(std::min<uint64_t>(rangeRecords_, layout_.records - first));
    // The padding lets the cache read 16 bytes from any field start.
    errno = 0;
    std::vector<char>& bytes = range.bytes;
    bytes.resize(count * length + RawCodeCache::kMaxWidth);
    std::fill(bytes.end() - RawCodeCache::kMaxWidth, bytes.end(), ' ');
    if (!ReadAt(fd_, bytes.data(), count * length, layout_.headerLength + first * length)) {
      // The records up to the first that cannot be read are kept.
      const std::string reason = errno != 0 ? std::strerror(errno) : "the file ends before it";
      size_t good = 0;
      while (good < count && ReadAt(fd_, bytes.data() + good * length, length,
                                    layout_.headerLength + (first + good) * length))
        ++good;
      range.fault = std::make_exception_ptr(FileError(Quoted(path_) + " is damaged: record " +
                                                      std::to_string(first + good + 1) + " cannot be read (" +
                                                      reason + ")"));
      count = good;
    }
    range.recordOf.resize(count);
    size_t live = 0;
    for (size_t r = 0; r < count; ++r) {
      const char* raw = bytes.data() + r * length;
      const auto record = static_cast<uint32_t>(first + r);
      if (raw[0] == '*') continue;  // deleted
      if (raw[0] != ' ') {
        range.fault = std::make_exception_ptr(
            FileError(Quoted(path_) + " is damaged: record " + std::to_string(record + 1) + " starts with " +
                      Hex(static_cast<unsigned char>(raw[0])) + " where a deletion flag belongs"));
        break;
      }
      if (live != r) std::memmove(bytes.data() + live * length, raw, length);
      range.recordOf[live] = record;
      ++live;
    }
    range.records = live;
    range.recordOf.resize(live);
    // The padding after the last live record, for the cache's reads.
    std::fill(bytes.begin() + static_cast<ptrdiff_t>(live * length),
              bytes.begin() + static_cast<ptrdiff_t>(live * length + RawCodeCache::kMaxWidth), ' ');
    range.codes.resize(columns_.size());
    range.texts.resize(columns_.size());
    range.firstRecord.resize(columns_.size());
    for (RangeDictionary& texts : range.texts) texts.Clear();
    for (std::vector<uint32_t>& records : range.firstRecord) records.clear();
    for (size_t col = 0; col < columns_.size(); ++col) {
      EncodeColumn(range, bytes.data(), col);
      CheckStop(progress_);
    }
  }

  void EncodeColumn(Range& range, const char* bytes, size_t col) {
    const ColumnPlan& plan = columns_[col];
    const size_t length = layout_.recordLength;
    const char* p = bytes + plan.offset;
    std::vector<uint32_t>& codes = range.codes[col];
    RangeDictionary& texts = range.texts[col];
    codes.resize(range.records);
    if (plan.kind == CellKind::Memo) {
      // A memo cell's text depends on its block number alone: the range
      // keeps the stored bytes, and the merge reads each new one's text.
      std::vector<uint32_t>& firstRecord = range.firstRecord[col];
      for (size_t r = 0; r < range.records; ++r, p += length) {
        codes[r] = texts.Code({p, plan.width});
        if (codes[r] == firstRecord.size()) firstRecord.push_back(range.recordOf[r]);
      }
      return;
    }
    char scratch[kScratch];
    if (plan.width <= RawCodeCache::kMaxWidth) {
      RawCodeCache cache(plan.width);
      for (size_t r = 0; r < range.records; ++r, p += length) {
        uint32_t code;
        size_t slot;
        uint64_t w0;
        uint64_t w1;
        if (!cache.Find(p, code, slot, w0, w1)) {
          code = texts.Code(CellText(plan.kind, p, plan.width, scratch));
          cache.Store(slot, w0, w1, code);
        }
        codes[r] = code;
      }
    } else {
      for (size_t r = 0; r < range.records; ++r, p += length)
        codes[r] = texts.Code(CellText(plan.kind, p, plan.width, scratch));
    }
    if (plan.kind == CellKind::Numeric) CountOverflows(range, bytes, col);
  }

  // Counts the numbers of the column written as asterisks: they share the
  // code of the empty value, so only cells of that code are looked at.
  void CountOverflows(Range& range, const char* bytes, size_t col) {
    const ColumnPlan& plan = columns_[col];
    const size_t length = layout_.recordLength;
    const char* p = bytes + plan.offset;
    const std::vector<uint32_t>& codes = range.codes[col];
    if (range.overflows.size() != columns_.size()) range.overflows.assign(columns_.size(), 0);
    uint64_t& count = range.overflows[col];
    count = 0;
    uint32_t emptyCode = kNoEmptyCode;
    for (size_t r = 0; r < range.records; ++r, p += length) {
      if (emptyCode == kNoEmptyCode) {
        const std::string_view stored = TrimBoth(p, plan.width);
        if (stored.empty() || IsOverflow(stored)) emptyCode = codes[r];
        if (IsOverflow(stored)) ++count;
      } else if (codes[r] == emptyCode && IsOverflow(TrimBoth(p, plan.width))) {
        ++count;
      }
    }
  }

  static constexpr uint32_t kNoEmptyCode = UINT32_MAX;
  std::vector<uint64_t> overflows_;

 public:
  // Per column how many numbers were written as asterisks.
  const std::vector<uint64_t>& Overflows() const { return overflows_; }

 private:
  // Appends one column of a range to the table, its texts encoded in their
  // order of first appearance in the range.
  void Merge(const Range& range, size_t col) {
    if (columns_.empty()) {
      for (size_t r = 0; r < range.records; ++r) table_.AppendCodes(nullptr);
      return;
    }
    const ColumnPlan& plan = columns_[col];
    const RangeDictionary& texts = range.texts[col];
    if (col < range.overflows.size()) overflows_[col] += range.overflows[col];
    const int column = static_cast<int>(col);
    std::vector<uint32_t> map(texts.Size());
    if (plan.kind == CellKind::Memo) {
      auto& known = memoCodes_[col];
      for (uint32_t code = 0; code < map.size(); ++code) {
        if (memo_ == nullptr) {
          map[code] = table_.Encode(column, {});
          continue;
        }
        const std::string_view key = texts.Text(code);
        auto found = known.find(std::string(key));
        if (found == known.end()) {
          std::string text;
          {
            // The memo file counts what it has read, for all memo columns.
            std::lock_guard<std::mutex> hold(memoLock_);
            memo_->Text(key.data(), plan.width, plan.name, range.firstRecord[col][code], text);
          }
          found = known.emplace(std::string(key), table_.Encode(column, text)).first;
        }
        map[code] = found->second;
      }
    } else {
      for (uint32_t code = 0; code < map.size(); ++code) map[code] = table_.Encode(column, texts.Text(code));
    }
    const std::vector<uint32_t>& codes = range.codes[col];
    table_.AppendMappedCodes(column, CodeColumn(codes.data(), codes.size(), 4), map);
  }

  StepProgress* progress_;
  WorkTable& table_;
  int fd_;
  const TableLayout& layout_;
  std::vector<ColumnPlan> columns_;
  const std::string& path_;
  MemoFile* memo_;
  std::mutex memoLock_;
  std::vector<std::unordered_map<std::string, uint32_t>> memoCodes_;  // per column, memo columns only
  size_t rangeRecords_ = 1;
  size_t ranges_ = 0;
  size_t tasks_ = 1;  // columns to merge (one task for a table of no fields)
  size_t threads_ = 1;
  size_t window_ = 2;

  // Under lock_:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Range>> slots_;  // range k in slot k % size
  std::vector<std::unique_ptr<Range>> spare_;  // merged ranges, for reuse
  std::vector<size_t> merged_;                 // per column: the ranges merged
  std::vector<char> busy_;                     // per column: being merged now
  size_t next_ = 0;                            // the next range to read
  size_t reading_ = 0;                         // ranges being read now
  size_t stopAt_ = SIZE_MAX;                   // no range from here on is read or merged
  std::exception_ptr failure_;
  size_t failureOrder_ = SIZE_MAX;
};

}  // namespace

namespace {

std::string Megabytes(uint64_t bytes) {
  char text[32];
  if (bytes >= (uint64_t{1} << 30)) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1 << 30));
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", std::ceil(static_cast<double>(bytes) / (1 << 20)));
  }
  return text;
}

// The code page the table's texts are in: the one a .cpg file beside the
// table names, else the one its language driver byte declares, else cp1252
// (what the program has always taken them for). A declaration this program
// does not know is said in a note and the texts are taken as cp1252.
std::string DeclaredCodePage(const std::string& path, const std::string& named, unsigned char driver,
                             std::vector<std::string>* notes) {
  const std::string base = WithoutExtension(named);
  for (const char* extension : {".cpg", ".CPG"}) {
    const std::string cpg = base + extension;
    struct stat info {};
    if (stat(cpg.c_str(), &info) != 0) continue;
    // Opened as the table is, so that a pipe or device put there cannot
    // make the reading wait; one that cannot be read is said in a note.
    std::string contents;
    try {
      uint64_t size = 0;
      const int fd = OpenRegularFile(cpg, size, "a code page file");
      FdCloser closer(fd);
      contents.resize(static_cast<size_t>(std::min<uint64_t>(size, 256)));
      if (!ReadAt(fd, contents.data(), contents.size(), 0))
        throw FileError(Quoted(cpg) + " cannot be read: " + std::strerror(errno));
    } catch (const FileError& error) {
      if (notes != nullptr) notes->push_back(std::string(error.what()) + "\nIts code page was not taken.");
      break;
    }
    const std::string name = CpgCodePage(contents);
    if (!name.empty()) return name;
    if (notes != nullptr) {
      std::string shown = contents.substr(0, contents.find_first_of("\r\n"));
      notes->push_back(Quoted(cpg) + " names the code page \"" + Cp1252ToUtf8(shown) +
                       "\", which this program does not know.\nThe table's texts were read as cp1252.");
    }
    return "cp1252";
  }
  const std::string declared = LanguageDriverCodePage(driver);
  if (!declared.empty()) return declared;
  if (driver != 0 && notes != nullptr) {
    notes->push_back(Quoted(path) + " declares the language driver " + Hex(driver) +
                     ", whose code page this program does not know.\nThe table's texts were read as cp1252.");
  }
  return "cp1252";
}

std::shared_ptr<WorkTable> ReadTable(const TableInput& input, std::vector<std::string>* notes,
                                     StepProgress* progress, const RecordRanges& ranges) {
  const std::string& path = input.Path();
  // Files beside the table (.cpg, memo files) go by the table's own name,
  // "t.dbf" for "t.dbf.gz".
  const std::string named = input.NamedPath();
  const uint64_t fileSize = input.Size();
  const int fd = input.Fd();
  const TableLayout layout = CheckHeader(path, fd, fileSize);

  HookContext context;
  context.tablePath = path;
  context.sidecarBase = WithoutExtension(named);
  context.tableFd = fd;
  ContextGuard guard(context);
  SAHooks hooks = MakeHooks();
  DbfPtr dbf(DBFOpenLL(kLibraryName, "rb", &hooks), DbfCloser{&context});
  if (!dbf) {
    std::string reason = !context.ioError.empty() ? context.ioError : context.libraryError;
    throw FileError(Quoted(path) + " is not a dBase table" + (reason.empty() ? "" : ": " + reason));
  }
  const int fieldCount = DBFGetFieldCount(dbf.get());
  if (fieldCount != static_cast<int>(layout.fields.size()) ||
      DBFGetRecordCount(dbf.get()) != static_cast<int>(layout.records)) {
    throw FileError(Quoted(path) + " is damaged: its header cannot be read consistently");
  }

  // The fields as the header describes them (shapelib reads only the records).
  std::vector<FieldDef> defs;
  std::vector<ColumnPlan> columns;
  std::vector<std::string> memoFields;
  for (const FieldLayout& field : layout.fields) {
    const auto width = static_cast<size_t>(field.def.Width);
    const CellKind kind = ReadKindOf(field.def.Type, width);
    if (kind == CellKind::Memo) memoFields.push_back(field.def.Name);
    columns.push_back({kind, field.offset, width, field.def.Name});
    defs.push_back(field.def);
  }
  std::unique_ptr<MemoFile> memo = memoFields.empty() ? nullptr : MemoFile::Find(named, layout.version);

  auto table = std::make_shared<WorkTable>(std::move(defs));
  // The header's count alone could be a lie (a sparse file reads as zeros):
  // reserve only for the records whose bytes the file has on disk.
  struct stat info {};
  uint64_t stored = fileSize;
  if (fstat(fd, &info) == 0) stored = std::min<uint64_t>(stored, static_cast<uint64_t>(info.st_blocks) * 512);
  table->ReserveRows(static_cast<size_t>(std::min<uint64_t>(layout.records, stored / layout.recordLength)));
  SetStage(progress, "Reading the table", layout.records);
  RangeLoader loader(*table, fd, layout, std::move(columns), path, memo.get(), progress, ranges);
  loader.Run();
  table->FinishLoading();

  // The texts as the working table holds them: cp1252.
  CodePage codePage(DeclaredCodePage(path, named, layout.languageDriver, notes));
  readers::ConvertTableToCp1252(*table, codePage, path);
  table->SetOrigin({"dbase", codePage.Name()});

  if (notes != nullptr) {
    std::string overflowed;
    uint64_t overflowTotal = 0;
    for (size_t col = 0; col < loader.Overflows().size(); ++col) {
      const uint64_t count = loader.Overflows()[col];
      if (count == 0) continue;
      overflowTotal += count;
      overflowed += (overflowed.empty() ? "" : ", ") +
                    Cp1252ToUtf8(table->Field(static_cast<int>(col)).Name) + " (" + std::to_string(count) +
                    ")";
    }
    if (overflowTotal > 0) {
      notes->push_back(
          Quoted(path) + " holds " + std::to_string(overflowTotal) + " number" +
          (overflowTotal == 1 ? "" : "s") +
          " written as asterisks, which dBase writers store for a value too wide for its field: " +
          overflowed + ".\nThey were read as missing values.");
    }
    if (layout.extraRecords > 0) {
      const std::string extra = std::to_string(layout.extraRecords);
      const bool one = layout.extraRecords == 1;
      notes->push_back(Quoted(path) + " holds " + extra + " more complete record" + (one ? "" : "s") +
                       " after the " + std::to_string(layout.records) + " its header declares.\n" +
                       "As dBase programs do, only the declared records were read; " +
                       (one ? "that one was" : "those " + extra + " were") + " left out.");
    }
    if (!memoFields.empty() && !memo) {
      std::string names;
      for (const std::string& name : memoFields) names += (names.empty() ? "" : ", ") + Cp1252ToUtf8(name);
      const bool one = memoFields.size() == 1;
      notes->push_back("The memo field" + std::string(one ? " " : "s ") + names + " of " + Quoted(path) +
                       " lost " + (one ? "its" : "their") + " texts:\nno memo file (" +
                       Quoted(MemoFile::ExpectedName(named)) + " or .fpt) is beside the table, so " +
                       (one ? "its" : "their") + " values are left empty.");
    }
  }
  return table;
}

}  // namespace

std::shared_ptr<WorkTable> ReadDBaseTable(const TableInput& input, std::vector<std::string>* notes,
                                          StepProgress* progress) {
  return ReadDBaseTable(input, notes, progress, RecordRanges{});
}

std::shared_ptr<WorkTable> ReadDBaseTable(const TableInput& input, std::vector<std::string>* notes,
                                          StepProgress* progress, const RecordRanges& ranges) {
  std::vector<std::string> found;
  try {
    auto table = ReadTable(input, &found, progress, ranges);
    if (notes != nullptr) *notes = std::move(found);
    return table;
  } catch (const std::bad_alloc&) {
    // The size that has to fit is the decompressed one.
    const uint64_t size = input.Size();
    const bool compressed = input.GetCompression() != Compression::None;
    throw FileError("Not enough memory to read the table " + Quoted(input.Path()) + ": its " +
                    Megabytes(size) + (compressed ? " decompressed" : "") + " need about " +
                    Megabytes(2 * size) + " while they are read.");
  }
}

std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path, std::vector<std::string>* notes,
                                          StepProgress* progress, const RecordRanges& ranges) {
  return ReadDBaseTable(TableInput::Open(path, "a dBase table", progress), notes, progress, ranges);
}

std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path, std::vector<std::string>* notes,
                                          StepProgress* progress) {
  return ReadDBaseTable(TableInput::Open(path, "a dBase table", progress), notes, progress);
}

}  // namespace vorn

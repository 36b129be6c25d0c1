#include "data/DBaseFile.h"

#include <fcntl.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Errors.h"
#include "core/Format.h"

namespace vorn {

namespace {

// ---------------------------------------------------------------------------
// I/O hooks. shapelib derives "<base>.dbf", "<base>.DBF" and "<base>.cpg" from
// the name it is given; we give it a fixed name and map its requests here, so
// that exactly the chosen file is read or written whatever its extension.
// The hooks carry no user data, so the mapping lives in a per-thread context
// set around every call into shapelib.

constexpr const char* kLibraryName = "vorn-table";

// A path as messages show it: in double quotes and in cp1252 like every other
// text, while files are still opened by the path's own (UTF-8) bytes.
std::string Quoted(const std::string& path) { return "\"" + Utf8ToCp1252(path) + "\""; }

struct HookContext {
  std::string tablePath;     // every request for the table itself opens this
  std::string sidecarBase;   // chosen path without its extension, for ".cpg"
  int tableFd = -1;          // when set, the table is read through this descriptor
  std::string ioError;       // first I/O failure met, as text
  std::string libraryError;  // last message of shapelib
  void NoteIoError(const std::string& what) {
    if (ioError.empty()) ioError = what;
  }
};

thread_local HookContext* tlsContext = nullptr;

class ContextGuard {
 public:
  explicit ContextGuard(HookContext& context) : previous_(tlsContext) { tlsContext = &context; }
  ~ContextGuard() { tlsContext = previous_; }
  ContextGuard(const ContextGuard&) = delete;
  ContextGuard& operator=(const ContextGuard&) = delete;

 private:
  HookContext* previous_;
};

// A file behind the hooks: positioned reads through a large buffer, writes
// gathered while they stay contiguous. Seeking only moves the logical position.
struct HookFile {
  int fd = -1;
  HookContext* context = nullptr;
  uint64_t pos = 0;
  std::vector<char> readBuffer;
  uint64_t readStart = 0;
  size_t readLength = 0;
  std::vector<char> writeBuffer;
  uint64_t writeStart = 0;
  bool failed = false;

  void Fail(const char* what) {
    failed = true;
    if (context) context->NoteIoError(std::string(what) + ": " + std::strerror(errno));
  }

  bool FlushWrites() {
    size_t done = 0;
    while (done < writeBuffer.size()) {
      const ssize_t n = pwrite(fd, writeBuffer.data() + done, writeBuffer.size() - done,
                               static_cast<off_t>(writeStart + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail("write failed");
        writeBuffer.clear();
        return false;
      }
      done += static_cast<size_t>(n);
    }
    writeBuffer.clear();
    return true;
  }
};

constexpr size_t kReadBlock = size_t{4} << 20;
constexpr size_t kWriteBlock = size_t{4} << 20;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The path without its extension, the way shapelib cuts it.
std::string WithoutExtension(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return path.substr(0, i - 1);
  }
  return path;
}

SAFile HookOpen(const char* filename, const char* access) {
  HookContext* context = tlsContext;
  if (context == nullptr) return nullptr;
  const std::string_view name(filename);
  const std::string_view mode(access);
  int fd = -1;
  if (EndsWith(name, ".dbf") || EndsWith(name, ".DBF")) {
    if (context->tableFd >= 0 && mode.find('w') == std::string_view::npos &&
        mode.find('+') == std::string_view::npos) {
      fd = dup(context->tableFd);
    } else {
      int flags = O_RDONLY;
      if (mode.find('w') != std::string_view::npos) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
      } else if (mode.find('+') != std::string_view::npos) {
        flags = O_RDWR;
      }
      fd = open(context->tablePath.c_str(), flags | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
      context->NoteIoError(std::strerror(errno));
      return nullptr;
    }
  } else if (EndsWith(name, ".cpg") || EndsWith(name, ".CPG")) {
    // The code-page sidecar is only ever read, and only when it is there.
    if (mode.find('w') != std::string_view::npos) return nullptr;
    const std::string sidecar = context->sidecarBase + std::string(name.substr(name.size() - 4));
    fd = open(sidecar.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
  } else {
    return nullptr;
  }
  auto* file = new HookFile;
  file->fd = fd;
  file->context = context;
  return reinterpret_cast<SAFile>(file);
}

SAOffset HookRead(void* p, SAOffset size, SAOffset nmemb, SAFile handle) {
  auto* file = reinterpret_cast<HookFile*>(handle);
  if (size == 0 || nmemb == 0) return 0;
  if (!file->writeBuffer.empty() && !file->FlushWrites()) return 0;
  const size_t wanted = static_cast<size_t>(size * nmemb);
  auto* out = static_cast<char*>(p);
  size_t got = 0;
  while (got < wanted) {
    if (file->pos >= file->readStart && file->pos < file->readStart + file->readLength) {
      const size_t at = static_cast<size_t>(file->pos - file->readStart);
      const size_t n = std::min(wanted - got, file->readLength - at);
      std::memcpy(out + got, file->readBuffer.data() + at, n);
      got += n;
      file->pos += n;
      continue;
    }
    if (wanted - got >= kReadBlock) {  // large request: straight into the caller's memory
      const ssize_t n = pread(file->fd, out + got, wanted - got, static_cast<off_t>(file->pos));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) file->Fail("read failed");
      if (n <= 0) break;
      got += static_cast<size_t>(n);
      file->pos += static_cast<uint64_t>(n);
      continue;
    }
    if (file->readBuffer.size() < kReadBlock) file->readBuffer.resize(kReadBlock);
    ssize_t n;
    do {
      n = pread(file->fd, file->readBuffer.data(), kReadBlock, static_cast<off_t>(file->pos));
    } while (n < 0 && errno == EINTR);
    if (n < 0) file->Fail("read failed");
    if (n <= 0) {
      file->readLength = 0;
      break;
    }
    file->readStart = file->pos;
    file->readLength = static_cast<size_t>(n);
  }
  return got / size;
}

SAOffset HookWrite(void* p, SAOffset size, SAOffset nmemb, SAFile handle) {
  auto* file = reinterpret_cast<HookFile*>(handle);
  if (file->failed) return 0;
  const size_t n = static_cast<size_t>(size * nmemb);
  if (n == 0) return nmemb;
  file->readLength = 0;  // whatever was buffered for reading may be stale now
  auto& buffer = file->writeBuffer;
  const bool joins =
      !buffer.empty() && file->pos >= file->writeStart && file->pos <= file->writeStart + buffer.size();
  if (!joins) {
    if (!buffer.empty() && !file->FlushWrites()) return 0;
    file->writeStart = file->pos;
  }
  const size_t at = static_cast<size_t>(file->pos - file->writeStart);
  if (at + n > buffer.size()) buffer.resize(at + n);
  std::memcpy(buffer.data() + at, p, n);
  file->pos += n;
  if (buffer.size() >= kWriteBlock && !file->FlushWrites()) return 0;
  return nmemb;
}

SAOffset HookSeek(SAFile handle, SAOffset offset, int whence) {
  auto* file = reinterpret_cast<HookFile*>(handle);
  switch (whence) {
    case SEEK_SET:
      file->pos = offset;
      return 0;
    case SEEK_CUR:
      file->pos += offset;
      return 0;
    case SEEK_END: {
      struct stat info {};
      if (fstat(file->fd, &info) != 0) return static_cast<SAOffset>(-1);
      uint64_t end = static_cast<uint64_t>(info.st_size);
      if (!file->writeBuffer.empty())
        end = std::max<uint64_t>(end, file->writeStart + file->writeBuffer.size());
      file->pos = end + offset;
      return 0;
    }
    default:
      return static_cast<SAOffset>(-1);
  }
}

SAOffset HookTell(SAFile handle) { return reinterpret_cast<HookFile*>(handle)->pos; }

int HookFlush(SAFile handle) {
  auto* file = reinterpret_cast<HookFile*>(handle);
  return file->FlushWrites() ? 0 : -1;
}

int HookClose(SAFile handle) {
  auto* file = reinterpret_cast<HookFile*>(handle);
  bool ok = file->FlushWrites() && !file->failed;
  if (close(file->fd) != 0) {
    file->Fail("closing failed");
    ok = false;
  }
  delete file;
  return ok ? 0 : -1;
}

// The only file shapelib would remove is a code-page sidecar when a table is
// created; files beside the table are not ours to delete.
int HookRemove(const char*) { return 0; }

void HookError(const char* message) {
  if (tlsContext != nullptr) tlsContext->libraryError = message;
}

double HookAtof(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  std::from_chars(text, end, value);
  return value;
}

SAHooks MakeHooks() {
  SAHooks hooks{};
  hooks.FOpen = HookOpen;
  hooks.FRead = HookRead;
  hooks.FWrite = HookWrite;
  hooks.FSeek = HookSeek;
  hooks.FTell = HookTell;
  hooks.FFlush = HookFlush;
  hooks.FClose = HookClose;
  hooks.Remove = HookRemove;
  hooks.Error = HookError;
  hooks.Atof = HookAtof;
  return hooks;
}

struct DbfCloser {
  HookContext* context;
  void operator()(DBFInfo* handle) const {
    ContextGuard guard(*context);
    DBFClose(handle);
  }
};
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

// ---------------------------------------------------------------------------
// Reading.

struct FieldLayout {
  FieldDef def;
  size_t offset = 0;  // within the record; byte 0 is the deletion flag
};

struct TableLayout {
  uint32_t records = 0;
  size_t headerLength = 0;
  size_t recordLength = 0;
  std::vector<FieldLayout> fields;
};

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

bool ReadFully(int fd, char* out, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint32_t Le(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int k = bytes - 1; k >= 0; --k) value = (value << 8) | p[k];
  return value;
}

// Checks the header before shapelib sees it, so that each kind of bad file
// gets a message that says what is wrong with it.
TableLayout CheckHeader(const std::string& path, int fd, uint64_t fileSize) {
  // What a newcomer needs first is that the file is no table at all for this
  // program; what exactly is wrong with it comes after.
  const std::string notTable =
      Quoted(path) + " is not a dBase table, the kind of table Read Data reads.\nIn detail: ";
  unsigned char head[32];
  if (fileSize < 32 || !ReadFully(fd, reinterpret_cast<char*>(head), 32, 0)) {
    throw VornError(notTable + "it is shorter than a dBase header (" + std::to_string(fileSize) + " bytes)");
  }
  if (!IsDBaseVersion(head[0])) {
    throw VornError(notTable + "its first byte is " + Hex(head[0]) + ", which no dBase version begins with");
  }
  TableLayout layout;
  layout.records = Le(head + 4, 4);
  layout.headerLength = Le(head + 8, 2);
  layout.recordLength = Le(head + 10, 2);
  if (layout.records > static_cast<uint32_t>(INT32_MAX)) {
    throw VornError(notTable + "its header gives an impossible record count " +
                    std::to_string(layout.records));
  }
  if (layout.headerLength < 33 || layout.headerLength > fileSize) {
    throw VornError(notTable + "its header length " + std::to_string(layout.headerLength) +
                    " is impossible for a file of " + std::to_string(fileSize) + " bytes");
  }
  if (layout.recordLength == 0) throw VornError(notTable + "its record length is 0");

  std::vector<unsigned char> descriptors(layout.headerLength - 32);
  if (!ReadFully(fd, reinterpret_cast<char*>(descriptors.data()), descriptors.size(), 32)) {
    throw VornError(Quoted(path) + " cannot be read: " + std::strerror(errno));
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
    if (d[11] < 0x21 || d[11] > 0x7E) {
      throw VornError(notTable + "field " + std::to_string(layout.fields.size() + 1) + " has the type byte " +
                      Hex(d[11]));
    }
    field.offset = offset;
    offset += static_cast<size_t>(field.def.Width);
    layout.fields.push_back(std::move(field));
  }
  if (!terminated) {
    throw VornError(notTable + "its field descriptors have no terminator within the header of " +
                    std::to_string(layout.headerLength) + " bytes");
  }
  if (offset > layout.recordLength) {
    throw VornError(notTable + "its record length " + std::to_string(layout.recordLength) +
                    " is shorter than its " + std::to_string(layout.fields.size()) + " fields need (" +
                    std::to_string(offset) + " bytes)");
  }
  const uint64_t present = (fileSize - layout.headerLength) / layout.recordLength;
  if (present < layout.records) {
    throw VornError(Quoted(path) + " is truncated: its header promises " + std::to_string(layout.records) +
                    " records but the file holds " + std::to_string(present));
  }
  return layout;
}

enum class CellKind { Character, Numeric, Date, Logical, Other };

CellKind KindOf(char type) {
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

inline std::string_view TrimEnd(const char* p, size_t n) {
  while (n > 0 && p[n - 1] == ' ') --n;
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

// The text of one cell, as the working table holds it. scratch keeps the
// bytes of texts that are not found in the record itself.
inline std::string_view CellText(CellKind kind, const char* p, size_t width, char* scratch) {
  switch (kind) {
    case CellKind::Character:
    case CellKind::Other:
      return TrimEnd(p, width);
    case CellKind::Numeric:
      return TrimBoth(p, width);
    case CellKind::Date: {
      const std::string_view stored = TrimBoth(p, width);
      if (stored.size() == 8 && std::all_of(stored.begin(), stored.end(), IsDigit)) {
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
      if (stored.size() != 1) return {};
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
        default:
          return {};
      }
    }
  }
  return {};
}

struct ColumnPlan {
  CellKind kind;
  size_t offset;
  size_t width;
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

// Copies the live records into blocks and encodes each block column by
// column: one column's loop stays tight (one cache, one dictionary), and the
// codes come out in row order exactly as a row-by-row pass would give them.
//
// One thread on purpose: measured on 1M x 20 tables, sharing the columns of a
// block among worker threads gained nothing, as the reading thread then pays
// for moving every block between cores.
class BlockLoader {
 public:
  BlockLoader(WorkTable& table, DBFHandle dbf, const TableLayout& layout, std::vector<ColumnPlan> columns,
              const std::string& path, HookContext& context)
      : table_(table),
        dbf_(dbf),
        layout_(layout),
        columns_(std::move(columns)),
        path_(path),
        context_(context) {
    blockRecords_ = std::max<size_t>(1, kBlockBytes / layout.recordLength);
    if (layout.records < blockRecords_) blockRecords_ = std::max<size_t>(1, layout.records);
    for (const ColumnPlan& column : columns_) {
      caches_.emplace_back(
          column.width <= RawCodeCache::kMaxWidth ? std::make_unique<RawCodeCache>(column.width) : nullptr);
    }
  }

  void Run() {
    Block block;
    std::vector<uint32_t> codes;
    while (Fill(block)) {
      if (columns_.empty()) {
        for (size_t r = 0; r < block.records; ++r) table_.AppendCodes(nullptr);
      }
      for (size_t col = 0; col < columns_.size(); ++col) EncodeColumn(block, col, codes);
    }
    table_.CommitColumnRows();
  }

 private:
  // Small enough that the block stays in the core's cache while each of its
  // columns is encoded in turn.
  static constexpr size_t kBlockBytes = size_t{256} << 10;

  struct Block {
    std::vector<char> bytes;
    size_t records = 0;
  };

  // Fills the block with the next live records; false when none are left.
  bool Fill(Block& block) {
    const size_t length = layout_.recordLength;
    // The padding lets the cache read 16 bytes from any field start.
    if (block.bytes.size() < blockRecords_ * length + RawCodeCache::kMaxWidth) {
      block.bytes.assign(blockRecords_ * length + RawCodeCache::kMaxWidth, ' ');
    }
    block.records = 0;
    while (block.records < blockRecords_ && next_ < layout_.records) {
      const uint32_t record = next_++;
      const char* raw = DBFReadTuple(dbf_, static_cast<int>(record));
      if (raw == nullptr) {
        const std::string& reason = !context_.ioError.empty() ? context_.ioError : context_.libraryError;
        throw VornError(Quoted(path_) + " is damaged: record " + std::to_string(record + 1) +
                        " cannot be read" + (reason.empty() ? "" : " (" + reason + ")"));
      }
      if (raw[0] == '*') continue;  // deleted
      if (raw[0] != ' ') {
        throw VornError(Quoted(path_) + " is damaged: record " + std::to_string(record + 1) +
                        " starts with " + Hex(static_cast<unsigned char>(raw[0])) +
                        " where a deletion flag belongs");
      }
      std::memcpy(block.bytes.data() + block.records * length, raw, length);
      ++block.records;
    }
    return block.records > 0;
  }

  void EncodeColumn(const Block& block, size_t col, std::vector<uint32_t>& codes) {
    const ColumnPlan& plan = columns_[col];
    const size_t length = layout_.recordLength;
    const char* p = block.bytes.data() + plan.offset;
    codes.resize(block.records);
    char scratch[16];
    const int column = static_cast<int>(col);
    if (RawCodeCache* cache = caches_[col].get()) {
      for (size_t r = 0; r < block.records; ++r, p += length) {
        uint32_t code;
        size_t slot;
        uint64_t w0;
        uint64_t w1;
        if (!cache->Find(p, code, slot, w0, w1)) {
          code = table_.Encode(column, CellText(plan.kind, p, plan.width, scratch));
          cache->Store(slot, w0, w1, code);
        }
        codes[r] = code;
      }
    } else {
      for (size_t r = 0; r < block.records; ++r, p += length) {
        codes[r] = table_.Encode(column, CellText(plan.kind, p, plan.width, scratch));
      }
    }
    table_.AppendColumnCodes(column, codes.data(), codes.size());
  }

  WorkTable& table_;
  DBFHandle dbf_;
  const TableLayout& layout_;
  std::vector<ColumnPlan> columns_;
  std::vector<std::unique_ptr<RawCodeCache>> caches_;  // per column; null for wide fields
  const std::string& path_;
  HookContext& context_;
  size_t blockRecords_ = 1;
  uint32_t next_ = 0;
};

}  // namespace

std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw VornError(Quoted(path) + " cannot be opened: " + std::strerror(errno));
  FdCloser fdCloser(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) throw VornError(Quoted(path) + " cannot be read: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    throw VornError(Quoted(path) + " is not a dBase table: it is not a regular file");
  const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
  const TableLayout layout = CheckHeader(path, fd, fileSize);

  HookContext context;
  context.tablePath = path;
  context.sidecarBase = WithoutExtension(path);
  context.tableFd = fd;
  ContextGuard guard(context);
  SAHooks hooks = MakeHooks();
  DbfPtr dbf(DBFOpenLL(kLibraryName, "rb", &hooks), DbfCloser{&context});
  if (!dbf) {
    std::string reason = !context.ioError.empty() ? context.ioError : context.libraryError;
    throw VornError(Quoted(path) + " is not a dBase table" + (reason.empty() ? "" : ": " + reason));
  }
  const int fieldCount = DBFGetFieldCount(dbf.get());
  if (fieldCount != static_cast<int>(layout.fields.size()) ||
      DBFGetRecordCount(dbf.get()) != static_cast<int>(layout.records)) {
    throw VornError(Quoted(path) + " is damaged: its header cannot be read consistently");
  }

  std::vector<FieldDef> defs;
  std::vector<ColumnPlan> columns;
  for (int f = 0; f < fieldCount; ++f) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(dbf.get(), f, name, &width, &decimals);
    FieldDef def;
    def.Name = name;
    def.Type = DBFGetNativeFieldType(dbf.get(), f);
    def.Width = width;
    def.Decimals = decimals;
    columns.push_back(
        {KindOf(def.Type), layout.fields[static_cast<size_t>(f)].offset, static_cast<size_t>(width)});
    defs.push_back(std::move(def));
  }

  auto table = std::make_shared<WorkTable>(std::move(defs));
  table->ReserveRows(layout.records);
  BlockLoader loader(*table, dbf.get(), layout, std::move(columns), path, context);
  loader.Run();
  table->FinishLoading();
  return table;
}

// ---------------------------------------------------------------------------
// Writing.

namespace {

bool IsAbsolute(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string JoinTablePath(const std::string& directory, const std::string& tableName) {
  if (directory.empty() || IsAbsolute(tableName)) return tableName;
  const char last = directory.back();
  if (last == '/' || last == '\\') return directory + tableName;
  return directory + "/" + tableName;
}

// The directory a new table goes into, as the caller named it, and the table's
// own name within it. An absolute table name brings its own directory; an
// empty directory means the working directory.
struct TablePlace {
  std::string directory;
  std::string name;
};

TablePlace PlaceOf(const std::string& directory, const std::string& tableName) {
  if (!IsAbsolute(tableName)) return {directory, tableName};
  const size_t separator = tableName.find_last_of("/\\");
  if (separator == std::string::npos) return {tableName.substr(0, 2), tableName.substr(2)};  // "c:name"
  return {tableName.substr(0, separator + 1), tableName.substr(separator + 1)};
}

bool IsExistingDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FailureReason(const HookContext& context) {
  if (!context.ioError.empty()) return context.ioError;
  if (!context.libraryError.empty()) return context.libraryError;
  return "the dBase layer refused it";
}

// Numeric fields written from text: the number right-aligned in the field,
// with its decimals, or in exponent form when the fixed form is too wide.
std::string NumericCell(std::string_view text, int width, int decimals, const std::string& fieldName,
                        const std::string& path) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::string(static_cast<size_t>(width), ' ');
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    throw VornError(Quoted(path) + ": the value \"" + std::string(text) + "\" of field " + fieldName +
                    " is not a number");
  }
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  size_t length = static_cast<size_t>(result.ptr - buffer);
  for (int precision = 15; length > static_cast<size_t>(width) && precision >= 0; --precision) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
    length = static_cast<size_t>(result.ptr - buffer);
  }
  if (length > static_cast<size_t>(width)) {
    throw VornError(Quoted(path) + ": the value \"" + std::string(text) + "\" of field " + fieldName +
                    " does not fit its width " + std::to_string(width));
  }
  std::string cell(static_cast<size_t>(width) - length, ' ');
  cell.append(buffer, length);
  return cell;
}

}  // namespace

void CreateDBaseTable(int32_t count, const TCampos& fields, const std::string& directory,
                      const std::string& tableName) {
  // A directory that is not there, such as a Windows path on another system,
  // would otherwise be glued onto the file name and the table created under
  // that odd name in the working directory.
  const TablePlace place = PlaceOf(directory, tableName);
  if (!place.directory.empty() && !IsExistingDirectory(place.directory)) {
    throw VornError("The directory " + Quoted(place.directory) + " does not exist: the table " +
                    Utf8ToCp1252(place.name) + " cannot be created there.");
  }
  const std::string path = JoinTablePath(directory, tableName);
  const std::string cannot = "the dBase table " + Quoted(path) + " cannot be created: ";
  const size_t given = fields.empty() ? 0 : fields.size() - 1;
  if (count < 0 || static_cast<size_t>(count) > given) {
    throw VornError(cannot + std::to_string(count) + " field definitions are asked for but " +
                    std::to_string(given) + " are given");
  }
  // Field names are stored in at most ten bytes, as the format allows; two
  // names that would then be equal cannot both be kept.
  std::vector<std::string> names;
  for (int32_t i = 1; i <= count; ++i) {
    const TCampo& field = fields[static_cast<size_t>(i)];
    std::string name = field.Name.substr(0, XBASE_FLDNAME_LEN_WRITE);
    if (name.empty()) throw VornError(cannot + "field " + std::to_string(i) + " has no name");
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      throw VornError(cannot + "the field name \"" + field.Name + "\" repeats \"" + name +
                      "\" within the ten characters a dBase field name can hold");
    }
    if (field.Kind != "R" && (field.Width < 1 || field.Width > 254)) {
      throw VornError(cannot + "the character field " + field.Name + " has the width " +
                      std::to_string(field.Width) + " (1 to 254 are possible)");
    }
    names.push_back(std::move(name));
  }

  HookContext context;
  context.tablePath = path;
  context.sidecarBase = WithoutExtension(path);
  ContextGuard guard(context);
  SAHooks hooks = MakeHooks();
  // LDID 87: the Windows ANSI code page, which is what the texts are.
  DbfPtr dbf(DBFCreateLL(kLibraryName, "LDID/87", &hooks), DbfCloser{&context});
  if (!dbf) throw VornError(cannot + FailureReason(context));
  for (int32_t i = 1; i <= count; ++i) {
    const TCampo& field = fields[static_cast<size_t>(i)];
    const std::string& name = names[static_cast<size_t>(i - 1)];
    const int added = field.Kind == "R" ? DBFAddField(dbf.get(), name.c_str(), FTDouble, 20, 6)
                                        : DBFAddField(dbf.get(), name.c_str(), FTString, field.Width, 0);
    if (added < 0)
      throw VornError(cannot + "the field " + field.Name + " was refused: " + FailureReason(context));
  }
  // Writes the header of the empty table now; closing alone would not.
  DBFUpdateHeader(dbf.get());
  dbf.reset();
  if (!context.ioError.empty()) throw VornError(cannot + context.ioError);
}

struct DBaseAppender::Impl {
  std::string path;
  HookContext context;
  DbfPtr dbf{nullptr, DbfCloser{nullptr}};
  std::vector<FieldLayout> fields;
  std::vector<CellKind> kinds;
  std::vector<char> record;
};

DBaseAppender::DBaseAppender(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  {
    // The same checks as for reading, with their plain messages.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw VornError(Quoted(path) + " cannot be opened: " + std::strerror(errno));
    FdCloser fdCloser(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      throw VornError(Quoted(path) + " is not a dBase table: it is not a regular file");
    }
    CheckHeader(path, fd, static_cast<uint64_t>(info.st_size));
  }
  Impl& impl = *impl_;
  impl.context.tablePath = path;
  impl.context.sidecarBase = WithoutExtension(path);
  ContextGuard guard(impl.context);
  SAHooks hooks = MakeHooks();
  impl.dbf = DbfPtr(DBFOpenLL(kLibraryName, "rb+", &hooks), DbfCloser{&impl.context});
  if (!impl.dbf)
    throw VornError(Quoted(path) + " cannot be opened for appending: " + FailureReason(impl.context));
  const int fieldCount = DBFGetFieldCount(impl.dbf.get());
  size_t offset = 1;
  for (int f = 0; f < fieldCount; ++f) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(impl.dbf.get(), f, name, &width, &decimals);
    FieldLayout field;
    field.def.Name = name;
    field.def.Type = DBFGetNativeFieldType(impl.dbf.get(), f);
    field.def.Width = width;
    field.def.Decimals = decimals;
    field.offset = offset;
    offset += static_cast<size_t>(width);
    impl.kinds.push_back(KindOf(field.def.Type));
    impl.fields.push_back(std::move(field));
  }
  impl.record.assign(static_cast<size_t>(impl.dbf->nRecordLength), ' ');
}

DBaseAppender::~DBaseAppender() {
  try {
    Close();
  } catch (...) {
    // Close() reports failures to callers that ask; a destructor cannot.
  }
}

void DBaseAppender::AppendRow(const std::vector<std::string>& values) {
  Impl& impl = *impl_;
  if (!impl.dbf) throw VornError(Quoted(impl.path) + " is closed: no row can be appended");
  if (values.size() != impl.fields.size()) {
    throw VornError(Quoted(impl.path) + ": a row of " + std::to_string(values.size()) +
                    " values cannot go into a table of " + std::to_string(impl.fields.size()) + " fields");
  }
  std::fill(impl.record.begin(), impl.record.end(), ' ');
  for (size_t k = 0; k < values.size(); ++k) {
    const FieldLayout& field = impl.fields[k];
    const auto width = static_cast<size_t>(field.def.Width);
    char* cell = impl.record.data() + field.offset;
    std::string_view text = values[k];
    switch (impl.kinds[k]) {
      case CellKind::Numeric: {
        const std::string formatted =
            NumericCell(text, field.def.Width, field.def.Decimals, field.def.Name, impl.path);
        std::memcpy(cell, formatted.data(), width);
        break;
      }
      case CellKind::Date: {
        std::string compact;
        for (char c : text) {
          if (c != '-') compact.push_back(c);
        }
        std::memcpy(cell, compact.data(), std::min(width, compact.size()));
        break;
      }
      default:
        // Text longer than the field is cut to its width.
        std::memcpy(cell, text.data(), std::min(width, text.size()));
        break;
    }
  }
  ContextGuard guard(impl.context);
  const int next = DBFGetRecordCount(impl.dbf.get());
  if (!DBFWriteTuple(impl.dbf.get(), next, impl.record.data()) || !impl.context.ioError.empty()) {
    throw VornError(Quoted(impl.path) + ": record " + std::to_string(next + 1) +
                    " cannot be written: " + FailureReason(impl.context));
  }
}

void DBaseAppender::Close() {
  Impl& impl = *impl_;
  if (!impl.dbf) return;
  impl.dbf.reset();
  if (!impl.context.ioError.empty()) {
    throw VornError(Quoted(impl.path) + " cannot be written: " + impl.context.ioError);
  }
}

void ForgetAtomsBeforeRead(AnalysisState& state) {
  state.AtomList.reset();
  state.ObsIds = EmptyVectI();
}

void LoadWorkDataSet(AnalysisState& state, const std::string& path) {
  std::shared_ptr<WorkTable> table = ReadDBaseTable(path);
  state.NumObs = table->RowCount();
  state.NumVars = table->FieldCount();
  state.WorkDataSet = std::move(table);
}

}  // namespace vorn

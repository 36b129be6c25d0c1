// Reading dBase tables into the working table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Errors.h"
#include "core/Progress.h"
#include "data/DBaseFile.h"
#include "data/DBaseHooks.h"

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

}  // namespace

// Checks the header before shapelib sees it, so that each kind of bad file
// gets a message that says what is wrong with it.
TableLayout dbase::CheckHeader(const std::string& path, int fd, uint64_t fileSize) {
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

namespace {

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
              const std::string& path, HookContext& context, StepProgress* progress)
      : progress_(progress),
        table_(table),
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
      // A block is a fraction of a millisecond of work: Cancel is heard at once.
      SetDoneProgress(next_);
      CheckStop(progress_);
    }
    table_.CommitColumnRows();
  }

 private:
  void SetDoneProgress(uint64_t records) {
    if (progress_) progress_->SetDone(records);
  }

  StepProgress* progress_;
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

std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path, StepProgress* progress) {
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
  SetStage(progress, "Reading the table", layout.records);
  BlockLoader loader(*table, dbf.get(), layout, std::move(columns), path, context, progress);
  loader.Run();
  table->FinishLoading();
  return table;
}

void ForgetAtomsBeforeRead(AnalysisState& state) {
  state.AtomList.reset();
  state.ObsIds = EmptyVectI();
}

void LoadWorkDataSet(AnalysisState& state, const std::string& path, StepProgress* progress) {
  SetWorkDataSet(state, ReadDBaseTable(path, progress));
}

void SetWorkDataSet(AnalysisState& state, std::shared_ptr<WorkTable> table) {
  state.NumObs = table->RowCount();
  state.NumVars = table->FieldCount();
  state.WorkDataSet = std::move(table);
}

}  // namespace vorn

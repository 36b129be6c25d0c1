// The bytes of a table file as its reader sees them: the step ahead of every
// reader that works on bytes.
//
// A file compressed with gzip, xz or zstd (found from its first bytes, not
// its name) is decompressed as it is read, with progress and Cancel, into an
// in-memory file; any number of concatenated members make one table. A
// stream that is cut short or damaged is refused by name, and so is one that
// would grow past the limit on its decompressed size, before it can exhaust
// the memory. Other files are read in place. Cost: a compressed table is held
// once, decompressed, for as long as the input lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

class StepProgress;

enum class Compression { None, Gzip, Xz, Zstd };

// One kind of compression: its name in messages ("gzip") and the suffix of
// its files, without the dot ("gz").
struct CompressionKind {
  Compression compression;
  const char* name;
  const char* suffix;
};
std::span<const CompressionKind> CompressionKinds();

// The compression the first bytes of a file show; None when they show none.
Compression CompressionOfContent(std::string_view head);

// The extension that names the kind of table, in lower case and without its
// dot, with a compression suffix seen through: "csv" for "t.CSV.gz", "dbf"
// for "t.dbf"; empty when there is none.
std::string TableExtension(const std::string& path);

// The largest decompressed size a compressed table may have by default:
// half of the machine's memory.
uint64_t DefaultDecompressedLimit();

// Zero bytes after the bytes of ReadPadded, for scanners that look a few
// bytes ahead without checking the end.
inline constexpr size_t kPadding = 16;

// The whole bytes of a table, followed by kPadding zero bytes.
struct PaddedBytes {
  std::shared_ptr<const char> data;
  size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};

class TableInput {
 public:
  // Opens the file at exactly this path, which must be a regular file
  // (wanted names what was wanted in the message when it is not, e.g.
  // "a table"). A compressed file is decompressed here, refused with
  // FileError when its stream is cut or damaged or grows past limit bytes,
  // and stopped with StepCancelled when the progress token asks.
  static TableInput Open(const std::string& path, const char* wanted, StepProgress* progress = nullptr,
                         uint64_t limit = DefaultDecompressedLimit());

  TableInput(TableInput&&) noexcept;
  TableInput& operator=(TableInput&&) noexcept;
  ~TableInput();

  const std::string& Path() const { return path_; }
  // A descriptor whose positioned reads (pread) give the table's bytes,
  // decompressed; its offset is at the start after Open. Owned by the input.
  int Fd() const { return fd_; }
  // The table's size, decompressed.
  uint64_t Size() const { return size_; }
  Compression GetCompression() const { return compression_; }
  // The size of the file itself.
  uint64_t StoredSize() const { return storedSize_; }
  // The first bytes of the table, decompressed (the whole table when shorter).
  std::string Head(size_t bytes) const;
  // All bytes, followed by kPadding zero bytes.
  PaddedBytes ReadPadded() const;
  // The path without its compression suffix ("t.dbf" for "t.dbf.gz"), from
  // which files beside the table are found; the path itself when the file is
  // not compressed or not named so.
  std::string NamedPath() const;

 private:
  TableInput() = default;
  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t storedSize_ = 0;
  Compression compression_ = Compression::None;
};

}  // namespace vorn

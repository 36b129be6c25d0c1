/*
 * Opens a table file and hands its bytes to the readers, decompressed when its first bytes show
 * gzip, xz or zstd. TableInput::Open pulls the compressed file through a Source in pieces, a
 * decoder per format turns them into output, and a Sink collects that in an in-memory file under a
 * size limit. The in-memory file's descriptor then replaces that of the file on disk, so Head and
 * ReadPadded work alike on both. ReadPadded gives the whole content followed by kPadding zero
 * bytes, mapped for a decompressed table and read in parallel for a plain one.
 */
#include "data/TableInput.h"

#include <lzma.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Parallel.h"
#include "core/Progress.h"

namespace vorn {

namespace {

// Suffixes are lower case without the dot, since they are compared with what LowerSuffix returns.
// CompressionKinds() hands out a view of this array, which lives as long as the program.
constexpr CompressionKind kCompressions[] = {
    {Compression::Gzip, "gzip", "gz"},
    {Compression::Xz, "xz", "xz"},
    {Compression::Zstd, "zstd", "zst"},
};

const char* CompressionName(Compression compression) {
  for (const CompressionKind& kind : kCompressions)
    if (kind.compression == compression) return kind.name;
  return "";
}

// Rounds up, so that a small non-zero size does not show as 0 MB: 1 byte gives "1 MB" and 1.5 MiB
// gives "2 MB".
std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", std::ceil(static_cast<double>(bytes) / (1 << 20)));
  return text;
}

std::string LowerSuffix(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory: "data.d/table" has no suffix.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string suffix = name.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of a UTF-8 name can be where char is signed.
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix;
}

bool IsCompressionSuffix(const std::string& suffix) {
  return std::any_of(std::begin(kCompressions), std::end(kCompressions),
                     [&](const CompressionKind& kind) { return suffix == kind.suffix; });
}

// Returns false on a read error, with errno left for the caller. True with got < length means the
// file ended first, so callers that need every byte must check got. pread leaves the file position
// alone, which lets several threads read through one descriptor.
bool ReadAt(int fd, char* out, size_t length, uint64_t offset, size_t& got) {
  got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, out + got, length - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Where the decompressed bytes go: an in-memory file, refused past the limit.
class Sink {
 public:
  Sink(const std::string& path, const char* compression, uint64_t limit)
      : path_(path), compression_(compression), limit_(limit) {
    // Close-on-exec keeps the descriptor from leaking into programs this process starts.
    fd_ = memfd_create("vorn-table", MFD_CLOEXEC);
    if (fd_ < 0) throw FileError(Quoted(path_) + " cannot be read: " + std::strerror(errno));
  }
  ~Sink() {
    if (fd_ >= 0) close(fd_);
  }
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void Write(const char* bytes, size_t length) {
    // size_ never exceeds limit_, so the subtraction cannot wrap, while size_ + length could. With
    // a limit of 100 and 90 bytes held, a piece of 20 is refused because 20 > 10, before any of it
    // is written.
    if (length > limit_ - size_) {
      throw FileError(Quoted(path_) + " cannot be read: its " + compression_ +
                      " stream would take more than " + Megabytes(limit_) +
                      " decompressed, the most a compressed table may grow to in memory.");
    }
    // write may take only part of the piece, so the rest is offered again from where it stopped.
    for (size_t done = 0; done < length;) {
      const ssize_t n = write(fd_, bytes + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const bool memory = errno == ENOSPC || errno == ENOMEM || errno == EFBIG;
        throw FileError(Quoted(path_) + " cannot be read: " +
                        (memory ? "there is not enough memory to hold it decompressed (" +
                                      Megabytes(size_ + done) + " so far)."
                                : std::string(std::strerror(errno))));
      }
      done += static_cast<size_t>(n);
    }
    size_ += length;
  }
  uint64_t Size() const { return size_; }
  // Passes ownership of the descriptor to the caller; the -1 left behind keeps the destructor from
  // closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  const std::string& path_;
  const char* compression_;
  uint64_t limit_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The compressed file, read in pieces from the start, with progress.
class Source {
 public:
  Source(const std::string& path, int fd, uint64_t size, StepProgress* progress)
      : path_(path), fd_(fd), progress_(progress), buffer_(kPiece) {
    SetStage(progress, "Decompressing the table", size);
  }
  // The next piece; empty at the end of the file.
  std::string_view Next() {
    CheckStop(progress_);
    size_t got = 0;
    if (!ReadAt(fd_, buffer_.data(), buffer_.size(), offset_, got))
      throw FileError(Quoted(path_) + " cannot be read: " + std::strerror(errno));
    offset_ += got;
    AdvanceProgress(progress_, got);
    return {buffer_.data(), got};
  }

 private:
  static constexpr size_t kPiece = size_t{1} << 20;
  const std::string& path_;
  int fd_;
  StepProgress* progress_;
  std::vector<char> buffer_;
  uint64_t offset_ = 0;
};

constexpr size_t kOutPiece = size_t{1} << 20;

FileError Damaged(const std::string& path, const char* compression, const std::string& detail) {
  return FileError(Quoted(path) + " cannot be read: its " + compression + " stream is damaged" +
                   (detail.empty() ? "" : " (" + detail + ")") + ".");
}
FileError Cut(const std::string& path, const char* compression) {
  return FileError(Quoted(path) + " cannot be read: its " + compression +
                   " stream is cut short, the file ends inside it.");
}

void Gunzip(const std::string& path, Source& source, Sink& sink) {
  z_stream stream{};
  // 16 + 15: gzip members only, with the largest window.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  // Frees zlib's state on every way out, including exceptions from the source or the sink. It is
  // declared after stream, so it runs while stream still exists.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
  std::vector<char> out(kOutPiece);
  bool inMember = true;
  for (;;) {
    // Input left over after a member ended is kept and decoded as the start of the next one; a new
    // piece is fetched only when nothing is left.
    if (stream.avail_in == 0) {
      const std::string_view piece = source.Next();
      if (piece.empty()) break;
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      stream.avail_in = static_cast<uInt>(piece.size());
    }
    // Another member follows the one that ended: gzip files may be joined.
    if (!inMember) {
      inflateReset(&stream);
      inMember = true;
    }
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&stream, Z_NO_FLUSH);
      sink.Write(out.data(), out.size() - stream.avail_out);
      if (result == Z_STREAM_END) {
        inMember = false;
        break;
      }
      if (result == Z_MEM_ERROR) throw std::bad_alloc();
      // Not damage here: inflate could make no progress, as when the last call filled the output
      // exactly and used all the input. The outer loop then fetches more.
      if (result == Z_BUF_ERROR) break;
      if (result != Z_OK) throw Damaged(path, "gzip", stream.msg != nullptr ? stream.msg : "");
    } while (stream.avail_out == 0 || stream.avail_in > 0);
  }
  // The file ended before the current member reported its end, so what was decoded is incomplete.
  if (inMember) throw Cut(path, "gzip");
}

void Unxz(const std::string& path, Source& source, Sink& sink) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // UINT64_MAX turns off the decoder's own memory limit; the size of the output is still limited
  // by the sink. With LZMA_CONCATENATED, joined streams are read as one, and the end is reported
  // only once LZMA_FINISH has been given.
  if (lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) throw std::bad_alloc();
  const std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> end(&stream, lzma_end);
  std::vector<char> out(kOutPiece);
  lzma_action action = LZMA_RUN;
  for (;;) {
    if (stream.avail_in == 0 && action == LZMA_RUN) {
      const std::string_view piece = source.Next();
      // An empty piece is the end of the file. The action stays LZMA_FINISH from here on, so the
      // source is not asked again while the decoder hands out its remaining output.
      if (piece.empty()) action = LZMA_FINISH;
      stream.next_in = reinterpret_cast<const uint8_t*>(piece.data());
      stream.avail_in = piece.size();
    }
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, action);
    sink.Write(out.data(), out.size() - stream.avail_out);
    if (result == LZMA_STREAM_END) return;
    if (result == LZMA_OK) continue;
    if (result == LZMA_MEM_ERROR) throw std::bad_alloc();
    // The output buffer is empty before each call, so lack of progress means that input is
    // missing: the file stops inside the stream.
    if (result == LZMA_BUF_ERROR) throw Cut(path, "xz");
    throw Damaged(path, "xz", result == LZMA_FORMAT_ERROR ? "not in the xz format" : "");
  }
}

void Unzstd(const std::string& path, Source& source, Sink& sink) {
  // One context serves all pieces, because it carries the state of a frame that spans them.
  const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!context) throw std::bad_alloc();
  std::vector<char> out(kOutPiece);
  // 0 once a frame is whole and flushed; what follows may be another frame.
  size_t pending = 1;
  for (;;) {
    const std::string_view piece = source.Next();
    if (piece.empty()) break;
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    for (;;) {
      ZSTD_outBuffer output{out.data(), out.size(), 0};
      pending = ZSTD_decompressStream(context.get(), &output, &in);
      if (ZSTD_isError(pending)) {
        if (ZSTD_getErrorCode(pending) == ZSTD_error_memory_allocation) throw std::bad_alloc();
        throw Damaged(path, "zstd", ZSTD_getErrorName(pending));
      }
      sink.Write(out.data(), output.pos);
      if (in.pos == in.size && output.pos < output.size) break;
    }
  }
  if (pending != 0) throw Cut(path, "zstd");
}

// Maps an in-memory file of size bytes with kPadding zero bytes after it:
// an anonymous zero mapping is reserved first and the file mapped over its
// start, so the bytes past the end are zeros whatever page they fall in.
PaddedBytes MapPadded(const std::string& path, int fd, size_t size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Room for the content and its padding, rounded up to whole pages. With 4096-byte pages and a
  // size of 8192, the file fills two pages exactly and the padding lies in a third, which stays
  // anonymous; reading past the file's own last page would otherwise raise SIGBUS.
  const size_t length = (size + kPadding + page - 1) / page * page;
  void* base = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  PaddedBytes bytes;
  bytes.size = size;
  // The deleter unmaps the whole reserved length, which covers the file mapping placed over its
  // start. It is set before the second mmap, so a failure there releases the reservation too. The
  // mapping outlives the descriptor.
  bytes.data = std::shared_ptr<const char>(
      static_cast<const char*>(base), [length](const char* at) { munmap(const_cast<char*>(at), length); });
  if (size > 0 && mmap(base, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED)
    throw FileError(Quoted(path) + " cannot be read: " + std::strerror(errno));
  return bytes;
}

// Reads a regular file whole, in pieces read in parallel: copying from the
// page cache is then no longer the slowest part of reading.
PaddedBytes ReadPaddedFile(const std::string& path, int fd, size_t size) {
  auto data = std::shared_ptr<char[]>(new char[size + kPadding]);
  std::memset(data.get() + size, 0, kPadding);
  constexpr size_t kPiece = size_t{16} << 20;
  // Rounds up: 40 MiB makes three pieces of 16, 16 and 8 MiB. An empty file makes none, and the
  // result is just the padding.
  const size_t pieces = (size + kPiece - 1) / kPiece;
  // One slot per piece, so the threads share no slot: 0 for success, an errno value for a failed
  // read, -1 for a file that ended early. errno belongs to each thread, so it must be saved inside
  // the worker.
  std::vector<int> errors(pieces, 0);
  ForEachIndex(pieces, std::min<size_t>(HardwareThreads(), 8), [&](size_t piece, size_t) {
    const size_t from = piece * kPiece;
    const size_t length = std::min(size, from + kPiece) - from;
    size_t got = 0;
    if (!ReadAt(fd, data.get() + from, length, from, got))
      errors[piece] = errno;
    else if (got < length)
      errors[piece] = -1;
  });
  for (const int error : errors) {
    if (error == -1) throw FileError(Quoted(path) + " cannot be read: it became shorter while it was read");
    if (error != 0) throw FileError(Quoted(path) + " cannot be read: " + std::strerror(error));
  }
  PaddedBytes bytes;
  bytes.size = size;
  // Shares ownership with the array's pointer, so the memory is still freed with delete[].
  bytes.data = std::shared_ptr<const char>(data, data.get());
  return bytes;
}

}  // namespace

std::span<const CompressionKind> CompressionKinds() { return kCompressions; }

Compression CompressionOfContent(std::string_view head) {
  if (head.starts_with("\x1f\x8b")) return Compression::Gzip;
  // The literal is split because the hex escape would otherwise take in the 7 as another digit.
  // The length is given because the signature ends in a zero byte, at which a plain literal would
  // stop.
  if (head.starts_with(std::string_view("\xfd"
                                        "7zXZ\0",
                                        6)))
    return Compression::Xz;
  if (head.starts_with("\x28\xb5\x2f\xfd")) return Compression::Zstd;
  return Compression::None;
}

std::string TableExtension(const std::string& path) {
  std::string suffix = LowerSuffix(path);
  // Goes by the name alone, whatever the content: "a/T.TSV.XZ" has 10 characters, less 2 for the
  // suffix and 1 for the dot leaves "a/T.TSV", hence "tsv". "t.gz" gives an empty extension.
  if (IsCompressionSuffix(suffix)) suffix = LowerSuffix(path.substr(0, path.size() - suffix.size() - 1));
  return suffix;
}

// Half of the physical memory, so 8 GiB on a machine with 16, or 4 GiB when the system does not
// tell.
uint64_t DefaultDecompressedLimit() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return uint64_t{4} << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) / 2;
}

TableInput TableInput::Open(const std::string& path, const char* wanted, StepProgress* progress,
                            uint64_t limit) {
  TableInput input;
  input.path_ = path;
  // input owns the descriptor from here on, so an exception during decompression closes it.
  input.fd_ = OpenRegularFile(path, input.storedSize_, wanted);
  // Head reads through fd_ and size_, so both must be set before the signature is looked at. Six
  // bytes are enough for the longest signature, that of xz.
  input.size_ = input.storedSize_;
  input.compression_ = CompressionOfContent(input.Head(6));
  if (input.compression_ == Compression::None) return input;

  const char* name = CompressionName(input.compression_);
  Sink sink(path, name, limit);
  Source source(path, input.fd_, input.storedSize_, progress);
  switch (input.compression_) {
    case Compression::Gzip:
      Gunzip(path, source, sink);
      break;
    case Compression::Xz:
      Unxz(path, source, sink);
      break;
    case Compression::Zstd:
      Unzstd(path, source, sink);
      break;
    case Compression::None:
      break;
  }
  close(input.fd_);
  input.size_ = sink.Size();
  input.fd_ = sink.Release();
  // Writing left the position at the end; this puts it back at the start, as in a freshly opened
  // file.
  lseek(input.fd_, 0, SEEK_SET);
  return input;
}

TableInput::TableInput(TableInput&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      storedSize_(other.storedSize_),
      compression_(other.compression_) {}

TableInput& TableInput::operator=(TableInput&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    storedSize_ = other.storedSize_;
    compression_ = other.compression_;
  }
  return *this;
}

TableInput::~TableInput() {
  if (fd_ >= 0) close(fd_);
}

// Gives fewer bytes than asked for when the content is shorter. After Open these are decompressed
// bytes; within Open they are still the stored ones.
std::string TableInput::Head(size_t bytes) const {
  std::string head(static_cast<size_t>(std::min<uint64_t>(size_, bytes)), '\0');
  size_t got = 0;
  // A head cut short would pass for the whole file: a failed read is an error.
  if (!ReadAt(fd_, head.data(), head.size(), 0, got))
    throw FileError(Quoted(path_) + " cannot be read: " + std::strerror(errno));
  head.resize(got);
  return head;
}

PaddedBytes TableInput::ReadPadded() const {
  // Leaves room for the padding and for rounding up to pages of up to 64 KiB, so the sums in the
  // two functions below cannot overflow size_t.
  if (size_ > SIZE_MAX - kPadding - (size_t{1} << 16))
    throw FileError(Quoted(path_) + " cannot be read: it is too large");
  const auto size = static_cast<size_t>(size_);
  return compression_ == Compression::None ? ReadPaddedFile(path_, fd_, size) : MapPadded(path_, fd_, size);
}

// Drops the suffix only when the content really was compressed: a plain file that happens to be
// called "t.gz" keeps its full name, as does a compressed one without such a suffix.
std::string TableInput::NamedPath() const {
  if (compression_ == Compression::None) return path_;
  const std::string suffix = LowerSuffix(path_);
  if (!IsCompressionSuffix(suffix)) return path_;
  return path_.substr(0, path_.size() - suffix.size() - 1);
}

}  // namespace vorn

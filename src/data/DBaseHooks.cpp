/*
 * Serves shapelib's file requests with POSIX positioned I/O on the path or descriptor held in the
 * thread's current HookContext. A ContextGuard makes a context current before the library is
 * called; HookOpen stores it in a new HookFile, whose pointer shapelib hands back to the other
 * file hooks as its handle. Each HookFile has its own logical position, a read window and a run of
 * pending writes. Reading flushes the pending run first and writing drops the window, so neither
 * serves stale bytes. A context must outlive the handles opened under it, since they report
 * failures to it.
 */
#include "data/DBaseHooks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/Errors.h"
#include "core/Format.h"

namespace vorn::dbase {

namespace {

// The hooks carry no user data: the context of the call in progress.
thread_local HookContext* tlsContext = nullptr;

// A file behind the hooks: positioned reads through a large buffer, writes
// gathered while they stay contiguous. Seeking only moves the logical position.
struct HookFile {
  int fd = -1;
  HookContext* context = nullptr;
  // Where the next read or write happens. The descriptor's own offset is never used, because pread
  // and pwrite take explicit positions.
  uint64_t pos = 0;
  std::vector<char> readBuffer;
  // The window readBuffer holds is [readStart, readStart + readLength); a length of 0 means
  // nothing is buffered.
  uint64_t readStart = 0;
  size_t readLength = 0;
  std::vector<char> writeBuffer;
  uint64_t writeStart = 0;
  // Sticky: once set, HookWrite refuses further data and HookClose reports failure, even if later
  // calls succeed.
  bool failed = false;

  // Takes its reason from errno, so it must be called before anything else can change that.
  void Fail(const char* what) {
    failed = true;
    if (context) context->NoteIoError(std::string(what) + ": " + std::strerror(errno));
  }

  // Loops because pwrite may accept only part of the data. On failure the pending bytes are
  // discarded, so closing does not try them again.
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

SAFile HookOpen(const char* filename, const char* access) {
  HookContext* context = tlsContext;
  if (context == nullptr) return nullptr;
  const std::string_view name(filename);
  const std::string_view mode(access);
  int fd = -1;
  if (EndsWith(name, ".dbf") || EndsWith(name, ".DBF")) {
    if (context->tableFd >= 0 && mode.find('w') == std::string_view::npos &&
        mode.find('+') == std::string_view::npos) {
      // The duplicate lets HookClose close its own descriptor while the caller's stays open. Both
      // share one file offset, which is harmless with positioned reads.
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
    // Keeps the case shapelib asked for: with the base "dir/t", a request ending in ".CPG" opens
    // "dir/t.CPG".
    const std::string sidecar = context->sidecarBase + std::string(name.substr(name.size() - 4));
    // Without waiting, and only a regular file: a pipe of that name must not
    // hold the reading up.
    fd = open(sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return nullptr;
    }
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
  // pread cannot see bytes still waiting in writeBuffer, so they must reach the file first.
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
    // The test is on what remains: with 1 MiB buffered, a 10 MiB request copies that and reads the
    // other 9 MiB directly, while a remainder under 4 MiB goes through the buffer.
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
  // Counts whole items as fread does: 70 bytes read for items of 32 give 2, although pos has moved
  // by all 70.
  return got / size;
}

SAOffset HookWrite(void* p, SAOffset size, SAOffset nmemb, SAFile handle) {
  auto* file = reinterpret_cast<HookFile*>(handle);
  if (file->failed) return 0;
  const size_t n = static_cast<size_t>(size * nmemb);
  if (n == 0) return nmemb;
  file->readLength = 0;  // whatever was buffered for reading may be stale now
  auto& buffer = file->writeBuffer;
  // A write joins the run if it starts inside it or right at its end. With 50 bytes pending from
  // 100, positions 100 to 150 join; 151 would leave a gap, so the run is flushed and a new one
  // begins.
  const bool joins =
      !buffer.empty() && file->pos >= file->writeStart && file->pos <= file->writeStart + buffer.size();
  if (!joins) {
    if (!buffer.empty() && !file->FlushWrites()) return 0;
    file->writeStart = file->pos;
  }
  const size_t at = static_cast<size_t>(file->pos - file->writeStart);
  // Grows only past the current end, so rewriting bytes inside the run keeps those after them.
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
      // Pending writes may reach past the size on disk: a 1000-byte file with 200 bytes pending
      // from 1000 ends at 1200.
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
  // Checks the earlier failures too, since a flush that failed before left the buffer empty and
  // this one would succeed.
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

// from_chars ignores the locale, so the decimal point is a dot whatever the user's settings. Text
// that does not parse gives 0.
double HookAtof(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  while (text < end && *text == ' ') ++text;
  std::from_chars(text, end, value);
  return value;
}

}  // namespace

// Remembering the previous context lets guards nest; they must end in reverse order, as scoped
// objects do.
ContextGuard::ContextGuard(HookContext& context) : previous_(tlsContext) { tlsContext = &context; }
ContextGuard::~ContextGuard() { tlsContext = previous_; }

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

// DBFClose can still write and report errors, and HookError finds its context only through the
// thread's current one.
void DbfCloser::operator()(DBFInfo* handle) const {
  ContextGuard guard(*context);
  DBFClose(handle);
}

}  // namespace vorn::dbase

#include "core/Files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Errors.h"

namespace vorn {

// --- Whole-file writes -------------------------------------------------------

namespace {

std::string Reason(int error) {
  switch (error) {
    case ENOENT:
      return "the folder does not exist";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "the file system is read-only";
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is exhausted";
    case EISDIR:
      return "it is a folder";
    default:
      return std::strerror(error);
  }
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason, int error = 0) {
  throw FileError("\"" + path + "\" cannot be written: " + reason, error);
}

[[noreturn]] void Fail(const std::string& path, int error) { Fail(path, Reason(error), error); }

// Writes all the bytes to the descriptor; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

// The file a path names once its symbolic links are followed, so that a save
// through a link replaces the file it points to and keeps the link. A link
// to a file that does not exist yet leads to that file's name.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = readlink(current.c_str(), target.data(), PATH_MAX);
    if (n < 0) return current;
    std::string next(target.data(), static_cast<size_t>(n));
    if (next.empty() || next[0] != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  Fail(path, "too many levels of symbolic links");
}

// A device or a pipe is written in place: there is nothing to replace, and
// renaming a file over it would put a plain file where the device was.
void WriteInPlace(const std::string& path, const std::string& target, std::string_view bytes) {
  // Not blocking on a pipe that nobody reads: it is refused at once.
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO) Fail(path, "it is a pipe that nobody reads", error);
    Fail(path, error);
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!WriteAll(fd, bytes)) {
    const int error = errno;
    close(fd);
    Fail(path, error);
  }
  if (close(fd) != 0 && errno != EINTR) Fail(path, errno);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw FileError("No file name was given to write to.");
  // stat follows every link, the kernel's own links of /proc/self/fd
  // included, whose targets ("pipe:[1234]") are no paths to follow by hand.
  struct stat existing;
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) Fail(path, "it is a folder");
    if (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode)) return WriteInPlace(path, path, bytes);
    if (!S_ISREG(existing.st_mode)) Fail(path, "it is not a regular file");
  }
  std::string target = path;
  if (exists) {
    std::vector<char> resolved(PATH_MAX + 1);
    if (realpath(path.c_str(), resolved.data()) != nullptr) target = resolved.data();
  } else {
    target = FollowLinks(path);
  }
  // The temporary name lies in the target's folder, so that the rename stays
  // within one file system.
  std::vector<char> name(target.begin(), target.end());
  const std::string suffix = ".partial-XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  const std::string temporary(name.data());
  auto fail = [&](int error) {
    close(fd);
    unlink(temporary.c_str());
    Fail(path, error);
  };
  if (!WriteAll(fd, bytes)) fail(errno);
  if (fsync(fd) != 0) fail(errno);
  // mkstemp makes the file private. A replaced file keeps its mode (and, where
  // we may, its owner); a new one gets the usual mode of a new file.
  if (exists) {
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      // Not ours to give away: the file becomes the writer's, as any save would.
    }
    fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    Fail(path, error);
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    Fail(path, error);
  }
}

// --- opening files and naming them ------------------------------------------

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

namespace {

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

[[noreturn]] void RefuseKind(const std::string& path, mode_t mode, const char* wanted) {
  throw FileError(Quoted(path) + " is not " + wanted + ": it is " + KindOfFile(mode) +
                  ", not a regular file");
}

}  // namespace

int OpenRegularFile(const std::string& path, uint64_t& size, const char* wanted) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0)
    throw FileError(Quoted(path) + " cannot be opened: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) RefuseKind(path, info.st_mode, wanted);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw FileError(Quoted(path) + " cannot be opened: " + std::strerror(errno));
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    close(fd);
    if (!S_ISREG(info.st_mode)) RefuseKind(path, info.st_mode, wanted);
    throw FileError(Quoted(path) + " cannot be read: " + std::strerror(error));
  }
  size = static_cast<uint64_t>(info.st_size);
  return fd;
}

std::string WithoutExtension(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return path.substr(0, i - 1);
  }
  return path;
}

std::string LowerExtension(const std::string& path) {
  const std::string base = WithoutExtension(path);
  if (base.size() == path.size()) return {};
  std::string extension = path.substr(base.size() + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool ReadToEnd(int fd, uint64_t limit, std::string& text, const std::string& named, const std::string& path) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw FileError(named + " " + Quoted(path) + " cannot be read: " + std::strerror(errno), errno);
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > limit) return false;
  }
}

bool ReadAt(int fd, char* out, size_t length, uint64_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vorn

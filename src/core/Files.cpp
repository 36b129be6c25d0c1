#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Errors.h"

namespace vorn {

namespace {

std::string Reason() { return std::strerror(errno); }

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  // The temporary name lies in the target's directory, so that the rename
  // stays within one file system.
  std::vector<char> name(path.begin(), path.end());
  const std::string suffix = ".partial-XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) throw FileError("\"" + path + "\" cannot be written: " + Reason());
  const std::string temporary(name.data());
  auto fail = [&](const std::string& reason) {
    close(fd);
    unlink(temporary.c_str());
    throw FileError("\"" + path + "\" cannot be written: " + reason);
  };
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(Reason());
    }
    written += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) fail(Reason());
  // mkstemp makes the file private; a saved table is an ordinary file.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (close(fd) != 0) {
    unlink(temporary.c_str());
    throw FileError("\"" + path + "\" cannot be written: " + Reason());
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const std::string reason = Reason();
    unlink(temporary.c_str());
    throw FileError("\"" + path + "\" cannot be written: " + reason);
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

}  // namespace vorn

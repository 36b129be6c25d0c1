#include "core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace vorn

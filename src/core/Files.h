// Writing a whole file so that it is either there complete or not changed:
// the bytes go to a temporary file beside it, which is flushed to the disk
// and then renamed over the target. A failed write leaves no half-written
// file behind that claims to be complete, and an older file of that name
// stays as it was.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

// --- Whole-file writes -------------------------------------------------------

// Writes the bytes as the whole content of the file at path.
//
// A symbolic link is followed: the file it points to is replaced and the
// link stays. A replaced file keeps its permissions. A target that is a
// device or a pipe (/dev/stdout, a FIFO) is written in place, never
// replaced; a pipe that nobody reads is refused rather than waited on; a
// folder or any other kind of file is refused.
//
// Throws FileError naming the file and the reason (the folder does not exist,
// permission denied, the disk is full, ...) when it cannot be written.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// --- opening files and naming them ------------------------------------------
// Helpers every reader shares: what is opened for reading is a regular file,
// and a path in a message is shown as the user wrote it.

// A path as messages show it: in double quotes and in the file system's own
// encoding (UTF-8), as the user wrote it. Messages that hold it are thrown as
// FileError, whose text is UTF-8.
std::string Quoted(const std::string& path);

// Opens a file for reading, only when it is a regular file: a named pipe, a
// device or a directory is refused by name before it is opened, as opening
// or reading one could wait or run forever (and it is opened without
// waiting, in case the path changes in between). Sets size to the file's
// length. Throws FileError naming the file and saying that it is not what
// was wanted (e.g. "a dBase table"), or why it cannot be opened.
int OpenRegularFile(const std::string& path, uint64_t& size, const char* wanted);

// The path without its extension (the text after the last dot of its last
// component, the dot included); the path itself when it has none.
std::string WithoutExtension(const std::string& path);

// The extension of the path in lower case, without its dot; empty when it
// has none.
std::string LowerExtension(const std::string& path);

// Closes a file descriptor when it goes out of scope.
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

// Reads exactly length bytes at offset, going on after interrupted and short
// reads; false when the file ends first or cannot be read.
bool ReadAt(int fd, char* out, size_t length, uint64_t offset);

// Reads the file from where it stands to its end into text, going on after
// interrupted reads. Returns false as soon as more than limit bytes were
// read (a file that grew after its size was looked at). Throws FileError
// "<named> "<path>" cannot be read: <reason>" when a read fails.
bool ReadToEnd(int fd, uint64_t limit, std::string& text, const std::string& named, const std::string& path);

}  // namespace vorn

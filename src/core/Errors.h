// The one error type of the program's logic. Handlers let it travel up to the
// window's error box (or vorn-batch's stderr), so its text must say plainly
// what was wrong: the file, the field, the value.
#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

// Its text is cp1252, like every text of a table.
class VornError : public std::runtime_error {
 public:
  explicit VornError(const std::string& message) : std::runtime_error(message) {}
};

// A failure that names a file. Its text is UTF-8, the file system's own
// encoding, so that a path shows as the user wrote it (a Cyrillic or Greek
// name has no cp1252 form); table texts in it are converted to UTF-8.
// errorNumber is the errno of the system call that failed, 0 when none did.
class FileError : public VornError {
 public:
  explicit FileError(const std::string& utf8Message, int errorNumber = 0)
      : VornError(utf8Message), errorNumber_(errorNumber) {}
  int ErrorNumber() const { return errorNumber_; }

 private:
  int errorNumber_ = 0;
};

}  // namespace vorn

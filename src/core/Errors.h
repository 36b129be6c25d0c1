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

// An error whose text is UTF-8 because it quotes a file name as the file
// system has it (a Cyrillic or Greek name has no cp1252 form); table texts
// in it are converted to UTF-8. The error box and vorn-batch show it as such.
class Utf8Error : public VornError {
 public:
  explicit Utf8Error(const std::string& utf8Message) : VornError(utf8Message) {}
};

// A failure that names a file, in UTF-8 like every Utf8Error.
// errorNumber is the errno of the system call that failed, 0 when none did.
class FileError : public Utf8Error {
 public:
  explicit FileError(const std::string& utf8Message, int errorNumber = 0)
      : Utf8Error(utf8Message), errorNumber_(errorNumber) {}
  int ErrorNumber() const { return errorNumber_; }

 private:
  int errorNumber_ = 0;
};

}  // namespace vorn

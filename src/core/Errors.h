// The one error type of the program's logic. Handlers let it travel up to the
// window's error box (or vorn-batch's stderr), so its text must say plainly
// what was wrong: the file, the field, the value.
#pragma once

#include <stdexcept>
#include <string>

namespace vorn {

class VornError : public std::runtime_error {
 public:
  explicit VornError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace vorn

/*
 * Turns typed text into a 32-bit integer in one left-to-right pass, gathering the magnitude in 64
 * bits and judging sign, range and leftovers at the end.
 */
#include "core/Parse.h"

#include <limits>

#include "core/Errors.h"

namespace vorn {

int32_t ParseLimit(const std::string& text) {
  // As the platform reads an integer: leading blanks, an optional sign, then
  // digits only, within 32 bits.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t firstDigit = i;
  int64_t value = 0;
  bool inRange = true;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (!inRange) continue;
    value = value * 10 + (text[i] - '0');
    // The bound is one past the maximum because the sign comes later: -2147483648 has magnitude
    // 2147483648. Beyond it digits are only skipped, so value cannot overflow.
    inRange = value <= int64_t{std::numeric_limits<int32_t>::max()} + 1;
  }
  if (negative) value = -value;
  if (i == firstDigit || i != text.size() || !inRange || value > std::numeric_limits<int32_t>::max() ||
      value < std::numeric_limits<int32_t>::min())
    throw VornError("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

}  // namespace vorn

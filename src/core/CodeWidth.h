// Column codes are kept 1, 2 or 4 bytes wide, as narrow as the column's
// distinct texts allow. VisitCodes hands a hot loop a pointer of the width's
// own type, so that the loop is compiled once per width and reads the codes
// without a branch per cell.
#pragma once

#include <cstdint>

namespace vorn {

// Calls f(const uintN_t* codes) with N = 8 * bytes (bytes 1, 2 or 4).
template <class F>
decltype(auto) VisitCodes(const void* data, int bytes, F&& f) {
  switch (bytes) {
    case 1:
      return f(static_cast<const uint8_t*>(data));
    case 2:
      return f(static_cast<const uint16_t*>(data));
    default:
      return f(static_cast<const uint32_t*>(data));
  }
}

}  // namespace vorn

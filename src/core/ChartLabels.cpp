/*
 * Works out whole-count axis ticks and fits label and value texts into a limited length. The
 * functions share no state and can be called in any order. Lengths are counted in bytes, which
 * equals characters because the texts are cp1252.
 */
#include "core/ChartLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn {

CountAxis CountAxisTicks(double largest, int maxIntervals) {
  maxIntervals = std::max(1, maxIntervals);
  const int64_t top = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::max(0.0, largest))));
  // Steps 1, 2, 5, 10, 20, 50, ...: the first that needs no more intervals
  // than allowed.
  for (int64_t power = 1;; power *= 10) {
    for (const int64_t factor : {1, 2, 5}) {
      const int64_t step = factor * power;
      // Rounded up: for a largest count of 37 and 5 intervals, step 5 needs 8 and step 10 needs 4,
      // so the axis ends at 40.
      const int64_t intervals = (top + step - 1) / step;
      if (intervals <= maxIntervals) return CountAxis{intervals * step, static_cast<int>(intervals)};
    }
  }
}

std::string ShortenMiddle(const std::string& text, size_t maxChars) {
  if (text.size() <= maxChars || maxChars < 2) return text;
  const std::string separator = " = ";
  const size_t at = text.find(separator);
  if (at != std::string::npos && at > 0) {
    const std::string tail = text.substr(at);  // " = value"
    // At least one letter of the name, the ellipsis and the whole tail.
    if (tail.size() + 2 <= maxChars) return text.substr(0, maxChars - tail.size() - 1) + kEllipsis + tail;
  }
  const size_t kept = maxChars - 1;
  // With maxChars 11, 10 characters are kept: 4 from the start and 6 from the end.
  const size_t head = kept * 2 / 5;
  const size_t end = kept - head;
  return text.substr(0, head) + kEllipsis + text.substr(text.size() - end);
}

std::string AxisValueText(double value) {
  for (int decimals = 2; decimals >= 0; --decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    // A small negative such as -0.001 prints as -0.00 and is trimmed to -0.
    if (text == "-0") text = "0";
    if (text.size() <= 5 || decimals == 0) return text;
  }
  return {};
}

}  // namespace vorn

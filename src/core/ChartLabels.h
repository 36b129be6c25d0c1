// The texts and ticks of the program's charts, kept apart from the drawing so
// that they can be checked without a screen: whole-number steps for axes of
// counts, labels shortened in the middle so that a bar keeps its value, and
// axis values that say what they stand for. All of it is O(length of text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// An axis of counts from 0 to Top in Intervals equal whole-number steps
// (Top / Intervals is 1, 2 or 5 times a power of ten), so every tick is a
// whole count. Top is at least the largest count and at least 1.
struct CountAxis {
  int64_t Top = 1;
  int Intervals = 1;
  int64_t Step() const { return Top / Intervals; }
};
// The smallest such axis for `largest` with no more than `maxIntervals`
// steps (at least 1).
CountAxis CountAxisTicks(double largest, int maxIntervals);

// The ellipsis of cp1252 (one byte).
inline constexpr char kEllipsis = '\x85';

// The text (cp1252) in at most maxChars characters, cut in the middle with
// an ellipsis. A label "FIELD = value" keeps its value whole while the field
// name can keep a letter; the name is then cut at its end. Other texts keep
// their start and, a little longer, their end (where values that share a
// start differ). A text that fits, or a maxChars below 2, is returned as it
// is (the caller cannot draw less than an ellipsis and a letter).
std::string ShortenMiddle(const std::string& text, size_t maxChars);

// A value on a chart's axis as text: rounded to two decimals without the
// trailing zeros (37.5, 12.25, 50), and with fewer decimals where the text
// would pass five characters (1666.7 shows as 1667).
std::string AxisValueText(double value);

}  // namespace vorn

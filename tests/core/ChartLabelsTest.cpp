/*
 * Runs three tables of cases through the chart functions: axis tops and interval counts, texts
 * shortened to a width, and axis values as text. Each row goes from its Values list through
 * GetParam into one call, whose result is compared with the expected fields. The fixtures hold no
 * state, so rows can be added or reordered freely. Texts are cp1252, where the ellipsis is the
 * single byte 0x85.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ChartLabels.h"

namespace vorn {
namespace {

struct TickCase {
  double largest;
  // An upper limit, not a target: 7 with at most 5 takes 4 intervals of 2 and ends at 8.
  int maxIntervals;
  int64_t top;
  int intervals;
};

class CountAxisTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(CountAxisTest, TicksAreWholeCounts) {
  const TickCase& tc = GetParam();
  const CountAxis axis = CountAxisTicks(tc.largest, tc.maxIntervals);
  EXPECT_EQ(axis.Top, tc.top) << "largest " << tc.largest << ", at most " << tc.maxIntervals;
  EXPECT_EQ(axis.Intervals, tc.intervals) << "largest " << tc.largest << ", at most " << tc.maxIntervals;
  // The step is Top / Intervals, so without a remainder each tick falls on a whole count.
  EXPECT_EQ(axis.Top % axis.Intervals, 0) << "a tick between two counts";
  EXPECT_GE(static_cast<double>(axis.Top), tc.largest);
}

// For 11 in at most 5 intervals, steps of 2 would need 6, so the step is 5 and the top 15.
INSTANTIATE_TEST_SUITE_P(SmallAndLarge, CountAxisTest,
                         ::testing::Values(
                             // The small maxima that gave "0 0 0 0 0 1" and "0 0 1 1 2".
                             TickCase{1, 5, 1, 1}, TickCase{2, 5, 2, 2}, TickCase{3, 5, 3, 3},
                             TickCase{1, 2, 1, 1}, TickCase{2, 2, 2, 2}, TickCase{3, 2, 4, 2},
                             // Larger maxima step by 1, 2 or 5 times a power of ten.
                             TickCase{7, 5, 8, 4}, TickCase{10, 5, 10, 5}, TickCase{11, 5, 15, 3},
                             TickCase{1490, 5, 1500, 3}, TickCase{2201, 2, 4000, 2},
                             TickCase{1731, 5, 2000, 4},
                             // Nothing to count still draws a readable 0..1.
                             TickCase{0, 5, 1, 1}, TickCase{0.4, 5, 1, 1}));

struct ShortenCase {
  std::string text;
  size_t maxChars;
  std::string expected;
};

class ShortenMiddleTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenMiddleTest, KeepsTheValue) {
  const ShortenCase& tc = GetParam();
  const std::string shortened = ShortenMiddle(tc.text, tc.maxChars);
  EXPECT_EQ(shortened, tc.expected) << "\"" << tc.text << "\" in " << tc.maxChars;
  // Shortening must use the full width, not merely stay within it: 3 letters, the ellipsis and " =
  // 1st" make exactly 10. Widths below 2 are left out because the text then comes back whole.
  if (tc.text.size() > tc.maxChars && tc.maxChars >= 2) EXPECT_EQ(shortened.size(), tc.maxChars);
}

// In "CLASS = crew" at 8, " = crew" takes 7 and the ellipsis the last, leaving no letter of the
// name, so the equals sign is given up.
INSTANTIATE_TEST_SUITE_P(Labels, ShortenMiddleTest,
                         ::testing::Values(
                             // Fits: unchanged.
                             ShortenCase{"CLASS = 1st", 11, "CLASS = 1st"}, ShortenCase{"", 4, ""},
                             // The degree chart's labels lose the name's end, never the value.
                             ShortenCase{"CLASS = 1st", 10, "CLA\x85 = 1st"},
                             ShortenCase{"CLASS = 1st", 8, "C\x85 = 1st"},
                             ShortenCase{"CLASS = crew", 8, "CL\x85 crew"},
                             // Plain values keep their start and their end.
                             ShortenCase{"Rio de Janeiro Norte", 11, "Rio \x85 Norte"},
                             ShortenCase{"abcdefghijklmnopqrstuvwxyz", 6, "ab\x85xyz"},
                             // Room for less than an ellipsis and a letter: left as it is.
                             ShortenCase{"abcdef", 1, "abcdef"}));

struct AxisValueCase {
  double value;
  std::string expected;
};

class AxisValueTextTest : public ::testing::TestWithParam<AxisValueCase> {};

TEST_P(AxisValueTextTest, SaysTheValue) {
  EXPECT_EQ(AxisValueText(GetParam().value), GetParam().expected) << GetParam().value;
}

// At most two decimals with no trailing zeros, and 1666.6667 is rounded to a whole number.
INSTANTIATE_TEST_SUITE_P(Values, AxisValueTextTest,
                         ::testing::Values(AxisValueCase{37.5, "37.5"}, AxisValueCase{50, "50"},
                                           AxisValueCase{12.25, "12.25"}, AxisValueCase{8.33333, "8.33"},
                                           AxisValueCase{112.5, "112.5"}, AxisValueCase{1666.6667, "1667"},
                                           AxisValueCase{0.001, "0"}, AxisValueCase{100, "100"}));

}  // namespace
}  // namespace vorn

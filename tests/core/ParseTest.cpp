/*
 * Pins down which texts ParseLimit reads as an integer and which it refuses. One list pairs
 * accepted texts with their values; the other holds texts that must throw a VornError with an
 * exact message. Failures print the text and the loops go on, so one wrong entry does not hide the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Parse.h"

namespace vorn {
namespace {

TEST(ParseLimit, IntegersAsTheEditBoxTakesThem) {
  // The smallest int32_t is written as a subtraction because 2147483648 does not fit an int before
  // the minus applies.
  const std::vector<std::pair<std::string, int32_t>> good = {{"1", 1},
                                                             {"0", 0},
                                                             {"-3", -3},
                                                             {"+4", 4},
                                                             {"  7", 7},
                                                             {"007", 7},
                                                             {"-0", 0},
                                                             {"2147483647", 2147483647},
                                                             {"-2147483648", -2147483647 - 1}};
  for (const auto& [text, value] : good) EXPECT_EQ(ParseLimit(text), value) << "'" << text << "'";

  // Blanks may only lead, so "7 " fails where "  7" passes, and a tab is no blank. The last three
  // lie just above, just below and far outside the int32_t range, where a wrapped result would
  // look valid.
  const std::vector<std::string> bad = {"",
                                        " ",
                                        "7 ",
                                        "1.5",
                                        "abc",
                                        "1a",
                                        "$10",
                                        "0x10",
                                        "+",
                                        "-",
                                        "- 1",
                                        "1e3",
                                        "\t1",
                                        "1,0",
                                        "2147483648",
                                        "-2147483649",
                                        "99999999999999999999"};
  for (const std::string& text : bad) {
    try {
      ParseLimit(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const VornError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace vorn

/*
 * Pins down the exact results of the text helpers: numbers to text and back, searches in counted
 * lists, DBF file names and conversion between code page 1252 and UTF-8. Larger tables run as
 * parameterized suites, where a case struct pairs the input with its expected result and one
 * TEST_P body checks it. The lists carry their count in element 0, so positions start at 1 and
 * elements past the count do not exist for the searches. Several tests set two related functions
 * side by side, such as TextToReal and ParseReal, because they treat blanks and failures
 * differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/Format.h"

namespace vorn {
namespace {

struct FormatCase {
  int width;
  int decimals;
  double x;
  std::string expected;
};

class FormatRealTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatRealTest, GivesTheFixedText) {
  const FormatCase& tc = GetParam();
  EXPECT_EQ(FormatReal(tc.width, tc.decimals, tc.x), tc.expected)
      << "FormatReal(" << tc.width << ", " << tc.decimals << ", " << tc.x << ")";
}

// The width is a minimum, filled with blanks on the left: 0.16666 with 3 decimals is "0.167", five
// characters, so width 6 adds one blank. One million in either sign still takes this form. A
// negative number that rounds to zero loses its minus, as -0.0001 does.
INSTANTIATE_TEST_SUITE_P(
    PlainForm, FormatRealTest,
    ::testing::Values(FormatCase{6, 3, 0.16666, " 0.167"}, FormatCase{6, 3, 12.5, "12.500"},
                      FormatCase{4, 2, 0.666, "0.67"}, FormatCase{6, 3, 0, " 0.000"},
                      FormatCase{6, 0, 7, "     7"}, FormatCase{8, 2, -3.14159, "   -3.14"},
                      FormatCase{2, 3, 123.4567, "123.457"},  // longer than the width, never cut
                      FormatCase{6, 3, 1000000, "1000000.000"}, FormatCase{6, 3, -1000000, "-1000000.000"},
                      FormatCase{0, 0, 999999.6, "1000000"}, FormatCase{6, 3, -0.0001, " 0.000"}));

// Beyond one million the width and decimals no longer matter: {20, 5, 98765432.1} gives the nine
// characters " 9.8765E7". The mantissa has four decimals, and a blank holds the place of the sign
// when the number is positive.
INSTANTIATE_TEST_SUITE_P(
    ShortExponentForm, FormatRealTest,
    ::testing::Values(FormatCase{6, 3, 1000001, " 1.0000E6"},
                      FormatCase{6, 3, 1234567, " 1.2345E6"},  // cut, not rounded to 1.2346
                      FormatCase{6, 3, -1234567, "-1.2345E6"}, FormatCase{20, 5, 98765432.1, " 9.8765E7"},
                      FormatCase{0, 0, 1.5e300, " 1.5000E300"},
                      // Rounded to 15 digits first, so the exponent moves up.
                      FormatCase{6, 3, 9999999.9999999999, " 1.0000E7"}));

// The names are padded to the width like numbers, here to five characters; the decimals have no
// effect.
TEST(FormatTest, FormatRealOfNonFiniteValues) {
  EXPECT_EQ(FormatReal(5, 2, std::numeric_limits<double>::quiet_NaN()), "  NAN");
  EXPECT_EQ(FormatReal(5, 2, -std::numeric_limits<double>::infinity()), " -INF");
}

struct ParseCase {
  std::string text;
  double expected;
};

class TextToRealTest : public ::testing::TestWithParam<ParseCase> {};

// Blanks are skipped in front but not behind, and a tab is not a blank here. Since 0 is also the
// answer for bad text, a caller that must tell "0" from an error needs ParseReal.
TEST_P(TextToRealTest, ReadsOnlyAWholeDecimalNumber) {
  EXPECT_DOUBLE_EQ(TextToReal(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, TextToRealTest,
                         ::testing::Values(ParseCase{"  3.5", 3.5}, ParseCase{"-2e3", -2000},
                                           ParseCase{"+1.25E-2", 0.0125}, ParseCase{"42", 42},
                                           ParseCase{".5", 0.5}, ParseCase{"7.", 7},
                                           ParseCase{"1000000.000", 1000000},
                                           // Not numbers: all read as 0.
                                           ParseCase{"", 0}, ParseCase{"3,5", 0}, ParseCase{"3.5 ", 0},
                                           ParseCase{"abc", 0}, ParseCase{"1e", 0}, ParseCase{"-", 0},
                                           ParseCase{".", 0}, ParseCase{"1.2.3", 0}, ParseCase{"\t3", 0},
                                           ParseCase{"nan", 0}, ParseCase{"0x10", 0},
                                           ParseCase{" 1.2345E6x", 0}, ParseCase{"1e999", 0}));

TEST(FormatTest, ParseRealTakesNoBlanksAndKeepsTheValueOnFailure) {
  double value = 7;
  EXPECT_TRUE(ParseReal("-2.5e1", value));
  EXPECT_DOUBLE_EQ(value, -25);
  for (const char* text : {" 3", "3 ", "", "+", "inf", "1e999", "3,5"}) {
    // Set again before each call, so that a failed parse that wrote to the value would show up in
    // its own round.
    value = 7;
    EXPECT_FALSE(ParseReal(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 7) << '"' << text << '"';
  }
}

TEST(FormatTest, ShortExponentFormDoesNotReadBackAsTheValue) {
  // " 1.2345E6" is a valid decimal text, but of 1234500, not 1234567.
  EXPECT_DOUBLE_EQ(TextToReal(FormatReal(6, 3, 1234567)), 1234500);
}

TEST(FormatTest, RemoveBlanksDeletesOnlyCode32) {
  EXPECT_EQ(RemoveBlanks(" a b\tc  "), "ab\tc");
  EXPECT_EQ(RemoveBlanks("   "), "");
}

TEST(FormatTest, FindTextInListComparesWithoutBlanks) {
  // Positions start at 1 and -1 means not found. The two sides are cleaned differently: a list
  // entry loses all its blanks, so "A B" is compared as "AB", while the searched text loses only
  // blanks, tabs and line ends around it. That is why "A B" does not find itself.
  const VectS list = MakeVectS({"SEXO", "AGE ", "CLASS"});
  EXPECT_EQ(FindTextInList(list, " AGE"), 2);
  EXPECT_EQ(FindTextInList(list, "\tCLASS\r\n"), 3);
  EXPECT_EQ(FindTextInList(list, "age"), -1);                // case-sensitive
  EXPECT_EQ(FindTextInList(MakeVectS({"A B"}), "A B"), -1);  // inner blanks of the text stay
  EXPECT_EQ(FindTextInList(MakeVectS({"A B"}), "AB"), 1);
  EXPECT_EQ(FindTextInList(VectS{}, "X"), -1);
  // Only the counted entries are searched.
  VectS counted{"1", "X", "Y"};
  // Element 0 is the count as text, here "1", so the search ends after "X" and does not reach "Y".
  EXPECT_EQ(FindTextInList(counted, "Y"), -1);
}

TEST(FormatTest, PositionInSetFindsTheFirstMatch) {
  // The leading 4 is the count, so the members are 9, 3, 9 and 1 at positions 1 to 4. A value that
  // is absent gives the count plus one, 5 here and 1 for the empty set, and not -1 as in
  // FindTextInList; callers must compare the result with the count.
  const VectI set{4, 9, 3, 9, 1, 77};  // 77 lies past the count
  EXPECT_EQ(PositionInSet(set, 9), 1);
  EXPECT_EQ(PositionInSet(set, 1), 4);
  EXPECT_EQ(PositionInSet(set, 77), 5);
  EXPECT_EQ(PositionInSet(EmptyVectI(), 3), 1);
}

struct DbfNameCase {
  std::string path;
  std::string prefix;
  std::string expected;
};

class MakeDbfFileNameTest : public ::testing::TestWithParam<DbfNameCase> {};

// The prefix is joined to the name with an underscore, which is left out when the prefix is empty.
// Both kinds of slash end a folder, even mixed in one path, and only the last extension is
// replaced: "tab.old.txt" becomes "TC_tab.old.DBF".
TEST_P(MakeDbfFileNameTest, ReplacesTheExtensionAndPrefixesTheName) {
  EXPECT_EQ(MakeDbfFileName(GetParam().path, GetParam().prefix), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, MakeDbfFileNameTest,
                         ::testing::Values(DbfNameCase{"C:\\data\\tab.txt", "TC", "C:\\data\\TC_tab.DBF"},
                                           DbfNameCase{"/home/ana/tab", "", "/home/ana/tab.DBF"},
                                           DbfNameCase{"/home/ana/tab.dbf", "TC", "/home/ana/TC_tab.DBF"},
                                           DbfNameCase{"/home/ana.v2/tab", "TC",
                                                       "/home/ana.v2/TC_tab.DBF"},  // dot in a folder
                                           DbfNameCase{"tab.old.txt", "TC", "TC_tab.old.DBF"},
                                           DbfNameCase{"C:\\x/y\\z.csv", "", "C:\\x/y\\z.DBF"}));

TEST(FormatTest, Cp1252RoundTripsThroughUtf8) {
  std::string all;
  // Built byte by byte because the text starts with a zero byte, which would end a C string at
  // once.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(FormatTest, Cp1252ToUtf8UsesTheWindowsTable) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\u20AC");
  EXPECT_EQ(Cp1252ToUtf8("\x9F"), "\u0178");
  EXPECT_EQ(Cp1252ToUtf8("Aten\xE7i\xF3n"), "Aten\u00E7i\u00F3n");
  EXPECT_EQ(Cp1252ToUtf8("Ana\xE9"), "Ana\u00E9");
  // Code page 1252 assigns no character to 0x81, so it maps to the control of the same number. The
  // round trip of all 256 bytes depends on this.
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\u0081");
}

// A valid character without a cp1252 byte gives one '?', however many bytes it took. Malformed
// input gives one per rejected byte: two for the overlong pair, three for the surrogate.
TEST(FormatTest, Utf8ToCp1252MarksWhatItCannotHold) {
  EXPECT_EQ(Utf8ToCp1252("\u20AC \u2122 \u00E9"), "\x80 \x99 \xE9");
  EXPECT_EQ(Utf8ToCp1252("\u4E2D"), "?");          // no cp1252 byte
  EXPECT_EQ(Utf8ToCp1252("\U0001F600x"), "?x");    // four-byte character
  EXPECT_EQ(Utf8ToCp1252("\u0080"), "?");          // C1 control that 0x80 does not stand for
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");          // cut-off sequence
  EXPECT_EQ(Utf8ToCp1252("\xC0\xAF"), "??");       // overlong
  EXPECT_EQ(Utf8ToCp1252("\xED\xA0\x80"), "???");  // a surrogate is no character
}

// Only an exact conversion may stand for the user's text (a field name, say):
// a '?' that stood for a lost character could match a real '?'.
TEST(FormatTest, Utf8ToCp1252ExactRefusesWhatItCannotHold) {
  // The second case holds a real '?' and is still exact, so success cannot be judged by searching
  // the result for '?'.
  const struct {
    const char* utf8;
    bool exact;
  } cases[] = {{"SEX", true},
               {"\u20AC?\u00E9", true},
               {"\u0416\u0435\u043D\u0430", false},
               {"a\xFF", false},
               {"a\xC3", false},
               {"\xC0\xAF", false},
               {"\U0001F600", false},
               {"", true}};
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp1252Exact(c.utf8, out), c.exact) << c.utf8;
    // The output is compared only after success; its content after a refusal is not promised.
    if (c.exact) {
      EXPECT_EQ(out, Utf8ToCp1252(c.utf8));
    }
  }
}

}  // namespace
}  // namespace vorn

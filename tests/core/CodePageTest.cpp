// Converting texts of other code pages into cp1252, and what the code-page
// declarations of dBase headers and .cpg files name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/Errors.h"

namespace vorn {
namespace {

TEST(CodePage, ConvertsExactlyOrSaysWhichCharacterStopsIt) {
  struct Case {
    const char* codePage;
    std::string in;
    bool converts;
    std::string out;  // cp1252, or the description of what stopped it
  };
  // Literals such as "\x81" "ber" are split because a hex escape takes in every hex digit after
  // it, here the b and e. A failure reports the first character that stops it, written in UTF-8
  // whatever the input page: byte 0x8C of cp866 appears as \xD0\x9C. A broken sequence has no
  // character to show, so 0xC3 before "(" is named as a byte.
  const std::vector<Case> cases = {
      {"cp850", "S\x82o Jo\x84o \xA4", true, "S\xE9o Jo\xE4o \xF1"},
      {"cp437",
       "\x81"
       "ber",
       true,
       "\xFC"
       "ber"},
      {"UTF-8", "Caf\xC3\xA9 \xE2\x82\xAC", true, "Caf\xE9 \x80"},
      {"UTF-8", "plain", true, "plain"},
      {"UTF-8", "\xCE\xB1\xCE\xB2", false, "the character \"\xCE\xB1\" (U+03B1)"},
      {"UTF-8", "ab\xC3(", false, "the byte 0xC3"},
      {"cp866", "\x8C\xA8\xE0", false, "the character \"\xD0\x9C\" (U+041C)"},
      {"windows-1252", "\x80\xFF", true, "\x80\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + " " + c.in);
    CodePage codePage(c.codePage);
    std::string out;
    Unconvertible bad;
    // Must be an ASSERT: the next line picks out or bad by the expected result, and the wrong
    // outcome would leave the picked one without meaning.
    ASSERT_EQ(codePage.ToCp1252(c.in, out, &bad), c.converts);
    EXPECT_EQ(c.converts ? out : bad.Describe(), c.out);
  }
  EXPECT_EQ(CodePage("windows-1252").Name(), "cp1252");
  EXPECT_TRUE(CodePage("windows-1252").IsCp1252());
  EXPECT_EQ(CodePage("cp850").Name(), "cp850");
  EXPECT_EQ(CodePage("UTF-8").Name(), "utf-8");
  EXPECT_THROW(CodePage("no-such-page"), VornError);
}

TEST(CodePage, DeclarationsNameTheirCodePages) {
  // An empty name means that the declaration settles no code page.
  EXPECT_EQ(LanguageDriverCodePage(0x00), "");
  EXPECT_EQ(LanguageDriverCodePage(0x01), "cp437");
  EXPECT_EQ(LanguageDriverCodePage(0x02), "cp850");
  EXPECT_EQ(LanguageDriverCodePage(0x57), "windows-1252");
  EXPECT_EQ(LanguageDriverCodePage(0xC9), "windows-1251");
  EXPECT_EQ(LanguageDriverCodePage(0xEE), "");
  // Line ends, blanks and letter case do not matter, and a bare number is enough.
  EXPECT_EQ(CpgCodePage("UTF-8\r\n"), "utf-8");
  EXPECT_EQ(CpgCodePage("1252"), "windows-1252");
  EXPECT_EQ(CpgCodePage(" CP850 "), "cp850");
  EXPECT_EQ(CpgCodePage("ANSI 1251"), "windows-1251");
  EXPECT_EQ(CpgCodePage("88591"), "iso-8859-1");
  EXPECT_EQ(CpgCodePage("850"), "cp850");
  EXPECT_EQ(CpgCodePage("klingon"), "");
  EXPECT_EQ(CpgCodePage(""), "");
}

TEST(CodePage, EveryCp1252ByteHasOneCodePointAndBack) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    // Coming back to b proves that no two bytes share a code point. The cast keeps bytes from 0x80
    // up from comparing as negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(CodePointToCp1252(Cp1252CodePoint(static_cast<unsigned char>(b)))),
              b);
  }
  EXPECT_EQ(Cp1252CodePoint(0x80), U'\u20AC');
  EXPECT_EQ(CodePointToCp1252(U'\u0416'), '?');
}

}  // namespace
}  // namespace vorn

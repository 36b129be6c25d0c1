// Converting texts of other code pages into cp1252, the code page of every
// text the analysis holds.
//
// Readers take their tables' texts in whatever code page the file declares
// (a dBase language driver, a .cpg file, UTF-8 text, an SPSS file's
// encoding) and convert them here, through ICU, exactly: a character that
// cp1252 cannot hold is reported, never replaced.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vorn {

// What stopped a conversion: a character cp1252 lacks, or bytes that are no
// character of the source code page.
struct Unconvertible {
  bool invalidBytes = false;
  char32_t codePoint = 0;  // the character, when !invalidBytes
  std::string bytes;       // the offending bytes as found in the text
  // For messages (UTF-8): the character "α" (U+03B1), or the bytes 0xC3 0x28.
  std::string Describe() const;
};

class CodePage {
 public:
  // The code page of this name, as ICU knows it ("cp850", "UTF-8",
  // "windows-1251", "ISO-8859-1", ...). Throws VornError for a name ICU does
  // not know.
  explicit CodePage(std::string_view name);
  ~CodePage();
  CodePage(CodePage&&) noexcept;
  CodePage& operator=(CodePage&&) noexcept;

  // The name the program reports: lower case, "cp1252", "cp850", "utf-8",
  // "iso-8859-1", ... as given when ICU has no shorter one.
  const std::string& Name() const { return name_; }
  // True when texts need no conversion (the code page is cp1252 itself).
  bool IsCp1252() const { return identity_; }

  // Converts text into cp1252. False, with out unspecified and bad filled
  // when given, at the first character cp1252 cannot hold or the first bytes
  // that are not a character of this code page.
  bool ToCp1252(std::string_view text, std::string& out, Unconvertible* bad = nullptr);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  bool identity_ = false;
  bool asciiSafe_ = false;  // bytes below 0x80 are ASCII in this code page
};

// The one cp1252 table of the program. The five bytes cp1252 leaves undefined
// keep the C1 control code points of the same value, so that every byte
// survives a round trip through Unicode.
char32_t Cp1252CodePoint(unsigned char byte);
// The cp1252 byte of a code point, or '?' when cp1252 has none.
char CodePointToCp1252(char32_t cp);

// The code page a dBase header's language driver byte declares, as an ICU
// name, or "" for 0 (none declared) and bytes no code page is known for.
std::string LanguageDriverCodePage(unsigned char driver);

// The code page a .cpg file names ("UTF-8", "1252", "CP850", "ANSI 1251",
// "88591", "ISO-8859-1", ...), as an ICU name; "" when ICU knows no such
// code page.
std::string CpgCodePage(std::string_view contents);

}  // namespace vorn

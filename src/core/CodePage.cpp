/*
 * Turns text of a named source code page into cp1252 through ICU, and works out code page names
 * from dBase driver bytes and .cpg contents. A CodePage opens its ICU converter once and tests at
 * construction whether texts can be copied unchanged; ToCp1252 then takes that shortcut or goes by
 * way of UTF-16 and the cp1252 table. The converter and the UTF-16 buffer are reused from call to
 * call, so one object must not convert on two threads at once. A failed conversion fills an
 * Unconvertible, whose Describe words the message.
 */
#include "core/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"

namespace vorn {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes from 0x80 up have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The name the program reports for a code page.
std::string ReportedName(std::string_view asked) {
  std::string name = Lower(asked);
  if (name == "utf8") return "utf-8";
  for (const char* prefix : {"windows-", "ibm-", "ibm", "cp-"}) {
    const std::string p = prefix;
    // Only a purely numeric rest is rewritten: "windows-1251" becomes "cp1251", while
    // "ibm-5348_p100-1997" stays as it is. The size test keeps a bare prefix out, since all_of is
    // true for an empty range.
    if (name.rfind(p, 0) == 0 && name.size() > p.size() &&
        std::all_of(name.begin() + static_cast<long>(p.size()), name.end(),
                    [](char c) { return std::isdigit(c); }))
      return "cp" + name.substr(p.size());
  }
  return name;
}

// Opens a converter just to learn ICU's own name for it, so that two aliases of one code page can
// be compared. An empty result means ICU cannot open the name.
std::string CanonicalName(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) return {};
  std::string canonical = ucnv_getName(converter, &status);
  ucnv_close(converter);
  return U_SUCCESS(status) ? canonical : std::string();
}

}  // namespace

struct CodePage::Impl {
  UConverter* converter = nullptr;
  // UTF-16 scratch space of ToCp1252, kept here so that its capacity serves later texts.
  std::vector<UChar> units;
  ~Impl() {
    if (converter != nullptr) ucnv_close(converter);
  }
};

namespace {

// cp1252's 0x80..0x9F; every other byte is its own code point.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace

// Byte 0x80 takes entry 0 and gives U+20AC; 0xE9 lies outside the table and gives U+00E9.
char32_t Cp1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t(byte);
}

// Code points 0x80 to 0x9F must go through the table: U+0081 is found at index 1 and gives byte
// 0x81, but U+0080 gives '?', because byte 0x80 is the euro sign.
char CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (size_t k = 0; k < 32; ++k)
    if (kHighControls[k] == cp) return static_cast<char>(0x80 + k);
  // This is also the byte of a real question mark, so a caller has to compare cp with '?' to tell
  // the two apart.
  return '?';
}

std::string Unconvertible::Describe() const {
  char text[64];
  if (invalidBytes) {
    std::string shown;
    for (unsigned char byte : bytes) {
      std::snprintf(text, sizeof text, "%s0x%02X", shown.empty() ? "" : " ", byte);
      shown += text;
    }
    return "the byte" + std::string(bytes.size() == 1 ? " " : "s ") + shown;
  }
  // Formatted before the branch because both endings use it. %04X pads to at least four digits, so
  // longer code points such as U+1F600 keep all of theirs.
  std::snprintf(text, sizeof text, " (U+%04X)", static_cast<unsigned>(codePoint));
  std::string utf8;
  // Shown as itself unless it is a control or format character, which would
  // show as nothing.
  if (codePoint >= 0x20 && !(codePoint >= 0x7F && codePoint < 0xA0) && codePoint != 0xFEFF) {
    uint8_t bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    // The macro checks no bounds and advances length itself; U8_MAX_LENGTH bytes hold any one code
    // point.
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(codePoint));
    utf8.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return "the character \"" + utf8 + "\"" + text;
  }
  return std::string("the character") + text;
}

CodePage::CodePage(std::string_view name) : impl_(std::make_unique<Impl>()), name_(ReportedName(name)) {
  const std::string asked(name);
  UErrorCode status = U_ZERO_ERROR;
  impl_->converter = ucnv_open(asked.c_str(), &status);
  if (U_FAILURE(status) || impl_->converter == nullptr) {
    // The throw below still destroys impl_, whose destructor closes only a non-null converter.
    impl_->converter = nullptr;
    throw VornError("the code page \"" + asked + "\" is not one this program knows");
  }
  status = U_ZERO_ERROR;
  // By default ICU puts a substitute character in place of invalid bytes. The stop callback makes
  // the conversion fail instead, which ToCp1252 relies on to report them.
  ucnv_setToUCallBack(impl_->converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  status = U_ZERO_ERROR;
  const std::string canonical = ucnv_getName(impl_->converter, &status);
  // Canonical names are compared, so any alias ICU has for windows-1252 counts as identity and is
  // reported as "cp1252".
  identity_ = U_SUCCESS(status) && canonical == CanonicalName("windows-1252");
  if (identity_) name_ = "cp1252";
  // Most code pages keep ASCII as it is; those texts then need no ICU call.
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  std::vector<UChar> units(ascii.size() * 2 + 4);
  status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(impl_->converter, units.data(), static_cast<int32_t>(units.size()),
                                       ascii.data(), static_cast<int32_t>(ascii.size()), &status);
  // All 128 bytes must give one unit each, of the same value. UTF-16 fails already on length,
  // since 128 bytes make only 64 units.
  asciiSafe_ = U_SUCCESS(status) && length == 0x80;
  for (int c = 0; asciiSafe_ && c < 0x80; ++c) asciiSafe_ = units[static_cast<size_t>(c)] == c;
}

// Defaulted here, where Impl is complete, as unique_ptr needs for deleting it. A moved-from object
// has no Impl and must not convert until it is assigned again.
CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

bool CodePage::ToCp1252(std::string_view text, std::string& out, Unconvertible* bad) {
  // With identity_ the bytes are copied unchecked, undefined ones included. Otherwise a single
  // byte from 0x80 up sends the whole text through ICU.
  if (identity_ || (asciiSafe_ && std::all_of(text.begin(), text.end(),
                                              [](char c) { return static_cast<unsigned char>(c) < 0x80; }))) {
    out.assign(text);
    return true;
  }
  std::vector<UChar>& units = impl_->units;
  units.resize(text.size() * 2 + 4);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = ucnv_toUChars(impl_->converter, units.data(), static_cast<int32_t>(units.size()),
                                 text.data(), static_cast<int32_t>(text.size()), &status);
  // On overflow ICU still returns the full length needed, so one retry with that size is enough;
  // the extra unit holds the terminating zero.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    units.resize(static_cast<size_t>(length) + 1);
    status = U_ZERO_ERROR;
    length = ucnv_toUChars(impl_->converter, units.data(), static_cast<int32_t>(units.size()), text.data(),
                           static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) {
    if (bad != nullptr) {
      bad->invalidBytes = true;
      char invalid[32];
      // Capacity on the way in, number of bytes written on the way out.
      int8_t count = sizeof invalid;
      UErrorCode inner = U_ZERO_ERROR;
      ucnv_getInvalidChars(impl_->converter, invalid, &count, &inner);
      bad->bytes.assign(invalid, U_SUCCESS(inner) ? static_cast<size_t>(count) : 0);
    }
    // Comes after the invalid bytes have been fetched, and returns the converter to its initial
    // state for the next text.
    ucnv_reset(impl_->converter);
    return false;
  }
  out.clear();
  // Enough for the whole result: each code point takes one or two units and yields one byte.
  out.reserve(static_cast<size_t>(length));
  for (int32_t k = 0; k < length;) {
    UChar32 cp;
    // Advances k by one unit, or by two for a surrogate pair, which is why the loop header has no
    // increment. A character beyond the BMP is thus reported as one code point.
    U16_NEXT(units.data(), k, length, cp);
    const char byte = CodePointToCp1252(static_cast<char32_t>(cp));
    if (byte == '?' && cp != U'?') {
      if (bad != nullptr) {
        bad->invalidBytes = false;
        bad->codePoint = static_cast<char32_t>(cp);
      }
      return false;
    }
    out.push_back(byte);
  }
  return true;
}

// Names need not be in the reported form: CodePage accepts "windows-1251" and reports it as
// "cp1251".
std::string LanguageDriverCodePage(unsigned char driver) {
  switch (driver) {
    case 0x01:
      return "cp437";
    case 0x02:
      return "cp850";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
      return "windows-1252";
    case 0x04:
      return "macintosh";
    case 0x08:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
      return "cp437";
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
    case 0x40:
      return "cp850";
    case 0x13:
      return "cp932";
    case 0x17:
    case 0x1C:
    case 0x65:
    case 0x26:
      return "cp866";
    case 0x1E:
      return "cp861";
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x64:
      return "cp852";
    case 0x24:
    case 0x66:
      return "cp865";
    case 0x67:
      return "cp861";
    case 0x6A:
    case 0x86:
      return "cp737";
    case 0x6B:
    case 0x87:
      return "cp857";
    case 0x78:
      return "cp950";
    case 0x79:
      return "cp949";
    case 0x7A:
      return "cp936";
    case 0x7B:
      return "cp932";
    case 0x7C:
      return "cp874";
    case 0x7D:
      return "windows-1255";
    case 0x7E:
      return "windows-1256";
    case 0x96:
      return "x-mac-cyrillic";
    case 0x97:
      return "x-mac-centraleurroman";
    case 0x98:
      return "x-mac-greek";
    case 0xC8:
      return "windows-1250";
    case 0xC9:
      return "windows-1251";
    case 0xCA:
      return "windows-1254";
    case 0xCB:
      return "windows-1253";
    case 0xCC:
      return "windows-1257";
    default:
      return {};
  }
}

std::string CpgCodePage(std::string_view contents) {
  // One name on the first line, perhaps with blanks and a byte-order mark.
  if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
  // Without a line break, end is npos and substr takes the whole contents.
  const size_t end = contents.find_first_of("\r\n");
  std::string name = Lower(contents.substr(0, end));
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.erase(0, 1);
  // Must precede the digits test, which an empty name would pass and so become "cp".
  if (name.empty()) return {};
  // Works on the lowered, trimmed name, so "ANSI 1251" leaves "1251" and something always follows
  // the blank.
  if (name.rfind("ansi ", 0) == 0 || name.rfind("oem ", 0) == 0) name = name.substr(name.find(' ') + 1);
  const bool digits = std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(c); });
  if (digits) {
    // The ISO 8859 parts written without punctuation: 88591 .. 885915.
    if (name.size() >= 5 && name.rfind("8859", 0) == 0) {
      // "885915" drops its first four digits and becomes "iso-8859-15".
      name = "iso-8859-" + name.substr(4);
    } else if (name.size() == 4 && name[0] == '1' && name[1] == '2') {
      name = "windows-" + name;
    } else {
      // Other bare numbers, such as "850", become "cp850".
      name = "cp" + name;
    }
  }
  // ICU's canonical name serves only as a test of existence; the caller gets the name built above.
  return CanonicalName(name.c_str()).empty() ? std::string() : name;
}

}  // namespace vorn

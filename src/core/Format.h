// Numbers to text and back in the program's fixed forms, small text helpers,
// dBase file names, and the cp1252 <-> UTF-8 pair used outside the windows
// (vorn-batch prints UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ClasFund.h"
#include "core/CodePage.h"

namespace vorn {

// Fixed-point with "." and `decimals` digits, left-padded with blanks to
// `width` (never cut); above 1,000,000 in magnitude the short exponent form
// (" 1.2345E6": four digits cut, not rounded).
std::string FormatReal(int width, int decimals, double x);
// The strict decimal reader: true when the whole text is one finite number
// with "." (optional sign, digits with an optional point, an optional
// exponent: "3.5", "-2e3", ".5"), and then value is that number. No blank,
// comma, letter, "nan" or hexadecimal form is a number; on false, value is
// left as it was.
bool ParseReal(std::string_view text, double& value);
// A decimal number with "." ("  3.5", "-2e3"): ParseReal after leading
// blanks; 0 for the empty text or for anything else (a comma, letters,
// trailing blanks).
double TextToReal(std::string_view text);
// The text with every blank (code 32) deleted.
std::string RemoveBlanks(std::string_view text);
// 1-based position of the entry that equals the trimmed text once its blanks
// are removed; -1 when none does.
int32_t FindTextInList(const VectS& list, std::string_view text);
// Smallest i in 1..n with set[i] == value; n + 1 when absent.
int32_t PositionInSet(const VectI& set, int32_t value);
// The path with its extension replaced by ".DBF" (or ".DBF" added) and
// prefix + "_" put before the file name when the prefix is not empty.
std::string MakeDbfFileName(const std::string& path, const std::string& prefix);

// Cp1252CodePoint and CodePointToCp1252, the one cp1252 table, are in
// core/CodePage.h.

std::string Cp1252ToUtf8(std::string_view text);
// Characters cp1252 lacks become '?'.
std::string Utf8ToCp1252(std::string_view text);
// The same conversion, but only when it is exact: false (and out unspecified)
// when text is not valid UTF-8 or holds a character cp1252 lacks.
bool Utf8ToCp1252Exact(std::string_view text, std::string& out);
// Appends UTF-8 text as XML 1.0 character data or attribute text: & < > " '
// escaped, and control characters other than tab and line ends (which XML
// cannot hold) replaced by U+FFFD.
void AppendXmlEscaped(std::string& out, std::string_view utf8);

}  // namespace vorn

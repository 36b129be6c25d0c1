/*
 * Turns numbers into fixed-width text and back, looks up entries in counted lists, builds table
 * file names and converts text between cp1252, UTF-8 and XML. Number output and parsing go through
 * to_chars and from_chars, so the locale never changes the decimal point. Both UTF-8 to cp1252
 * functions share one converter that counts inexact characters; one drops that count and the other
 * turns it into its result. No state is kept between calls.
 */
#include "core/Format.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vorn {

namespace {

// Width counts bytes. Text already that long comes back whole, never cut, and a width of zero or
// less adds nothing.
std::string PadLeft(std::string text, int width) {
  if (width > 0 && static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// Above a million: the first seven characters of the 15-digit exponent form
// " d.dddddddddddddE+eeee" (sign place, digit, point, four digits, the rest
// cut off), then "E" and the exponent as a plain integer.
std::string ShortExponentForm(double x) {
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(x),
                                       std::chars_format::scientific, 14);
  if (ec != std::errc{}) return "?";
  const std::string_view form(buffer.data(), static_cast<size_t>(end - buffer.data()));
  // form is "d.ddddddddddddddde[+-]dd..."
  const size_t e = form.find('e');
  std::string result;
  result.push_back(x < 0 ? '-' : ' ');
  // The digits are cut, not rounded: 1234567 is written as "1.23456700000000e+06", keeps "1.2345"
  // and gives " 1.2345E6".
  result.append(form.substr(0, 6));  // digit, point, four digits
  result.push_back('E');
  int exponent = 0;
  const char* expFirst = form.data() + e + 1;
  // from_chars rejects a leading '+', which to_chars always writes for a positive exponent; left
  // in place, the exponent would stay 0.
  if (*expFirst == '+') ++expFirst;
  std::from_chars(expFirst, form.data() + form.size(), exponent);
  result.append(std::to_string(std::abs(exponent)));
  return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends a code point in UTF-8.
void AppendUtf8(std::string& out, char32_t cp) {
  uint8_t bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  // This macro checks no bounds, so the buffer must have room for the longest UTF-8 sequence.
  U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(cp));
  out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

}  // namespace

std::string FormatReal(int width, int decimals, double x) {
  if (std::isnan(x)) return PadLeft("NAN", width);
  if (std::isinf(x)) return PadLeft(x < 0 ? "-INF" : "INF", width);
  // Beyond a million in magnitude, width and decimals are both ignored; exactly 1000000 still
  // takes the fixed form.
  if (std::fabs(x) > 1000000.0) return ShortExponentForm(x);

  // The clamp keeps the result within the buffer: a sign, seven digits, the point and 100 decimals
  // make 109 characters at most.
  decimals = std::clamp(decimals, 0, 100);
  std::array<char, 160> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return PadLeft("?", width);
  std::string text(buffer.data(), end);
  // A value that rounds to zero is shown as zero, not as "-0.000".
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return PadLeft(std::move(text), width);
}

// The whole text must be one number, with no blanks around it. On failure value is left untouched.
bool ParseReal(std::string_view text, double& value) {
  size_t p = 0;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  size_t digits = 0;
  while (p < text.size() && IsDigit(text[p])) ++p, ++digits;
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && IsDigit(text[p])) ++p, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." or a
  // lone sign fails.
  if (digits == 0) return false;
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    size_t expDigits = 0;
    while (p < text.size() && IsDigit(text[p])) ++p, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (p != text.size()) return false;

  // from_chars takes no leading '+'; it is locale-free, unlike strtod.
  const char* first = text.data();
  if (*first == '+') ++first;
  double parsed = 0.0;
  const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), parsed);
  // A well-formed number can still fail here when it is out of range for a double, such as 1e999.
  if (ec != std::errc{} || ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

// Only leading blanks are skipped: "  12.5" gives 12.5, but "12.5 " gives 0, the same result as
// for unreadable text.
double TextToReal(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  double value = 0.0;
  return ParseReal(text.substr(p), value) ? value : 0.0;
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

// Positions count from 1, so slot 0 is never compared. The first of several equal entries wins,
// and -1 means no match.
int32_t FindTextInList(const VectS& list, std::string_view text) {
  // Trimmed of blanks and control characters at both ends.
  const auto isSpaceOrControl = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t first = 0, last = text.size();
  while (first < last && isSpaceOrControl(text[first])) ++first;
  while (last > first && isSpaceOrControl(text[last - 1])) --last;
  const std::string_view wanted = text.substr(first, last - first);

  const int32_t n = UsableCount(list);
  for (int32_t i = 1; i <= n; ++i)
    if (RemoveBlanks(list[static_cast<size_t>(i)]) == wanted) return i;
  return -1;
}

int32_t PositionInSet(const VectI& set, int32_t value) {
  const int32_t n = CountOf(set);
  const int32_t stored = UsableCount(set);
  for (int32_t i = 1; i <= stored; ++i)
    if (set[static_cast<size_t>(i)] == value) return i;
  // A missing value gives one past the count, not -1 as in FindTextInList, so callers must compare
  // the result with the count.
  return n + 1;
}

std::string MakeDbfFileName(const std::string& path, const std::string& prefix) {
  const size_t separator = path.find_last_of("/\\");
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::string directory = path.substr(0, nameStart);
  std::string name = path.substr(nameStart);
  // The dot is sought in the name alone, so dots in folders survive: "data/v1.2/roads.shp" with
  // prefix "T" becomes "data/v1.2/T_roads.DBF".
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  name += ".DBF";
  if (!prefix.empty()) name = prefix + "_" + name;
  return directory + name;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, Cp1252CodePoint(byte));
    }
  }
  return out;
}

namespace {

// Converts text; counts the characters that had no exact cp1252 form.
size_t ConvertUtf8ToCp1252(std::string_view text, std::string& out) {
  size_t inexact = 0;
  // The output is emptied before the input is read, so text must not be a view into out.
  out.clear();
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int64_t>(text.size());
  int64_t p = 0;
  while (p < length) {
    if (bytes[p] < 0x80) {
      out.push_back(static_cast<char>(bytes[p++]));
      continue;
    }
    const int64_t start = p;
    UChar32 cp;
    U8_NEXT(bytes, p, length, cp);
    if (cp < 0) {
      // A malformed byte stands for one unknown character.
      out.push_back('?');
      ++inexact;
      p = start + 1;
      continue;
    }
    const char byte = CodePointToCp1252(static_cast<char32_t>(cp));
    if (byte == '?' && cp != U'?') ++inexact;
    out.push_back(byte);
  }
  return inexact;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  ConvertUtf8ToCp1252(text, out);
  return out;
}

void AppendXmlEscaped(std::string& out, std::string_view utf8) {
  for (char ch : utf8) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // XML 1.0 forbids these control characters even when escaped, so U+FFFD replaces them. The
        // unsigned cast keeps UTF-8 bytes from 0x80 up from looking negative and being replaced
        // too.
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r') {
          out += "\xEF\xBF\xBD";
        } else {
          out += ch;
        }
    }
  }
}

// The converted text is stored in out even when the result is false, with '?' for what could not
// be converted.
bool Utf8ToCp1252Exact(std::string_view text, std::string& out) {
  return ConvertUtf8ToCp1252(text, out) == 0;
}

}  // namespace vorn

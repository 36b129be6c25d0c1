/*
 * Reduces the decimal symbol ICU gives for a locale to one cp1252 byte, falling back to "." at
 * each step that fails.
 */
#include "core/NumberLocale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "core/Collation.h"
#include "core/Format.h"

namespace vorn {

std::string UserNumericLocale() { return UserLocaleOf("LC_NUMERIC"); }

char DecimalSeparatorOf(const std::string& localeId) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(icu::Locale(localeId.empty() ? "root" : localeId.c_str()), status);
  if (U_FAILURE(status)) return '.';
  const icu::UnicodeString separator = symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
  if (separator.length() != 1) return '.';
  const char byte = CodePointToCp1252(static_cast<char32_t>(separator.char32At(0)));
  // A '?' means no cp1252 byte: a separator such as U+066B ends as ".".
  return byte == '?' ? '.' : byte;
}

}  // namespace vorn

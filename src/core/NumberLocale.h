// The user's decimal separator, for the numbers a window writes in the
// user's locale (percentages of frequency tables).
//
// It comes from ICU's locale data for the first of LC_ALL, LC_NUMERIC and
// LANG that is set, so a locale the C library has not installed still gives
// its separator. Root locale and "C": ".".
#pragma once

#include <string>

namespace vorn {

// The user's numeric locale as an ICU id, read each time it is asked for.
std::string UserNumericLocale();
// The decimal separator of an ICU locale id as one cp1252 byte ("." where the
// locale's separator has no single cp1252 byte).
char DecimalSeparatorOf(const std::string& localeId);
inline char UserDecimalSeparator() { return DecimalSeparatorOf(UserNumericLocale()); }

}  // namespace vorn

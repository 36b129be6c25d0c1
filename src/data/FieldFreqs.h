// FieldFreqs: how often each distinct value of one field occurs, as the data
// browser's "Basic statistics" shows it in its frequency table and bar chart.
//
// Values are listed in the case-insensitive collation order of the user's
// locale (TextCollator), not by count; values that differ only in case are
// one value, shown in the form met first in the table's current order;
// numbers are compared as texts ("10" before "9"); the empty value is a value
// of its own.
//
// Cost: one pass over the column's codes and one collation key per distinct
// text, so a field of a million rows costs milliseconds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ClasFund.h"
#include "core/NumberLocale.h"
#include "core/StringGrid.h"

namespace vorn {

class TextCollator;
class WorkTable;

// The result of FieldValueFreqs: distinct[i] (0-based) occurs counts[i + 1]
// times; counts is counted, counts[0] = m = distinct.size().
struct ValueFreqs {
  std::vector<std::string> distinct;
  VectI counts = EmptyVectI();
};

// The distinct values of a field and their counts over every row of the
// table; they add up to the number of rows. Throws VornError for a field the
// table does not have.
ValueFreqs FieldValueFreqs(const WorkTable& table, std::string_view fieldName, const TextCollator& collator);
// The same for the field in 0-based column col, which reaches a field whose
// name another field shares. Throws VornError for a column the table lacks.
ValueFreqs FieldValueFreqs(const WorkTable& table, int col, const TextCollator& collator);

// The decimal separator of the user's locale: UserDecimalSeparator() of
// core/NumberLocale.h, as text.
inline std::string UserDecimalSeparatorText() { return std::string(1, UserDecimalSeparator()); }

// Writes the frequency table: cleared to 7 × 7, then, with m > 0 values,
// m + 5 rows (at least 7): the titles, one row per value (number, value,
// count, percentage with 4 decimals and this decimal separator), and the
// total in row m + 3. Returns the value rows (1..m). Rows are rendered on
// demand, so a field of a million distinct values stores no texts.
GridExtent FreqTableInOrder(const std::vector<std::string>& distinct, const VectI& counts, StringGrid& grid,
                            const std::string& decimalSeparator);

}  // namespace vorn

/*
 * Counts how often each text of one column occurs and lays the counts out as a grid.
 * FieldValueFreqs tallies the column's integer codes instead of its strings, puts the codes in use
 * into order of first appearance and passes their texts to DistinctValues for merging and
 * collation. FreqTableInOrder then writes titles and total as plain cells and gives the value rows
 * to a FreqRows object, which makes each text when it is asked for. Throughout, texts are 0-based
 * while counts start at index 1.
 */
#include "data/FieldFreqs.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "core/Collation.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/WorkTable.h"

namespace vorn {

namespace {

// The value rows of the frequency table, rendered when a view or a printer
// asks for them.
class FreqRows : public GridRows {
 public:
  FreqRows(std::vector<std::string> distinct, VectI counts, int64_t total, std::string separator)
      : distinct_(std::move(distinct)),
        counts_(std::move(counts)),
        total_(total),
        separator_(std::move(separator)) {}

  // Row 0 is the first value, which stands in grid row 1: it yields "1", distinct_[0] and
  // counts_[1].
  std::string Cell(int col, int row) const override {
    const auto k = static_cast<size_t>(row);
    switch (col) {
      case 0:
        return std::to_string(row + 1);
      case 1:
        return distinct_[k];
      case 2:
        return std::to_string(counts_[k + 1]);
      case 3:
        return Percent(counts_[k + 1]);
      default:
        return {};
    }
  }
  int LastCol(int /*row*/) const override { return 3; }

 private:
  // A count of 1 in a total of 3 gives 100 / 3, printed as "33.3333", or "33,3333" with a comma as
  // separator.
  std::string Percent(int32_t count) const {
    // The product is taken in integers, the division in floating point.
    const int64_t hundredfold = int64_t{100} * count;
    // No total means no division: the cell reads as zero with the usual four decimals.
    if (total_ <= 0) return "0" + separator_ + "0000";
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(hundredfold) / static_cast<double>(total_));
    std::string out = text;
    const size_t point = out.find('.');
    if (point != std::string::npos) out.replace(point, 1, separator_);
    return out;
  }

  std::vector<std::string> distinct_;
  VectI counts_;
  int64_t total_;
  std::string separator_;
};

}  // namespace

ValueFreqs FieldValueFreqs(const WorkTable& table, std::string_view fieldName, const TextCollator& collator) {
  const int col = table.FieldIndex(fieldName);
  if (col < 0) throw VornError("The table has no field \"" + std::string(fieldName) + "\".");
  return FieldValueFreqs(table, col, collator);
}

ValueFreqs FieldValueFreqs(const WorkTable& table, int col, const TextCollator& collator) {
  if (col < 0 || col >= table.FieldCount()) {
    throw VornError("The table has no column " + std::to_string(col + 1) + " (its columns are 1 to " +
                    std::to_string(table.FieldCount()) + ").");
  }
  const std::vector<std::string>& texts = table.Distinct(col);
  const int32_t n = table.RowCount();

  // Count each code, and note where it is first met in the current order:
  // of values that differ only in case, the one met first is shown.
  std::vector<int32_t> counts(texts.size(), 0);
  constexpr int32_t kNotMet = std::numeric_limits<int32_t>::max();
  std::vector<int32_t> firstRow(texts.size(), kNotMet);
  const CodeColumn codes = table.PhysicalCodes(col);
  // Codes are stored by physical row, while the loop walks the current order, so PhysicalRow
  // translates each step.
  codes.Visit([&](const auto* c) {
    for (int32_t row = 1; row <= n; ++row) {
      const auto code = c[table.PhysicalRow(row)];
      if (counts[code]++ == 0) firstRow[code] = row;
    }
  });
  // Codes in the order their texts are first met; texts no row holds any
  // more (rows deleted, cells edited) are left out.
  std::vector<uint32_t> met;
  for (uint32_t code = 0; code < texts.size(); ++code)
    if (counts[code] > 0) met.push_back(code);
  // For rows a, b, a with b as code 0 and a as code 1, firstRow is {2, 1}, so met becomes {1, 0}
  // and the counts 2, 1. No two codes share a first row, so the order has no ties.
  std::sort(met.begin(), met.end(), [&](uint32_t a, uint32_t b) { return firstRow[a] < firstRow[b]; });
  std::vector<std::string> metTexts;
  std::vector<int32_t> metCounts;
  metTexts.reserve(met.size());
  metCounts.reserve(met.size());
  for (uint32_t code : met) {
    metTexts.push_back(texts[code]);
    metCounts.push_back(counts[code]);
  }

  ValueFreqs result;
  for (CollatedValue& value : DistinctValues(metTexts, metCounts, collator)) {
    result.distinct.push_back(std::move(value.Text));
    AppendCounted(result.counts, value.Count);
  }
  return result;
}

GridExtent FreqTableInOrder(const std::vector<std::string>& distinct, const VectI& counts, StringGrid& grid,
                            const std::string& decimalSeparator) {
  ClearGridColumns(grid);
  grid.SetRowCount(7);
  grid.SetColCount(7);
  // The shorter list decides, so each row shown has both a text and a count.
  const int32_t m = std::min<int32_t>(UsableCount(counts), static_cast<int32_t>(distinct.size()));
  if (m <= 0) return {1, 0};

  // Three values need 8 rows: titles in row 0, values in 1 to 3, the total in row 6. One value
  // would need 6 and gets 7.
  grid.SetRowCount(std::max(m + 5, 7));
  grid.SetCell(0, 0, "N\xBA Do Valor");
  grid.SetCell(1, 0, "Valor");
  grid.SetCell(2, 0, "Freq. Abs. ");
  grid.SetCell(3, 0, "Freq. Relat.(%)");
  int64_t total = 0;
  for (int32_t k = 1; k <= m; ++k) total += counts[static_cast<size_t>(k)];
  // Slot 0 is copied along and then overwritten, because m can be smaller than the length it
  // stated.
  VectI shown(counts.begin(), counts.begin() + m + 1);
  shown[0] = m;
  grid.SetRows(1, m,
               std::make_shared<FreqRows>(std::vector<std::string>(distinct.begin(), distinct.begin() + m),
                                          std::move(shown), total, decimalSeparator));
  grid.SetCell(0, m + 3, " TOTAL : ");
  grid.SetCell(2, m + 3, std::to_string(total));
  grid.SetCell(3, m + 3, "100");
  return {1, m};
}

}  // namespace vorn

// The studies of the edge table: how edge weights and atom degrees are
// distributed (a frequency table and its bar chart), and re-ordering the
// edge table by either atom's symbol or by the weight.
//
// The studies read the edge table as the window shows it (rows 2..n + 1,
// n from the edge-count box), so a table the user has re-ordered is counted
// as it stands. Sorting a table of rendered rows only replaces the band's row
// order: a million edges cost a million integers, not a string per cell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/StringGrid.h"

namespace vorn {

// The distinct values of values[1..values[0]] in the case-insensitive order
// of the collator (the first met of values equal but for case stands for
// them) and counts[i] = how often distinct[i - 1] occurs; counts[0] = m.
// `repeatEmpty` more empty texts are counted after the values (the cells a
// count beyond the table reads).
void CountTextFreqs(const VectS& values, std::vector<std::string>& distinct, VectI& counts,
                    const TextCollator& collator, int64_t repeatEmpty = 0);

// The four title texts of a frequency table.
struct FreqHeaders {
  std::string Number, Value, Count, Percent;
};
extern const FreqHeaders kWeightHeaders;  // "Value Nb.", "Arch Wheigt", ...
extern const FreqHeaders kDegreeHeaders;  // "Value Nb.", " Vertice ", ...

// The frequency table: the largest count first, ties as QuickSortII leaves
// them, percentages with 4 decimals and `decimalSeparator`, the total row
// two rows below the last value. Nothing but 7 x 7 empty cells when m <= 0.
GridExtent FreqTableByCount(const std::vector<std::string>& distinct, const VectI& counts, StringGrid& grid,
                            const FreqHeaders& headers, char decimalSeparator);

// The bar chart of a frequency table: bars in ascending order of count.
struct FreqBar {
  double Value = 0;
  std::string Label;
};
struct FreqChart {
  std::vector<std::string> TitleLines;
  std::vector<FreqBar> Bars;  // in the order they are added
};
FreqChart FreqChartByCount(const VectI& counts, const std::vector<std::string>& distinct,
                           std::vector<std::string> titleLines);

// A distribution of the edge table: the distinct values and their counts.
struct Distribution {
  std::vector<std::string> Distinct;
  VectI Counts;
};
// The weights in column 6 of the first n edge rows.
Distribution EdgeWeightDistribution(const StringGrid& edgeGrid, int32_t n, const TextCollator& collator);
// The symbols in columns 2 and 4 of the first n edge rows: each atom's degree.
Distribution DegreeDistribution(const StringGrid& edgeGrid, int32_t n, const TextCollator& collator);

// The title line of both charts.
inline const char* const kConnectivityTitle = "Conectividade dos atomos";

enum EdgeSortKey : int { ByFirstSymbol = 1, BySecondSymbol = 2, ByWeight = 3 };

// Re-orders edge rows 2..n + 1 by the key (QuickSortSI on column 2 or 4,
// QuickSortII on column 6), every column moving with its row, starting from
// the order the grid shows. A weight that is not an integer throws VornError
// before the grid changes. n <= 0 does nothing.
void SortEdgeTable(StringGrid& grid, int32_t n, int key);

}  // namespace vorn

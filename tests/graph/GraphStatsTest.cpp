/*
 * Checks how often edge weights and node names occur in an edge grid, the table and chart made
 * from those counts, and the sorting of the grid itself. Hand-made atoms and edges are turned into
 * a grid by ShowEdgeGrid, and the counting and sorting functions then read that grid's cells, with
 * titles on row 0 and edges from row 2 on. Counted vectors hold their length in element 0 and
 * their values from element 1. Two tests compare the result with a plain version written cell by
 * cell.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GraphFixtures.h"
#include "GridEquality.h"
#include "core/Errors.h"
#include "core/Sorting.h"
#include "graph/Edges.h"
#include "graph/GraphStats.h"

namespace vorn {
namespace {

const TextCollator kRoot("");

// The grid is filled by ShowEdgeGrid and not by hand, so the tests work on the column layout that
// the counting and sorting functions expect.
StringGrid EdgeGrid(const TCAtoms& atoms, const std::vector<EdgeSpec>& edges) {
  StringGrid grid;
  ShowEdgeGrid(grid, MakeEdges(edges), atoms);
  return grid;
}

std::vector<std::string> Row(const StringGrid& grid, int row, int lastCol = 3) {
  std::vector<std::string> cells;
  for (int c = 0; c <= lastCol; ++c) cells.push_back(grid.Cell(c, row));
  return cells;
}

// Both ends are included: Column(grid, 0, 2, 3) reads rows 2 and 3, the first two edges.
std::vector<std::string> Column(const StringGrid& grid, int col, int first, int last) {
  std::vector<std::string> cells;
  for (int r = first; r <= last; ++r) cells.push_back(grid.Cell(col, r));
  return cells;
}

using Rows = std::vector<std::vector<std::string>>;

// The frequency table of each distribution, as the window shows it.
struct TableCase {
  // The name becomes part of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  std::vector<AtomSpec> atoms;
  std::vector<EdgeSpec> edges;
  bool degrees;
  char separator;
  Rows body;  // rows 1..m, columns 0..3
  int totalRow;
  std::string total;
};

class FreqTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(FreqTableTest, ListsLargestCountFirstWithPercentagesAndTotal) {
  const TableCase& c = GetParam();
  const StringGrid edges = EdgeGrid(MakeAtoms(c.atoms), c.edges);
  const int32_t n = static_cast<int32_t>(c.edges.size());
  const Distribution d =
      c.degrees ? DegreeDistribution(edges, n, kRoot) : EdgeWeightDistribution(edges, n, kRoot);
  StringGrid grid;
  const GridExtent extent =
      FreqTableByCount(d.Distinct, d.Counts, grid, c.degrees ? kDegreeHeaders : kWeightHeaders, c.separator);
  const int m = static_cast<int>(c.body.size());
  EXPECT_EQ(extent.RowCount, m);
  // Five rows are added to the m values, but the grid never has fewer than 7: two values give 7
  // rows, four give 9.
  EXPECT_EQ(grid.RowCount(), std::max(m + 5, 7));
  EXPECT_EQ(grid.ColCount(), 7);
  const FreqHeaders& h = c.degrees ? kDegreeHeaders : kWeightHeaders;
  EXPECT_EQ(Row(grid, 0), (std::vector<std::string>{h.Number, h.Value, h.Count, h.Percent}));
  for (int r = 1; r <= m; ++r)
    EXPECT_EQ(Row(grid, r, 6),
              [&] {
                auto want = c.body[static_cast<size_t>(r - 1)];
                // Padding to 7 cells makes the test demand that columns 4 to 6 are empty on each
                // value row.
                want.resize(7);
                return want;
              }())
        << "row " << r;
  EXPECT_EQ(c.totalRow, m + 3);
  EXPECT_EQ(Row(grid, c.totalRow), (std::vector<std::string>{" TOTAL : ", "", c.total, "100"}));
  // Nothing may stand below the total, so its row must be the last one with text.
  EXPECT_EQ(grid.LastFilledRow(), c.totalRow);
}

// Column 0 is the rank from the smallest count up, so the first row carries m. In Degrees, A lies
// on 3 of the 4 edges; each edge has two ends, so the total is 8 and A gets 3 / 8 = 37.5000. In
// Weights, 2 occurs twice among three edges, which gives 66.6667.
INSTANTIATE_TEST_SUITE_P(
    Distributions, FreqTableTest,
    ::testing::Values(TableCase{"Weights",
                                {{"A = 1"}, {"B = 1"}, {"C = 1"}},
                                {{1, 2, 2}, {1, 3, 5}, {2, 3, 2}},
                                false,
                                '.',
                                {{"2", "2", "2", "66.6667"}, {"1", "5", "1", "33.3333"}},
                                5,
                                "3"},
                      TableCase{"WeightsInACommaLocale",
                                {{"A = 1"}, {"B = 1"}, {"C = 1"}},
                                {{1, 2, 2}, {1, 3, 5}, {2, 3, 2}},
                                false,
                                ',',
                                {{"2", "2", "2", "66,6667"}, {"1", "5", "1", "33,3333"}},
                                5,
                                "3"},
                      TableCase{"Degrees",
                                {{"A"}, {"B"}, {"C"}, {"D"}},
                                {{1, 2, 1}, {1, 3, 1}, {2, 3, 1}, {1, 4, 1}},
                                true,
                                '.',
                                {{"4", "A", "3", "37.5000"},
                                 {"3", "B", "2", "25.0000"},
                                 {"2", "C", "2", "25.0000"},
                                 {"1", "D", "1", "12.5000"}},
                                7,
                                "8"},
                      // Symbols equal but for case are one atom; the first met names it.
                      TableCase{"DegreesIgnoreCase",
                                {{"sex = Male"}, {"SEX = male"}, {"age = Adult"}},
                                {{1, 3, 1}, {2, 3, 1}},
                                true,
                                '.',
                                {{"2", "age = Adult", "2", "50.0000"}, {"1", "sex = Male", "2", "50.0000"}},
                                5,
                                "4"},
                      // Weights are texts: 10 is listed before 9, which decides the tie.
                      TableCase{"WeightsAreCountedAsTexts",
                                {{"A"}, {"B"}, {"C"}},
                                {{1, 2, 9}, {1, 3, 10}},
                                false,
                                '.',
                                {{"2", "10", "1", "50.0000"}, {"1", "9", "1", "50.0000"}},
                                5,
                                "2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreqTableTest, NoValuesLeaveSevenBySevenEmptyCells) {
  StringGrid grid;
  // A leftover text shows that the grid is emptied even when there is nothing to list.
  grid.SetCell(2, 2, "old");
  // The count 0 decides, although the grid holds an edge: no row is read, and then not even the
  // titles are written.
  const Distribution d = EdgeWeightDistribution(EdgeGrid(MakeAtoms({{"A"}, {"B"}}), {{1, 2, 1}}), 0, kRoot);
  FreqTableByCount(d.Distinct, d.Counts, grid, kWeightHeaders, '.');
  EXPECT_EQ(grid.RowCount(), 7);
  EXPECT_EQ(grid.ColCount(), 7);
  EXPECT_EQ(grid.LastFilledRow(), -1);
  EXPECT_TRUE(FreqChartByCount(d.Counts, d.Distinct, {kConnectivityTitle}).Bars.empty());
}

TEST(FreqTableTest, ACountBeyondTheTableCountsEmptyCells) {
  const StringGrid edges = EdgeGrid(MakeAtoms({{"A"}, {"B"}}), {{1, 2, 4}});
  const Distribution d = EdgeWeightDistribution(edges, 3, kRoot);
  EXPECT_EQ(d.Distinct, (std::vector<std::string>{"", "4"}));
  // A count of 3 reads rows 2 to 4, one edge and two empty rows. So there are 2 distinct texts,
  // the empty one met twice and 4 met once. For degrees both ends of a row are read, which makes
  // four empty cells.
  EXPECT_EQ(d.Counts, (VectI{2, 2, 1}));
  const Distribution degrees = DegreeDistribution(edges, 3, kRoot);
  EXPECT_EQ(degrees.Distinct, (std::vector<std::string>{"", "A", "B"}));
  EXPECT_EQ(degrees.Counts, (VectI{3, 4, 1, 1}));
}

TEST(FreqChartTest, BarsGoInAscendingOrderOfCount) {
  const StringGrid edges =
      EdgeGrid(MakeAtoms({{"A"}, {"B"}, {"C"}, {"D"}}), {{1, 2, 1}, {1, 3, 1}, {2, 3, 1}, {1, 4, 1}});
  const Distribution d = DegreeDistribution(edges, 4, kRoot);
  const FreqChart chart = FreqChartByCount(d.Counts, d.Distinct, {kConnectivityTitle});
  EXPECT_EQ(chart.TitleLines, (std::vector<std::string>{"Conectividade dos atomos"}));
  std::vector<std::string> labels;
  std::vector<double> values;
  for (const FreqBar& bar : chart.Bars) labels.push_back(bar.Label), values.push_back(bar.Value);
  // This is the frequency table turned upside down: it lists A, B, C, D, and the bars run D, C, B,
  // A, the tied B and C included.
  EXPECT_EQ(labels, (std::vector<std::string>{"D", "C", "B", "A"}));
  EXPECT_EQ(values, (std::vector<double>{1, 2, 2, 3}));
}

// --- sorting the edge table -------------------------------------------------

TEST(SortEdgeTableTest, EqualWeightsExchangePlaces) {
  StringGrid grid = EdgeGrid(MakeAtoms({{"A"}, {"B"}, {"C"}}), {{1, 2, 3}, {1, 3, 3}});
  SortEdgeTable(grid, 2, ByWeight);
  // The sort does not keep the order of equal keys: two edges of weight 3 swap their places. The
  // test pins this, so replacing the sort by a stable one would fail here.
  EXPECT_EQ(Column(grid, 0, 2, 3), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(grid.StoredCellCount(), 10u) << "only the titles are stored texts";
}

// The row of every edge, keyed by its number: what must survive any sort.
std::map<std::string, std::vector<std::string>> RowsByNumber(const StringGrid& grid, int32_t n) {
  std::map<std::string, std::vector<std::string>> rows;
  // Edges fill rows 2 to n + 1, and 9 is the last column, so whole rows are kept. The map orders
  // them by number, which makes two grids comparable whatever their row order.
  for (int r = 2; r <= n + 1; ++r) rows[grid.Cell(0, r)] = Row(grid, r, 9);
  return rows;
}

// The same table with every cell written as text: the literal way to sort.
StringGrid AsTexts(const StringGrid& grid) {
  StringGrid copy(grid.ColCount(), grid.RowCount());
  for (int r = 0; r < grid.RowCount(); ++r)
    for (int c = 0; c < grid.ColCount(); ++c)
      if (!grid.Cell(c, r).empty()) copy.SetCell(c, r, grid.Cell(c, r));
  return copy;
}

TEST(SortEdgeTableTest, RowOrderAgreesWithSortingTheTextsAndKeepsEveryEdgeItsNumber) {
  std::vector<AtomSpec> atomSpecs;
  // As 7 and 12 share no factor, the twelve letters all differ but come mixed: A, H, C, J and so
  // on. The order of ids therefore differs from that of symbols.
  for (int i = 0; i < 12; ++i)
    atomSpecs.push_back({std::string(1, static_cast<char>('A' + (i * 7) % 12)) + " = v"});
  const TCAtoms atoms = MakeAtoms(atomSpecs);
  std::vector<EdgeSpec> edges;
  uint32_t s = 7;
  for (int32_t a = 1; a <= 12; ++a)
    for (int32_t b = a + 1; b <= 12; ++b) {
      // A fixed start value gives the same weights on each run. The 66 edges share only the six
      // weights 0 to 5, so there are many ties, where two ways of sorting would most easily part.
      s = s * 1103515245u + 12345u;
      edges.push_back({a, b, static_cast<int32_t>((s >> 16) % 6)});
    }
  const int32_t n = static_cast<int32_t>(edges.size());
  StringGrid fast = EdgeGrid(atoms, edges);
  StringGrid literal = AsTexts(fast);
  const auto before = RowsByNumber(fast, n);
  // The keys of a list are applied one after another to the same grid, so later sorts start from
  // an order left by earlier ones and ties are tried from several starting points.
  for (const std::vector<int>& keys : {std::vector<int>{ByWeight, ByFirstSymbol},
                                       {BySecondSymbol, ByWeight},
                                       {ByFirstSymbol, BySecondSymbol, ByWeight}}) {
    for (int key : keys) {
      SCOPED_TRACE("key " + std::to_string(key));
      SortEdgeTable(fast, n, key);
      SortEdgeTable(literal, n, key);
      for (int r = 0; r < fast.RowCount(); ++r) ASSERT_EQ(Row(fast, r, 9), Row(literal, r, 9)) << "row " << r;
      EXPECT_EQ(RowsByNumber(fast, n), before);
    }
  }
  EXPECT_EQ(fast.StoredCellCount(), 10u);
}

TEST(SortEdgeTableTest, SortsOnlyTheFirstNRows) {
  StringGrid grid = EdgeGrid(MakeAtoms({{"C"}, {"B"}, {"A"}}), {{1, 2, 1}, {1, 3, 1}, {2, 3, 1}});
  SortEdgeTable(grid, 2, BySecondSymbol);
  // Among the first two rows, edge 2 ends in A and edge 1 in B, so they swap. Edge 3 ends in A as
  // well but lies beyond the count and stays last.
  EXPECT_EQ(Column(grid, 0, 2, 4), (std::vector<std::string>{"2", "1", "3"}));
  SortEdgeTable(grid, 0, ByFirstSymbol);
  EXPECT_EQ(Column(grid, 0, 2, 4), (std::vector<std::string>{"2", "1", "3"}));
}

TEST(SortEdgeTableTest, AWeightThatIsNotAnIntegerChangesNothing) {
  StringGrid grid = AsTexts(EdgeGrid(MakeAtoms({{"A"}, {"B"}, {"C"}}), {{1, 2, 5}, {1, 3, 2}}));
  // Column 6 holds the weight and row 3 the second edge. The sort must find the bad text before it
  // moves any row, because the grid has to be unchanged after the exception.
  grid.SetCell(6, 3, "2.5");
  const StringGrid before = grid;
  EXPECT_THROW(SortEdgeTable(grid, 2, ByWeight), VornError);
  for (int r = 0; r < grid.RowCount(); ++r) EXPECT_EQ(Row(grid, r, 9), Row(before, r, 9));
}

TEST(SortEdgeTableTest, ACountBeyondTheTableSortsTheEmptyRowsIn) {
  StringGrid grid = EdgeGrid(MakeAtoms({{"B"}, {"A"}}), {{1, 2, 1}});
  SortEdgeTable(grid, 2, ByFirstSymbol);
  // With one edge and a count of 2, the empty row 3 is sorted too. Empty text comes before B, so
  // the edge moves down to row 3 with all its cells.
  EXPECT_EQ(Column(grid, 2, 2, 3), (std::vector<std::string>{"", "B"}));
  EXPECT_EQ(Row(grid, 3, 9),
            (std::vector<std::string>{"1", "1", "B", "2", "A", "", "1", " 1.000", " 0.000", ""}));
}

// The table rendered from its ranked values reads as the same table written
// cell by cell, on random counts with ties, for both decimal separators.
TEST(FreqTableTest, RenderedRowsEqualTheTableWrittenCellByCell) {
  uint64_t seed = 7;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 31 bits, which fit the 32-bit result; the low bits of such a
    // generator repeat quickly.
    return static_cast<uint32_t>(seed >> 33);
  };
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int32_t m = 1 + static_cast<int32_t>(next() % 40);
    std::vector<std::string> distinct;
    // The braces make one element with the value m, the count in slot 0, and not m elements. The
    // counts then follow from index 1, while distinct starts at 0.
    VectI counts{m};
    for (int32_t i = 1; i <= m; ++i) {
      distinct.push_back("v" + std::to_string(next() % 100));
      counts.push_back(1 + static_cast<int32_t>(next() % 6));
    }
    const char separator = trial % 2 ? ',' : '.';
    StringGrid rendered;
    FreqTableByCount(distinct, counts, rendered, kWeightHeaders, separator);

    // The plain form: ranks by QuickSortII, every cell written.
    VectI ranked(counts.begin(), counts.begin() + 1 + m), positions(static_cast<size_t>(m) + 1);
    positions[0] = m;
    for (int32_t i = 1; i <= m; ++i) positions[static_cast<size_t>(i)] = i;
    // Sorts the counts in ascending order and carries the positions along, so positions[k] tells
    // which value the count of rank k belongs to. Ties must fall as in the table under test, hence
    // the same sort.
    QuickSortII(ranked, positions, m);
    int64_t total = 0;
    for (int32_t i = 1; i <= m; ++i) total += counts[static_cast<size_t>(i)];
    StringGrid plain;
    plain.SetRowCount(std::max(m + 5, 7));
    plain.SetColCount(7);
    plain.SetColWidth(1, 150);
    plain.SetCell(0, 0, kWeightHeaders.Number);
    plain.SetCell(1, 0, kWeightHeaders.Value);
    plain.SetCell(2, 0, kWeightHeaders.Count);
    plain.SetCell(3, 0, kWeightHeaders.Percent);
    for (int32_t k = 1; k <= m; ++k) {
      // Turns ascending ranks into a list with the largest first: with m = 4, rank 4 goes to row 1
      // and rank 1 to row 4.
      const int row = m - k + 1;
      const int32_t count = ranked[static_cast<size_t>(k)];
      char percent[64];
      std::snprintf(percent, sizeof percent, "%.4f", 100.0 * count / static_cast<double>(total));
      std::string text = percent;
      std::replace(text.begin(), text.end(), '.', separator);
      plain.SetCell(0, row, std::to_string(k));
      // Positions count from 1 and distinct from 0, hence the - 1.
      plain.SetCell(1, row, distinct[static_cast<size_t>(positions[static_cast<size_t>(k)] - 1)]);
      plain.SetCell(2, row, std::to_string(count));
      plain.SetCell(3, row, text);
    }
    plain.SetCell(0, m + 3, " TOTAL : ");
    plain.SetCell(2, m + 3, std::to_string(total));
    plain.SetCell(3, m + 3, "100");
    testing::ExpectSameGridText(rendered, plain);
  }
}

}  // namespace
}  // namespace vorn

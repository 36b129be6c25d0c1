/*
 * Checks how a group of rows is compared with the atoms of a graph, and how the result is shown as
 * a grid and as a radial drawing. The group and each atom's support are counted vectors: element 0
 * holds the count and the values start at index 1. SortedNeighbourhood turns them into a study of
 * candidates, shared row counts and sorted distances, which ShowNeighbourhood writes to a grid and
 * DrawRadialGraph lays out for RadialSvg. A distance is 1 minus the squared shared count over the
 * product of the two set sizes. Small hand-computed cases come first, then random tables checked
 * against slower, literal calculations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "GraphFixtures.h"
#include "GridEquality.h"
#include "TestTables.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/SetOps.h"
#include "core/Sorting.h"
#include "graph/Atoms.h"
#include "graph/Neighbourhood.h"

namespace vorn {
namespace {

// Gives the counted list of columns 0 to n - 1. Atoms number their fields from 1, so an atom of
// field f is a candidate when f - 1 is in this list.
VectI AllFields(int32_t n) {
  VectI idx = EmptyVectI();
  for (int32_t f = 0; f < n; ++f) AppendCounted(idx, f);
  return idx;
}

// Both ends are included, and the grid takes the column before the row. Comparing a whole slice
// makes a failure show all its cells at once.
std::vector<std::string> Row(const StringGrid& grid, int row, int from, int to) {
  std::vector<std::string> cells;
  for (int c = from; c <= to; ++c) cells.push_back(grid.Cell(c, row));
  return cells;
}

TEST(NeighbourhoodTest, ListsTheAtomsThatShareRowsNearestFirst) {
  const VectI group = MakeVectI({1, 2, 3, 4});
  const TCAtoms atoms = MakeAtoms({
      {"A = x", MakeVectI({1, 2, 5, 6, 7, 8}), 1},  // i = 2: affinity 4 / 24
      {"B = y", MakeVectI({9, 10}), 2},             // shares nothing
      {"C = z", MakeVectI({1, 2, 3, 4}), 3},        // the group itself
  });
  const Neighbourhood study = SortedNeighbourhood(group, atoms, AllFields(3));
  // Atom 2 shares no row and is still a candidate, with an intersection of 0. It is the grid that
  // leaves it out, because its distance is 1.
  EXPECT_EQ(study.Neighbours, (VectI{3, 1, 2, 3}));
  EXPECT_EQ(study.Intersections, (VectI{3, 2, 0, 4}));

  StringGrid grid;
  const GridExtent extent = ShowNeighbourhood(group, atoms, study, grid);
  EXPECT_EQ(extent.FirstRow, 5);
  EXPECT_EQ(extent.RowCount, 2);
  // The grid is sized for all 3 candidates plus 5 rows although only two are listed, so the last
  // row stays blank. The width is the 4 members plus 5 columns.
  EXPECT_EQ(grid.RowCount(), 3 + 5);
  EXPECT_EQ(grid.ColCount(), 9);
  // The literal is cut after \xE7 because the next letter, a, is a hexadecimal digit and would be
  // read as part of the escape. The text is in a single-byte encoding.
  EXPECT_EQ(grid.Cell(0, 0),
            "Estudo da vizinhan\xE7"
            "a de um grupo");
  EXPECT_EQ(Row(grid, 1, 0, 6),
            (std::vector<std::string>{"Composi\xE7\xE3o do grupo=", "4", "", "1", "2", "3", "4"}));
  EXPECT_EQ(grid.LastFilledCol(1), 6);
  EXPECT_EQ(Row(grid, 4, 0, 6), (std::vector<std::string>{"", "NeighBour Number", "Neighbour ID", "SYMBOL",
                                                          "Distance", "Affinity", "Cardinal"}));
  EXPECT_EQ(Row(grid, 5, 1, 6), (std::vector<std::string>{"1", "3", "C = z", "   0.000", "   1.000", "4"}));
  // The last column holds the rows shared with the group, here 2, not the 6 rows of the atom's
  // support. The distance is 1 - 4/24 = 0.833.
  EXPECT_EQ(Row(grid, 6, 1, 6), (std::vector<std::string>{"2", "1", "A = x", "   0.833", "   0.167", "2"}));
  EXPECT_EQ(grid.LastFilledRow(), 6);
  EXPECT_EQ(grid.ColWidth(0), 200);
  EXPECT_EQ(grid.ColWidth(3), 150);
}

// One member needs only 1 + 5 = 6 columns, but the neighbour table reaches column 6, so the width
// never goes below 7.
TEST(NeighbourhoodTest, OneMemberStillShowsTheCardinalColumn) {
  const VectI group = MakeVectI({2});
  const TCAtoms atoms = MakeAtoms({{"A = x", MakeVectI({2, 3})}});
  StringGrid grid;
  ShowNeighbourhood(group, atoms, SortedNeighbourhood(group, atoms, AllFields(1)), grid);
  EXPECT_EQ(grid.ColCount(), 7);
  EXPECT_EQ(grid.Cell(6, 4), "Cardinal");
  EXPECT_EQ(grid.Cell(6, 5), "1");
}

TEST(NeighbourhoodTest, AtomsOfOtherFieldsAreNoCandidates) {
  const TCAtoms atoms = MakeAtoms({{"A = x", MakeVectI({1}), 1}, {"B = y", MakeVectI({1}), 2}});
  // Both atoms hold row 1, so only the field lists, {0, 1} and {0}, can tell them apart. The atom
  // of field 2 belongs to column 1 and drops out.
  const Neighbourhood study = GroupNeighbours(MakeVectI({1}), atoms, AllFields(2), AllFields(1));
  EXPECT_EQ(study.Neighbours, (VectI{1, 1}));
}

// The variables chosen for interpretation decide, by column, not by how many
// there are: keeping only the third field gives that field's atoms.
TEST(NeighbourhoodTest, OnlyTheAtomsOfTheChosenColumnsAreCandidates) {
  AnalysisState state;
  state.AtomVec = MakeAtoms({{"SEX = F", MakeVectI({1, 2}), 1},
                             {"AGE = A", MakeVectI({1}), 2},
                             {"SURVIVED = Y", MakeVectI({2, 3}), 3},
                             {"SURVIVED = N", MakeVectI({1}), 3}});
  state.NodeFieldNames = MakeVectS({"SEX", "AGE", "SURVIVED"});
  // Entry f is the table column of field f, so the atoms of field 3 belong to column 5. The
  // allowed lists below name table columns, not field numbers.
  state.NodeColumns = MakeVectI({0, 3, 5});
  const VectI group = MakeVectI({1, 2});
  struct Case {
    VectI allowed;
    VectI neighbours;
  };
  // With {0, 5} atoms 1, 3 and 4 remain, and atom 2 of column 3 is left out. Column 1 belongs to
  // no field, so the result is the bare count 0 rather than an error.
  for (const Case& c : {Case{MakeVectI({5}), VectI{2, 3, 4}}, Case{MakeVectI({0, 5}), VectI{3, 1, 3, 4}},
                        Case{MakeVectI({3}), VectI{1, 2}}, Case{MakeVectI({0, 3, 5}), VectI{4, 1, 2, 3, 4}},
                        Case{MakeVectI({1}), VectI{0}}}) {
    state.NodeFieldIdx = c.allowed;
    EXPECT_EQ(SortedNeighbourhood(group, state).Neighbours, c.neighbours) << "allowed " << c.allowed[1];
  }
}

TEST(NeighbourhoodTest, NoGroupIsRefused) {
  const TCAtoms atoms = MakeAtoms({{"A = x", MakeVectI({1})}});
  try {
    // The exception must come from the study itself, before any grid or drawing is made. Without
    // one, FAIL ends the test.
    SortedNeighbourhood(EmptyVectI(), atoms, AllFields(1));
    FAIL() << "an empty group was studied";
  } catch (const VornError& e) {
    EXPECT_STREQ(e.what(), kNoGroupMessage);
  }
}

TEST(NeighbourhoodTest, NoAtomSharingARowLeavesTheHeadersAndTheCentre) {
  const VectI group = MakeVectI({7});
  const TCAtoms atoms = MakeAtoms({{"A = x", MakeVectI({1, 2})}});
  const Neighbourhood study = SortedNeighbourhood(group, atoms, AllFields(1));
  StringGrid grid;
  EXPECT_EQ(ShowNeighbourhood(group, atoms, study, grid).RowCount, 0);
  // Row 4 holds the column titles, so nothing is filled below them. The single candidate has
  // distance 1 and is neither listed nor drawn as a spoke.
  EXPECT_EQ(grid.LastFilledRow(), 4);
  const RadialLayout layout = DrawRadialGraph(atoms, study, 750, 750);
  EXPECT_TRUE(layout.Spokes.empty());
  // The centre label starts 10 pixels left of the centre, 375 - 10, and is placed even when there
  // are no spokes.
  EXPECT_EQ(layout.CentreLabelX, 365);
  EXPECT_EQ(layout.CentreLabelY, 375);
}

// Spokes follow the order of distance and split the full turn evenly. Each point lies at 345 times
// its distance from the centre, and the pen width is 10 times the shared part of the group,
// rounded.
TEST(RadialGraphTest, ThreeAtomsStandAtZeroOneTwentyAndTwoFortyDegrees) {
  const VectI group = MakeVectI({1, 2, 3, 4});
  const TCAtoms atoms = MakeAtoms({
      {"A = a", MakeVectI({1, 2, 3, 4}), 1},        // d = 0
      {"B = b", MakeVectI({1, 2, 5, 6}), 2},        // i 2: d = 1 - 4/16 = 0.75
      {"C = c", MakeVectI({1, 2, 3, 5, 6, 7}), 3},  // i 3: d = 1 - 9/24 = 0.625
  });
  const Neighbourhood study = SortedNeighbourhood(group, atoms, AllFields(3));
  const RadialLayout layout = DrawRadialGraph(atoms, study, 750, 750);
  EXPECT_EQ(layout.CentreX, 375);
  EXPECT_EQ(layout.CentreY, 375);
  ASSERT_EQ(layout.Spokes.size(), 3u);
  // Nearest at 3 o'clock, then clockwise on screen (y grows downwards).
  EXPECT_EQ(layout.Spokes[0].Symbol, "A = a");
  // Distance 0 gives a radius of 0, so this atom falls on the centre whatever its angle.
  EXPECT_EQ(layout.Spokes[0].X, 375);
  EXPECT_EQ(layout.Spokes[0].Y, 375);
  EXPECT_EQ(layout.Spokes[0].PenWidth, 10);
  EXPECT_EQ(layout.Spokes[1].Symbol, "C = c");
  // The radius is 345 * 0.625 = 215.625 and cos 120° is -0.5, which gives -107.8, rounded to -108,
  // so X is 267. Rounding before adding the centre must match the layout's own order.
  EXPECT_EQ(layout.Spokes[1].X, 375 + static_cast<int>(std::nearbyint(std::cos(2 * M_PI / 3) * 345 * 0.625)));
  EXPECT_EQ(layout.Spokes[1].Y, 375 + static_cast<int>(std::nearbyint(std::sin(2 * M_PI / 3) * 345 * 0.625)));
  EXPECT_GT(layout.Spokes[1].Y, 375);
  EXPECT_EQ(layout.Spokes[1].PenWidth, 8);  // 10 · 3 / 4 = 7.5, to even
  EXPECT_EQ(layout.Spokes[2].Symbol, "B = b");
  EXPECT_LT(layout.Spokes[2].Y, 375);
  EXPECT_EQ(layout.Spokes[2].X, 375 + static_cast<int>(std::nearbyint(std::cos(4 * M_PI / 3) * 345 * 0.75)));
  EXPECT_EQ(layout.Spokes[2].PenWidth, 5);

  const std::string svg = RadialSvg(layout);
  EXPECT_THAT(svg,
              ::testing::HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"750\" height=\"750\""));
  EXPECT_THAT(svg, ::testing::HasSubstr(">C = c</text>"));
  // The literal is split so that the two question marks and the < do not stand together, since
  // that sequence is a trigraph for { where trigraphs are enabled.
  EXPECT_THAT(svg, ::testing::HasSubstr(">?"
                                        "?</text>"));
}

// The bitmap count against one merge per atom, and the order against
// sorting the literal distances, on a random table with several groups.
TEST(NeighbourhoodTest, AgreesWithTheLiteralStudyOnARandomTable) {
  // The large table has atoms enough to be counted on several threads.
  for (const int size : {400, 120000}) {
    std::vector<std::vector<std::string>> rows;
    uint64_t s = 42;
    const int spread = size > 1000 ? 90 : 4;
    for (int r = 0; r < size; ++r) {
      std::vector<std::string> row;
      for (int f = 0; f < 4; ++f) {
        // A fixed seed and unsigned wraparound give the same table on every run. The shift below
        // drops the low bits, which repeat with short periods in such a generator.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        row.push_back("v" + std::to_string((s >> 33) % (3 + spread * f)));
      }
      rows.push_back(row);
    }
    const WorkTable table = MakeTable({"F0", "F1", "F2", "F3"}, rows);
    std::vector<int32_t> obs(static_cast<size_t>(size));
    // Rows are numbered from 1, as in the supports, so the groups below can use the same numbers.
    std::iota(obs.begin(), obs.end(), 1);
    const TCAtoms atoms = AtomListToVec(BuildAtoms(
        table, Choice(MakeVectS({"F0", "F1", "F2", "F3"}), MakeVectI({0, 1, 2, 3})), MakeVectI(obs)));
    for (int step : {1, 3, 17, 160}) {
      SCOPED_TRACE(std::to_string(size) + " rows, every " + std::to_string(step) + " rows");
      VectI group = EmptyVectI();
      // A step of 1 takes nearly the whole table, while 160 on 400 rows leaves just 5, 165 and
      // 325, so both dense and sparse groups are met.
      for (int r = 5; r <= size; r += step) AppendCounted(group, r);
      const Neighbourhood study = SortedNeighbourhood(group, atoms, AllFields(4));
      const int32_t n = CountOf(atoms);
      // Parentheses matter here: they make one element of value n, the count at index 0. Braces
      // would make the two elements 1 and n.
      VectR distances(1, n);
      VectI order(1, n);
      for (int32_t p = 1; p <= n; ++p) {
        VectI both;
        IntersectSets(atoms[p].Support, group, both);
        // Index p serves for both atom and candidate because all four fields are allowed, so no
        // atom is skipped and the two numberings agree.
        ASSERT_EQ(study.Intersections[p], CountOf(both));
        distances.push_back(1 - AffinityOf(CountOf(both), CountOf(group), atoms[p].Count));
        order.push_back(p);
      }
      // Sorts the distances and carries the atom numbers along. The comparisons below are exact,
      // so equal distances must come out in the same order and the study must round its arithmetic
      // alike.
      QuickSortRI(distances, order, n);
      EXPECT_EQ(study.Order, order);
      EXPECT_EQ(study.Distances, distances);
    }
  }
}

// The neighbourhood rendered on demand reads as the grid written cell by
// cell, on random groups and supports (some atoms far, some of other fields).
TEST(NeighbourhoodTest, RenderedRowsEqualTheGridWrittenCellByCell) {
  uint64_t seed = 11;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(seed >> 33);
  };
  for (int trial = 0; trial < 8; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int32_t rows = 5 + static_cast<int32_t>(next() % 40);
    // Each row joins with a chance of share percent, in rising order, so the set is sorted and
    // free of duplicates. It may be empty.
    auto randomSet = [&](uint32_t share) {
      VectI set{0};
      for (int32_t r = 1; r <= rows; ++r)
        if (next() % 100 < share) AppendCounted(set, r);
      return set;
    };
    std::vector<AtomSpec> specs;
    const int atomCount = 1 + static_cast<int>(next() % 12);
    // The specs are built in a braced list, whose parts are evaluated left to right, so the random
    // calls keep a fixed order. Field 3 occurs here but is not among the allowed fields.
    for (int a = 0; a < atomCount; ++a)
      specs.push_back(
          {"F = v" + std::to_string(a), randomSet(10 + next() % 50), 1 + static_cast<int32_t>(next() % 3)});
    const TCAtoms atoms = MakeAtoms(specs);
    VectI group = randomSet(40);
    // An empty group would be refused with an exception, so row 1 is put in.
    if (CountOf(group) == 0) AppendCounted(group, 1);
    const Neighbourhood study = SortedNeighbourhood(group, atoms, AllFields(2));
    StringGrid rendered;
    const GridExtent extent = ShowNeighbourhood(group, atoms, study, rendered);

    // The plain form: the group's row and every neighbour written cell by cell.
    const int32_t g = UsableCount(group), k = UsableCount(study.Order);
    StringGrid plain;
    plain.SetRowCount(k + 5);
    plain.SetColCount(std::max(g + 5, 7));
    plain.SetColWidth(0, 200);
    plain.SetColWidth(1, 100);
    plain.SetColWidth(2, 100);
    plain.SetColWidth(3, 150);
    plain.SetCell(0, 0,
                  "Estudo da vizinhan\xE7"
                  "a de um grupo");
    plain.SetCell(0, 1, "Composi\xE7\xE3o do grupo=");
    plain.SetCell(1, 1, std::to_string(g));
    for (int32_t t = 1; t <= g; ++t) plain.SetCell(t + 2, 1, std::to_string(group[static_cast<size_t>(t)]));
    const char* titles[] = {"NeighBour Number", "Neighbour ID", "SYMBOL", "Distance", "Affinity", "Cardinal"};
    for (int c = 0; c < 6; ++c) plain.SetCell(c + 1, 4, titles[c]);
    int r = 0;
    for (int32_t j = 1; j <= k; ++j) {
      const double d = study.Distances[static_cast<size_t>(j)];
      // Atoms sharing nothing are skipped without using up a number, which is why r is counted
      // apart from j.
      if (d >= 1) continue;
      // Distances run parallel to Order, but Neighbours and Intersections are indexed by candidate
      // position. Order[j] gives that position, and Neighbours then gives the atom's number.
      const size_t c = static_cast<size_t>(study.Order[static_cast<size_t>(j)]);
      const int32_t id = study.Neighbours[c];
      const int row = ++r + 4;
      plain.SetCell(1, row, std::to_string(r));
      plain.SetCell(2, row, std::to_string(id));
      plain.SetCell(3, row, atoms[static_cast<size_t>(id)].Symbol);
      plain.SetCell(4, row, FormatReal(8, 3, d));
      plain.SetCell(5, row, FormatReal(8, 3, 1 - d));
      plain.SetCell(6, row, std::to_string(study.Intersections[c]));
    }
    EXPECT_EQ(extent.RowCount, r);
    testing::ExpectSameGridText(rendered, plain);
  }
}

}  // namespace
}  // namespace vorn

/*
 * Compares BuildEdges with a pairwise reference over real, random and hand-made atoms, then checks
 * the grid that shows the edges. AtomsOf turns a table into the atom array, BuildEdges joins atoms
 * of different fields that share at least the limit of rows, and ShowEdgeGrid lays the result out
 * from grid row 2. Both arrays keep their count in the Id of element 0 and their entries from
 * index 1. The reference costs one set intersection per pair, so the larger tests run it once and
 * filter the result for each limit.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "TestTables.h"
#include "core/Errors.h"
#include "core/SetOps.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"
#include "graph/Edges.h"

namespace vorn {
namespace {

// Takes every column (from 0) and every row (from 1) of the table, so each field's supports
// together cover all rows. The supports are not read here, so they may still be unmade on return.
TCAtoms AtomsOf(const WorkTable& table) {
  std::vector<int32_t> cols(static_cast<size_t>(table.FieldCount()));
  std::iota(cols.begin(), cols.end(), 0);
  std::vector<int32_t> rows(static_cast<size_t>(table.RowCount()));
  std::iota(rows.begin(), rows.end(), 1);
  VectS names = EmptyVectS();
  for (const FieldDef& field : table.Fields()) AppendCounted(names, field.Name);
  return AtomListToVec(BuildAtoms(table, Choice(names, MakeVectI(cols)), MakeVectI(rows)));
}

// Pseudo-random fields with the given numbers of distinct values, plus a copy
// of the first field, so that small, large and equal atoms all occur.
WorkTable MakeRandomTable(int32_t rowCount, const std::vector<uint32_t>& cardinalities, uint32_t seed) {
  std::vector<std::string> names;
  for (size_t f = 0; f < cardinalities.size(); ++f) names.push_back("F" + std::to_string(f));
  // COPY is last, so its position is one more than the number of cardinalities, while F0 has
  // position 1 and F4 position 5.
  names.push_back("COPY");
  std::vector<FieldDef> fields;
  for (const std::string& name : names) fields.push_back(FieldDef{name, 'C', 10, 0});
  WorkTable table(fields);
  // The same seed always yields the same table, which keeps the size checks in the tests
  // repeatable.
  uint64_t state = seed;
  std::vector<std::string> row(names.size());
  for (int32_t r = 0; r < rowCount; ++r) {
    for (size_t f = 0; f < cardinalities.size(); ++f) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      // Small fields skewed (low values more frequent), large ones uniform.
      const uint32_t u = static_cast<uint32_t>(state >> 33) % cardinalities[f];
      // Draws again from 0 to u, which favours low values: with cardinality 2, u = 0 gives 0 and u
      // = 1 gives 0 or 1, so 0 takes about three quarters of the rows.
      const uint32_t v = cardinalities[f] <= 50 ? static_cast<uint32_t>(state >> 45) % (u + 1) : u;
      row[f] = "v" + std::to_string(v);
    }
    // Equal values in F0 and COPY have identical supports, which provides pairs that overlap
    // completely.
    row.back() = row[0];
    table.AppendRow(row);
  }
  return table;
}

int32_t AtomsOfField(const TCAtoms& atoms, int32_t fieldPos) {
  int32_t count = 0;
  // Starts at 1 because element 0 holds the count; the comparison adds 1 or 0.
  for (size_t p = 1; p < atoms.size(); ++p) count += atoms[p].FieldPos == fieldPos;
  return count;
}

// The edges as the plain definition finds them: every pair of atoms of
// different fields, one set intersection each.
TArcsCAtom ReferenceEdges(const TCAtoms& atoms, int32_t limit) {
  TArcsCAtom edges(1);
  // A fully empty array has no element 0 to read, hence the test before the access.
  const int32_t n = atoms.empty() ? 0 : atoms[0].Id;
  for (int32_t j = 1; j < n; ++j) {
    for (int32_t k = j + 1; k <= n; ++k) {
      if (atoms[j].FieldPos == atoms[k].FieldPos) continue;
      VectI common;
      IntersectSets(atoms[j].Support, atoms[k].Support, common);
      const int32_t c = CountOf(common);
      // Element 0 is already in place, so the size before the push is the next edge number: the
      // first edge gets 1. With a limit of 0 or less, disjoint pairs pass too, with weight 0.
      if (c >= limit) edges.push_back(TCArcAtom{static_cast<int32_t>(edges.size()), j, k, c});
    }
  }
  edges[0].Id = static_cast<int32_t>(edges.size()) - 1;
  return edges;
}

// The reference edges of a larger limit from those of limit 0, renumbered.
TArcsCAtom WithLimit(const TArcsCAtom& allPairs, int32_t limit) {
  TArcsCAtom edges(1);
  for (size_t e = 1; e < allPairs.size(); ++e) {
    if (allPairs[e].Weight < limit) continue;
    TCArcAtom edge = allPairs[e];
    edge.Id = static_cast<int32_t>(edges.size());
    edges.push_back(edge);
  }
  edges[0].Id = static_cast<int32_t>(edges.size()) - 1;
  return edges;
}

void ExpectSameEdges(const TArcsCAtom& expected, const TArcsCAtom& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  EXPECT_EQ(expected[0].Id, actual[0].Id);
  for (size_t e = 1; e < expected.size(); ++e) {
    const TCArcAtom& x = expected[e];
    const TCArcAtom& y = actual[e];
    // Ends at the first edge that differs; one shift in the numbering would otherwise report each
    // later edge.
    ASSERT_TRUE(x.Id == y.Id && x.Atom1 == y.Atom1 && x.Atom2 == y.Atom2 && x.Weight == y.Weight)
        << "edge " << e << ": expected (" << x.Id << ", " << x.Atom1 << ", " << x.Atom2 << ", " << x.Weight
        << "), got (" << y.Id << ", " << y.Atom1 << ", " << y.Atom2 << ", " << y.Weight << ")";
  }
}

TEST(BuildEdges, TitanicMatchesThePairwiseDefinition) {
  const auto table = ReadDBaseTable(VORN_EXAMPLES_DIR "/titanic.dbf");
  const TCAtoms atoms = AtomsOf(*table);
  // Covers limits below zero up to one more than the row count. No two atoms can share more rows
  // than the table has, so the last limit leaves no edge.
  for (int32_t limit : {-3, 0, 1, 2, 50, 700, table->RowCount(), table->RowCount() + 1}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSameEdges(ReferenceEdges(atoms, limit), BuildEdges(atoms, limit));
  }
}

TEST(BuildEdges, ManyAtomsPerFieldMatchThePairwiseDefinition) {
  // Two fields of about 600 atoms each: a field pair too large to tabulate
  // densely, and more atoms than one byte numbers.
  const WorkTable table = MakeRandomTable(3000, {2, 7, 300, 600, 601}, 7);
  const TCAtoms atoms = AtomsOf(table);
  // Guards the premise of the test: not each of the 600 or 601 possible values need turn up in
  // 3000 random rows.
  ASSERT_GT(AtomsOfField(atoms, 4), 520);
  ASSERT_GT(AtomsOfField(atoms, 5), 520);
  const TArcsCAtom allPairs = ReferenceEdges(atoms, 0);
  for (int32_t limit : {0, 1, 3}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSameEdges(WithLimit(allPairs, limit), BuildEdges(atoms, limit));
  }
}

TEST(BuildEdges, LargeTableMatchesThePairwiseDefinition) {
  // Enough rows that the field pairs are shared among threads.
  const WorkTable table = MakeRandomTable(50000, {2, 5, 13, 40, 600, 601}, 11);
  const TCAtoms atoms = AtomsOf(table);
  // Positions 5 and 6 are the fields drawn from 600 and 601 values.
  ASSERT_GT(AtomsOfField(atoms, 5) + AtomsOfField(atoms, 6), 1100);
  const TArcsCAtom allPairs = ReferenceEdges(atoms, 0);
  for (int32_t limit : {0, 1, 25}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSameEdges(WithLimit(allPairs, limit), BuildEdges(atoms, limit));
  }
}

// The same atoms with their supports held as made, which BuildEdges reads.
TCAtoms WithMadeSupports(const TCAtoms& atoms) {
  TCAtoms made = atoms;
  // Get() yields the finished vector and VectI copies it, so each atom in the result owns a plain
  // support and no longer shares the one in the input.
  for (size_t p = 1; p < made.size(); ++p) made[p].Support = VectI(atoms[p].Support.Get());
  return made;
}

// Atoms whose supports are still to be made are counted from their codes; in
// every arrangement the edges are those of their supports.
TEST(BuildEdges, AtomsCountedFromCodesGiveTheEdgesOfTheirSupports) {
  struct Case {
    const char* what;
    // Receives the table by reference because a case may sort or edit it while making its atoms.
    std::function<TCAtoms(WorkTable&)> atoms;
  };
  const Case cases[] = {
      {"table in load order", [](WorkTable& t) { return AtomsOf(t); }},
      {"table sorted before the nodes, then edited",
       [](WorkTable& t) {
         std::vector<uint32_t> order(static_cast<size_t>(t.RowCount()));
         // 7919 has no factor in common with the 20000 rows, so each position occurs once: k = 3
         // gives 23757 - 20000 = 3757.
         for (size_t k = 0; k < order.size(); ++k)
           order[k] = static_cast<uint32_t>((k * 7919) % order.size());
         t.SetOrder(order);
         TCAtoms atoms = AtomsOf(t);
         // Changes a cell after the atoms exist; the edges must still follow the values present
         // when they were built.
         t.SetValue(1, 5, "edited");
         return atoms;
       }},
      {"an atom left out of its field",
       [](WorkTable& t) {
         TCAtoms atoms = AtomsOf(t);
         // begin() + 2 is atom 2, as element 0 is the count. Its rows then have no atom in that
         // field, so the field no longer covers the table. The count and the Ids are mended
         // afterwards, because an atom's Id must equal its index.
         atoms.erase(atoms.begin() + 2);
         --atoms[0].Id;
         for (size_t p = 1; p < atoms.size(); ++p) atoms[p].Id = static_cast<int32_t>(p);
         return atoms;
       }},
      {"fields of two node creations",
       [](WorkTable& t) {
         TCAtoms atoms = AtomsOf(t);
         // The table is unchanged between the two calls, so both number their atoms alike and
         // again[p] matches atoms[p]. Only field 2 takes its supports from the second creation.
         const TCAtoms again = AtomsOf(t);
         for (size_t p = 1; p < atoms.size(); ++p)
           if (atoms[p].FieldPos == 2) atoms[p].Support = again[p].Support;
         return atoms;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkTable table = MakeRandomTable(20000, {2, 5, 13, 40, 700, 701}, 5);
    const TCAtoms atoms = c.atoms(table);
    for (int32_t limit : {0, 1, 30}) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      // Both sides use BuildEdges; they differ only in how the supports are held.
      ExpectSameEdges(BuildEdges(WithMadeSupports(atoms), limit), BuildEdges(atoms, limit));
    }
  }
}

TEST(BuildEdges, LimitZeroJoinsDisjointAtomsWithWeightZero) {
  const WorkTable table = MakeTable({"X", "Y"}, {{"a", "p"}, {"b", "q"}});
  const TArcsCAtom edges = BuildEdges(AtomsOf(table), 0);
  // Atoms: 1 X = a, 2 Y = p, 3 X = b, 4 Y = q.
  ASSERT_EQ(edges[0].Id, 4);
  // The cross-field pairs are (1, 2), (1, 4), (2, 3) and (3, 4). Only (1, 2) and (3, 4) share a
  // row, so a limit of 1 leaves two edges.
  EXPECT_EQ(edges[1].Atom1, 1);
  EXPECT_EQ(edges[1].Atom2, 2);
  EXPECT_EQ(edges[1].Weight, 1);
  EXPECT_EQ(edges[2].Atom1, 1);
  EXPECT_EQ(edges[2].Atom2, 4);
  EXPECT_EQ(edges[2].Weight, 0);
  EXPECT_EQ(CountCrossFieldPairs(AtomsOf(table)), 4u);
  EXPECT_EQ(BuildEdges(AtomsOf(table), 1)[0].Id, 2);
}

// Edges are ordered by their first atom and then by their second, with the smaller atom number
// first in each.
TEST(BuildEdges, NumberedByIncreasingAtomPair) {
  const WorkTable table = MakeTable({"A", "B", "C"}, {{"x", "y", "z"}});
  const TArcsCAtom edges = BuildEdges(AtomsOf(table), 1);
  ASSERT_EQ(edges.size(), 4u);
  EXPECT_EQ(edges[0].Id, 3);
  const int32_t expected[3][3] = {{1, 1, 2}, {2, 1, 3}, {3, 2, 3}};
  for (int e = 1; e <= 3; ++e) {
    EXPECT_EQ(edges[e].Id, expected[e - 1][0]);
    EXPECT_EQ(edges[e].Atom1, expected[e - 1][1]);
    EXPECT_EQ(edges[e].Atom2, expected[e - 1][2]);
    EXPECT_EQ(edges[e].Weight, 1);
  }
}

TEST(BuildEdges, SupportsThatAreNotAPartitionStillFollowTheDefinition) {
  // Atoms made by hand: overlapping supports within field 1, an unsorted
  // support, a row number far beyond the others, and an empty support.
  TCAtoms atoms(1);
  // Appends an atom whose Id is its index and raises the count in element 0 with it, so the array
  // is valid after each call.
  auto add = [&](int32_t fieldPos, std::initializer_list<int32_t> rows) {
    TCAtom atom;
    atom.Id = static_cast<int32_t>(atoms.size());
    atom.FieldPos = fieldPos;
    atom.Support = MakeVectI(rows);
    atom.Count = CountOf(atom.Support);
    atoms.push_back(atom);
    atoms[0].Id = atom.Id;
  };
  // Atoms 1 and 3 overlap in rows 2 and 3 but belong to the same field, so they never form an
  // edge. The empty atom 6 has weight 0 with each other atom and drops out from limit 1 on.
  add(1, {1, 2, 3});
  add(2, {3});
  add(1, {2, 3, 5});
  add(2, {1, 5, 1000000000});
  add(3, {5, 2});
  add(3, {});
  add(2, {2});
  for (int32_t limit : {-1, 0, 1, 2}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    ExpectSameEdges(ReferenceEdges(atoms, limit), BuildEdges(atoms, limit));
  }
}

TEST(BuildEdges, NoAtomsGiveNoEdges) {
  // The first array lacks even element 0, the second has it with count 0; both must give an edge
  // list that consists of its count element alone.
  for (const TCAtoms& atoms : {TCAtoms{}, TCAtoms(1)}) {
    const TArcsCAtom edges = BuildEdges(atoms, 0);
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0].Id, 0);
  }
}

TEST(BuildEdges, RefusesALimitZeroListThatCannotBeHeld) {
  // Two fields of 50,000 atoms: 2.5e9 pairs, more than an edge number holds.
  // The supports are empty, so nothing large is allocated before the refusal.
  TCAtoms atoms(100001);
  atoms[0].Id = 100000;
  for (int32_t p = 1; p <= 100000; ++p) {
    atoms[p].Id = p;
    // Half of the atoms go to each field, so the cross-field pairs number 50,000 * 50,000, beyond
    // the 2,147,483,647 an int32_t can hold.
    atoms[p].FieldPos = p <= 50000 ? 1 : 2;
    atoms[p].Support = EmptyVectI();
  }
  EXPECT_EQ(CountCrossFieldPairs(atoms), 2500000000u);
  for (int32_t limit : {0, -5}) {
    try {
      BuildEdges(atoms, limit);
      FAIL() << "no refusal for limit " << limit;
    } catch (const VornError& error) {
      const std::string text = error.what();
      // The message repeats the limit as given, also a negative one, and groups the digits of the
      // pair count.
      EXPECT_THAT(text, ::testing::HasSubstr("A limit of " + std::to_string(limit) +
                                             " would join 2,500,000,000 pairs of atoms"));
      EXPECT_THAT(text, ::testing::HasSubstr("Use a limit of 1 or more."));
    }
  }
}

// --- the edge grid ----------------------------------------------------------

std::vector<std::string> RowTexts(const StringGrid& grid, int row) {
  // Cells are addressed by column first and row second; the vector has one text per column, blank
  // ones included.
  std::vector<std::string> texts;
  for (int col = 0; col < grid.ColCount(); ++col) texts.push_back(grid.Cell(col, row));
  return texts;
}

TEST(ShowEdgeGrid, LayoutTitlesAndRows) {
  // X = x in rows 1-4 and Y = y in rows 3-8 share two rows.
  const WorkTable table = MakeTable(
      {"X", "Y"},
      {{"x", "z"}, {"x", "z"}, {"x", "y"}, {"x", "y"}, {"w", "y"}, {"w", "y"}, {"w", "y"}, {"w", "y"}});
  const TCAtoms atoms = AtomsOf(table);  // 1 X = x, 2 Y = z, 3 Y = y, 4 X = w
  auto edges = std::make_shared<const TArcsCAtom>(BuildEdges(atoms, 1));
  ASSERT_EQ((*edges)[0].Id, 3);

  StringGrid grid;
  // This cell lies below the rows the grid will have; line by line clearing of the new area alone
  // would leave it, so it is read again at the end.
  grid.SetCell(3, 9, "left over");
  ShowEdgeGrid(grid, edges, atoms);
  EXPECT_EQ(grid.ColCount(), 10);
  // Three edges plus five rows: the titles, a blank row 1 and three blank rows at the end.
  EXPECT_EQ(grid.RowCount(), 8);
  EXPECT_EQ(grid.FixedCols(), 1);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.FixedColor(), colors::Yellow);
  EXPECT_EQ(grid.Options(),
            unsigned(goFixedVertLine | goFixedHorzLine | goColSizing | goColMoving | goRowSelect));
  EXPECT_EQ(grid.ColWidth(2), 150);
  EXPECT_EQ(grid.ColWidth(4), 150);
  // The literals are split after \xBA because the digit that follows would otherwise be read as
  // part of the hexadecimal escape.
  EXPECT_EQ(RowTexts(grid, 0), (std::vector<std::string>{"ArcoN\xBA",
                                                         "Vertice N\xBA"
                                                         "1",
                                                         "Simb.Vert.N\xBA"
                                                         "1",
                                                         "Vertice N\xBA"
                                                         "2",
                                                         "Simb.VertN\xBA"
                                                         "2",
                                                         "", "# Intersec.", "Distance:", "Affinity", ""}));
  EXPECT_EQ(RowTexts(grid, 1), std::vector<std::string>(10));
  // The affinity is the squared weight over the product of the two counts, and the distance is 1
  // minus that. X = x has 4 rows, Y = z has 2 and they share 2: 4 / 8 = 0.500.
  EXPECT_EQ(RowTexts(grid, 2),
            (std::vector<std::string>{"1", "1", "X = x", "2", "Y = z", "", "2", " 0.500", " 0.500", ""}));
  // Two shared rows out of 4 and 6 give 4 / 24 = 0.167, which leaves a distance of 0.833.
  EXPECT_EQ(RowTexts(grid, 3),
            (std::vector<std::string>{"2", "1", "X = x", "3", "Y = y", "", "2", " 0.833", " 0.167", ""}));
  // Four shared rows out of 6 and 4 give 16 / 24 = 0.667.
  EXPECT_EQ(RowTexts(grid, 4),
            (std::vector<std::string>{"3", "3", "Y = y", "4", "X = w", "", "4", " 0.333", " 0.667", ""}));
  for (int row = 5; row < 8; ++row) EXPECT_EQ(RowTexts(grid, row), std::vector<std::string>(10));
  EXPECT_EQ(grid.Cell(3, 9), "");
}

TEST(ShowEdgeGrid, CopiedFieldGivesDistanceZeroAndWeightZeroGivesAffinityZero) {
  const WorkTable table = MakeTable({"X", "XCOPY"}, {{"a", "a"}, {"b", "b"}, {"a", "a"}});
  const TCAtoms atoms = AtomsOf(table);  // 1 X = a, 2 XCOPY = a, 3 X = b, 4 XCOPY = b
  StringGrid grid;
  ShowEdgeGrid(grid, std::make_shared<const TArcsCAtom>(BuildEdges(atoms, 0)), atoms);
  // Four edges and the five rows that hold none. Edge e stands in grid row e + 1, so edge 1 is
  // read from row 2 below.
  ASSERT_EQ(grid.RowCount(), 5 + 4);
  EXPECT_EQ(grid.Cell(4, 2), "XCOPY = a");
  // Both atoms hold rows 1 and 3, so the affinity is 4 / 4 = 1 and the distance 0.
  EXPECT_EQ(grid.Cell(7, 2), " 0.000");
  EXPECT_EQ(grid.Cell(8, 2), " 1.000");
  EXPECT_EQ(grid.Cell(4, 3), "XCOPY = b");  // (1, 4): disjoint
  EXPECT_EQ(grid.Cell(6, 3), "0");
  EXPECT_EQ(grid.Cell(7, 3), " 1.000");
  EXPECT_EQ(grid.Cell(8, 3), " 0.000");
}

TEST(ShowEdgeGrid, ReorderingALargeGridStoresNoText) {
  // Every pair of atoms of different fields: about 120,000 edges.
  const WorkTable table = MakeRandomTable(20000, {200, 150, 120}, 7);
  const TCAtoms atoms = AtomsOf(table);
  auto edges = std::make_shared<const TArcsCAtom>(BuildEdges(atoms, 0));
  const int32_t count = CountOf(*edges);
  ASSERT_GT(count, 100000);
  StringGrid grid;
  const GridExtent extent = ShowEdgeGrid(grid, edges, atoms);
  ASSERT_EQ(extent.FirstRow, 2);
  ASSERT_EQ(extent.RowCount, count);
  // Taken before sorting; an equal number afterwards shows that the reordering wrote no cell
  // texts.
  const size_t stored = grid.StoredCellCount();

  // By weight, heaviest first, ties in edge order: only the order changes.
  auto order = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(count));
  // The order holds 0-based places of edges, while edges start at index 1, hence the + 1 in the
  // comparison. The stable sort keeps edges of equal weight in number order.
  std::iota(order->begin(), order->end(), 0);
  std::stable_sort(order->begin(), order->end(), [&](int32_t a, int32_t b) {
    return (*edges)[static_cast<size_t>(a) + 1].Weight > (*edges)[static_cast<size_t>(b) + 1].Weight;
  });
  grid.SetRowOrder(order);
  EXPECT_EQ(grid.StoredCellCount(), stored);  // the titles, and nothing per row
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  // The largest value lets the first row pass the check for falling weights.
  long previous = std::numeric_limits<long>::max();
  for (int row = extent.FirstRow; row < extent.FirstRow + count; ++row) {
    const long weight = std::stol(grid.Cell(6, row));
    const size_t id = std::stoul(grid.Cell(0, row));
    ASSERT_LE(weight, previous) << "row " << row;
    // As many rows are read as there are edges, so with no number repeated each edge is shown
    // exactly once.
    ASSERT_FALSE(seen[id]) << "edge " << id << " twice";
    seen[id] = true;
    const TCArcAtom& edge = (*edges)[id];
    // Checks another column of the same row, to show that the whole row moved with its edge and
    // not just the weight.
    ASSERT_EQ(grid.Cell(2, row), atoms[static_cast<size_t>(edge.Atom1)].Symbol);
    ASSERT_EQ(weight, edge.Weight);
    previous = weight;
  }
  // Column 8 holds the affinity; column 9 stays blank.
  EXPECT_EQ(grid.LastFilledCol(extent.FirstRow), 8);
}

TEST(ShowEdgeGrid, NoEdgesShowTitlesOnly) {
  const WorkTable table = MakeTable({"X", "Y"}, {{"a", "b"}});
  const TCAtoms atoms = AtomsOf(table);
  StringGrid grid;
  // The single pair shares one row, which is below the limit of 2, so no edge remains and the grid
  // has just its five fixed extra rows.
  ShowEdgeGrid(grid, std::make_shared<const TArcsCAtom>(BuildEdges(atoms, 2)), atoms);
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.Cell(0, 0), "ArcoN\xBA");
  EXPECT_EQ(grid.Cell(0, 2), "");
  // A null edge list is accepted and gives the same row count as an empty one.
  ShowEdgeGrid(grid, nullptr, atoms);
  EXPECT_EQ(grid.RowCount(), 5);
}

}  // namespace
}  // namespace vorn

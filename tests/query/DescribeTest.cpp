// The description of a group: the worked example's groups with the grids they
// give, the refusals, the fast search checked against the literal one
// (merge intersections, conjunctions built from scratch) on random tables,
// and the count from the fields' codes against the count through the
// supports.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "WorkedExample.h"
#include "core/Collation.h"
#include "core/Errors.h"
#include "core/SetOps.h"
#include "core/Sorting.h"
#include "data/TableSort.h"
#include "graph/Nodes.h"
#include "graph/TestTables.h"
#include "query/Describe.h"

namespace vorn {
namespace {

// The node fields X, Y, Z on columns 0, 1, 2, all of them allowed.
const VectI kColumns = MakeVectI({0, 1, 2});

struct GroupCase {
  const char* name;
  VectI group;
  VectI allowed;
  std::vector<std::string> symbols;  // the chosen atoms, row 1 of the grid
  std::vector<std::string> counts;   // their counts, row 2
  std::string supportSize;           // (1, 3)
  std::string groupSize;             // (1, 5)
  std::string affinity;              // (1, 7)
};

class WorkedExample : public ::testing::TestWithParam<GroupCase> {};

TEST_P(WorkedExample, GridShowsTheClosestConjunction) {
  const GroupCase& c = GetParam();
  const TCAtoms atoms = testing::WorkedExampleAtoms();
  const ConjDescription description = DescribeGroup(c.group, atoms, kColumns, c.allowed);
  StringGrid grid;
  grid.SetCell(3, 6, "left from before");
  ShowConjDescription(description, atoms, grid);

  const int n = static_cast<int>(c.symbols.size());
  EXPECT_EQ(grid.ColCount(), n + 10);
  EXPECT_EQ(grid.RowCount(), 8);
  EXPECT_EQ(grid.ColWidth(0), 350);
  EXPECT_EQ(grid.Cell(3, 6), "");
  EXPECT_EQ(grid.Cell(0, 1), " Conj.Expression   :  ");
  EXPECT_EQ(grid.Cell(0, 2), " Cardinal of Atoms :  ");
  EXPECT_EQ(grid.Cell(0, 3), "Cardinal of Conj. Expression|: ");
  EXPECT_EQ(grid.Cell(0, 5), "Cardinal Of Group :    ");
  EXPECT_EQ(grid.Cell(0, 7), "Affinity Between Group And Conj. Expression:  ");
  std::vector<std::string> symbols, counts;
  for (int k = 1; k <= n + 1; ++k) {
    symbols.push_back(grid.Cell(k, 1));
    counts.push_back(grid.Cell(k, 2));
    if (k <= n) {
      EXPECT_EQ(grid.ColWidth(k), 10 * static_cast<int>(c.symbols[static_cast<size_t>(k) - 1].size()));
    }
  }
  std::vector<std::string> expectedSymbols = c.symbols, expectedCounts = c.counts;
  expectedSymbols.push_back("");  // nothing after the chosen atoms
  expectedCounts.push_back("");
  EXPECT_EQ(symbols, expectedSymbols);
  EXPECT_EQ(counts, expectedCounts);
  EXPECT_EQ(grid.Cell(1, 3), c.supportSize);
  EXPECT_EQ(grid.Cell(1, 4), "");
  EXPECT_EQ(grid.Cell(1, 5), c.groupSize);
  EXPECT_EQ(grid.Cell(1, 6), "");
  EXPECT_EQ(grid.Cell(1, 7), c.affinity);
}

// Counting the rows elsewhere (as a database does) gives the same answer
// from the counts alone.
TEST_P(WorkedExample, CountsAloneGiveTheSameDescription) {
  const GroupCase& c = GetParam();
  const TCAtoms atoms = testing::WorkedExampleAtoms();
  const auto sharedWith = [&](const VectI& rows) {
    VectI both;
    IntersectSets(rows, c.group, both);
    return UsableCount(both);
  };
  const ConjDescription fromCounts = DescribeGroupByCounts(
      UsableCount(c.group), atoms, kColumns, c.allowed,
      [&](const VectI& ids) {
        std::vector<int32_t> shared;
        for (int32_t k = 1; k <= UsableCount(ids); ++k)
          shared.push_back(sharedWith(atoms[static_cast<size_t>(ids[static_cast<size_t>(k)])].Support));
        return shared;
      },
      [&](const VectI& ids) {
        VectI rows;
        SupportOfAtoms(ids, atoms, rows);
        return std::pair<int32_t, int32_t>{UsableCount(rows), sharedWith(rows)};
      });
  const ConjDescription fromSupports = DescribeGroup(c.group, atoms, kColumns, c.allowed);
  EXPECT_EQ(fromCounts.Chosen, fromSupports.Chosen);
  EXPECT_EQ(fromCounts.SupportSize, fromSupports.SupportSize);
  EXPECT_EQ(fromCounts.GroupSize, fromSupports.GroupSize);
  EXPECT_EQ(fromCounts.Shared, fromSupports.Shared);
  EXPECT_EQ(fromCounts.Affinity, fromSupports.Affinity);
}

const VectI kAll = MakeVectI({0, 1, 2});

INSTANTIATE_TEST_SUITE_P(
    Groups, WorkedExample,
    ::testing::Values(
        // Y = p and X = a trade places in the first sort; 12 reaches 0.
        GroupCase{"Rows126", MakeVectI({1, 2, 6}), kAll, {"Y = p", "X = a"}, {"4", "4"}, "3", "3", "1.00"},
        // 12, 13 and 123 all reach 0 and the sort leaves 12 first.
        GroupCase{"Rows12", MakeVectI({1, 2}), kAll, {"Z = u", "X = a"}, {"3", "4"}, "2", "2", "1.00"},
        // The support counts rows outside the group.
        GroupCase{"Rows123", MakeVectI({1, 2, 3}), kAll, {"X = a"}, {"4"}, "4", "3", "0.75"},
        // Four codes tie at 0.5 and 124 comes out first.
        GroupCase{"Rows14",
                  MakeVectI({1, 4}),
                  kAll,
                  {"Y = p", "Z = v", "X = b"},
                  {"4", "3", "4"},
                  "1",
                  "2",
                  "0.50"},
        // Only X's atoms may be used: two candidates whose pair no row
        // satisfies (score 100), so one atom answers.
        GroupCase{"OnlyX", MakeVectI({1, 2}), MakeVectI({0}), {"X = a"}, {"4"}, "4", "2", "0.50"},
        // A group equal to one atom's support: that atom alone, exactly.
        GroupCase{"SupportOfOneAtom", MakeVectI({5, 6}), kAll, {"Z = w"}, {"2"}, "2", "2", "1.00"},
        // One row: only the three atoms together hold it alone; Z = v ranks
        // first, being the smallest.
        GroupCase{
            "OneRow", MakeVectI({8}), kAll, {"Z = v", "Y = q", "X = b"}, {"3", "4", "4"}, "1", "1", "1.00"}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(RankAtomsForGroup, TiesComeOutAsTheSortLeavesThem) {
  VectI candidates;
  VectR distances;
  RankAtomsForGroup(MakeVectI({1, 2, 6}), testing::WorkedExampleAtoms(), kColumns, kAll, candidates,
                    distances);
  ASSERT_EQ(CountOf(candidates), 7);
  EXPECT_EQ(std::vector<int32_t>(candidates.begin() + 1, candidates.begin() + 6),
            (std::vector<int32_t>{2, 1, 3, 7, 6}));
  EXPECT_DOUBLE_EQ(distances[1], 0.25);
  EXPECT_NEAR(distances[3], 1.0 - 4.0 / 9.0, 1e-12);

  RankAtomsForGroup(MakeVectI({1, 4}), testing::WorkedExampleAtoms(), kColumns, kAll, candidates, distances);
  EXPECT_EQ(std::vector<int32_t>(candidates.begin() + 1, candidates.begin() + 6),
            (std::vector<int32_t>{2, 5, 3, 6, 1}));
}

TEST(DescribeGroup, RefusesWhatItCannotDescribe) {
  const TCAtoms atoms = testing::WorkedExampleAtoms();
  const VectI group = MakeVectI({1, 2});
  // No atoms, no allowed column, a column list naming no node field, no group.
  EXPECT_THROW(DescribeGroup(group, TCAtoms(1), kColumns, kAll), VornError);
  EXPECT_THROW(DescribeGroup(group, TCAtoms(), kColumns, kAll), VornError);
  EXPECT_THROW(DescribeGroup(group, atoms, kColumns, EmptyVectI()), VornError);
  EXPECT_THROW(DescribeGroup(group, atoms, kColumns, MakeVectI({7})), VornError);
  EXPECT_THROW(DescribeGroup(EmptyVectI(), atoms, kColumns, kAll), VornError);
}

// The description as its definition reads: every intersection a merge,
// every conjunction intersected from its first atom on.
std::string LiteralBestCode(const VectI& group, const TCAtoms& atoms, VectI& candidates) {
  const int32_t g = CountOf(group);
  candidates = VectI{0};
  VectR distances{0.0};
  for (int32_t i = 1; i <= CountOf(atoms); ++i) {
    VectI common;
    IntersectSets(atoms[static_cast<size_t>(i)].Support, group, common);
    const double c = CountOf(common);
    candidates.push_back(i);
    distances.push_back(1.0 -
                        c * c / (static_cast<double>(g) * CountOf(atoms[static_cast<size_t>(i)].Support)));
  }
  const int32_t m = static_cast<int32_t>(candidates.size()) - 1;
  candidates[0] = m;
  distances[0] = m;
  QuickSortRI(distances, candidates, m);
  const int32_t b = std::min(m, 5);
  VectS codes = Combinations(b);
  VectR scores{static_cast<double>(CountOf(codes))};
  for (int32_t k = 1; k <= CountOf(codes); ++k) {
    const std::string& code = codes[static_cast<size_t>(k)];
    if (code.size() == 1) {
      scores.push_back(distances[static_cast<size_t>(code[0] - '0')]);
      continue;
    }
    VectI s{0};
    CopySet(s, atoms[static_cast<size_t>(candidates[static_cast<size_t>(code[0] - '0')])].Support);
    for (size_t j = 1; j < code.size(); ++j)
      IntersectSets(s, atoms[static_cast<size_t>(candidates[static_cast<size_t>(code[j] - '0')])].Support, s);
    const int32_t l = CountOf(s);
    VectI common;
    IntersectSets(s, group, common);
    const double c = CountOf(common);
    scores.push_back(l == 0 ? 100.0 : 1.0 - c * c / (static_cast<double>(g) * l));
  }
  QuickSortRS(scores, codes, CountOf(codes));
  return codes[1];
}

TEST(DescribeGroup, MatchesTheLiteralSearchOnRandomTables) {
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 60; ++trial) {
    const int rows = 5 + static_cast<int>(random() % 60);
    const int fields = 1 + static_cast<int>(random() % 4);
    std::vector<std::vector<std::string>> columns(static_cast<size_t>(fields));
    std::vector<std::string> names;
    for (int f = 0; f < fields; ++f) {
      names.push_back("F" + std::to_string(f));
      const int values = 1 + static_cast<int>(random() % 5);
      for (int r = 0; r < rows; ++r)
        columns[static_cast<size_t>(f)].push_back(std::to_string(random() % values));
    }
    const TCAtoms atoms = testing::AtomsOfColumns(names, columns);
    VectI group{0};
    for (int r = 1; r <= rows; ++r)
      if (random() % 3 == 0) AppendCounted(group, r);
    if (CountOf(group) == 0) AppendCounted(group, rows);
    VectI all{0};
    for (int f = 0; f < fields; ++f) AppendCounted(all, f);
    SCOPED_TRACE("trial " + std::to_string(trial));

    VectI literalCandidates;
    const std::string code = LiteralBestCode(group, atoms, literalCandidates);
    const ConjDescription fast = DescribeGroup(group, atoms, all, all);
    EXPECT_EQ(fast.Chosen, DecodeConjunction(code, literalCandidates));
    VectI support;
    SupportOfAtoms(fast.Chosen, atoms, support);
    EXPECT_EQ(MembersOf(fast.Support), MembersOf(support));
  }
}

// Atoms of every row are described from their fields' codes, making no
// support; the description is the one the supports give, field for field,
// on random tables and groups: in load order, after a sort, with fields left
// out of the interpretation, and for groups that are no set of the table's
// rows (which go through the supports).
TEST(DescribeGroup, CodesOfTheFieldsDescribeAsTheSupportsDo) {
  for (const int size : {400, 70000}) {
    std::vector<std::vector<std::string>> rows;
    uint64_t s = 5;
    const auto draw = [&s](uint64_t below) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      return (s >> 33) % below;
    };
    for (int r = 0; r < size; ++r) {
      std::vector<std::string> row;
      for (int f = 0; f < 5; ++f) row.push_back("v" + std::to_string(draw(2 + 5 * f)));
      // F4 follows F1 in most rows, so that pairs and triples can win.
      if (draw(4) != 0) row[4] = row[1] + "x";
      rows.push_back(row);
    }
    AnalysisState state;
    state.WorkDataSet = std::make_shared<WorkTable>(MakeTable({"F0", "F1", "F2", "F3", "F4"}, rows));
    state.NumObs = state.WorkDataSet->RowCount();
    state.NumVars = state.WorkDataSet->FieldCount();
    state.Versions.Read("random.dbf");
    CreateNodes(state, NodeFieldsByColumn(*state.WorkDataSet, {0, 1, 2, 3, 4}));
    ASSERT_NE(state.AtomVec[1].Support.Field(), nullptr);

    const auto groups = [&] {
      std::vector<std::pair<std::string, VectI>> made;
      VectI third = EmptyVectI(), conjunction = EmptyVectI(), one = EmptyVectI();
      for (int r = 1; r <= size; ++r) {
        if (draw(3) == 0) AppendCounted(third, r);
        const WorkTable& table = *state.WorkDataSet;
        if (table.Value(1, r) == "v1" && table.Value(2, r) == "v3" && draw(8) != 0)
          AppendCounted(conjunction, r);
      }
      AppendCounted(one, size / 2);
      made.emplace_back("a third of the rows", third);
      made.emplace_back("most of F1 = v1 and F2 = v3", conjunction);
      made.emplace_back("one row", one);
      VectI twice = conjunction;
      twice.insert(twice.begin() + 2, twice[1]);
      ++twice[0];
      made.emplace_back("a row listed twice", twice);
      VectI past = third;
      AppendCounted(past, size + 3);
      made.emplace_back("a row past the table", past);
      return made;
    };
    const auto compare = [&](const std::string& what) {
      for (const auto& [name, group] : groups()) {
        SCOPED_TRACE(std::to_string(size) + " rows, " + what + ", " + name);
        const VectI columns = NodeFieldColumns(state);
        const ConjDescription fast = DescribeGroup(group, state);
        // Until the supports are read below, none is made.
        if (name == "a third of the rows" && what != "three fields interpreted") {
          for (int32_t id = 1; id <= CountOf(state.AtomVec); ++id)
            ASSERT_FALSE(state.AtomVec[static_cast<size_t>(id)].Support.Field()->Built());
        }
        const ConjDescription plain =
            DescribeGroupFromSupports(group, state.AtomVec, columns, state.NodeFieldIdx);
        EXPECT_EQ(fast.Chosen, plain.Chosen);
        EXPECT_EQ(MembersOf(fast.Support), MembersOf(plain.Support));
        EXPECT_EQ(fast.SupportSize, plain.SupportSize);
        EXPECT_EQ(fast.GroupSize, plain.GroupSize);
        EXPECT_EQ(fast.Shared, plain.Shared);
        EXPECT_EQ(fast.Affinity, plain.Affinity);
        if (name == "most of F1 = v1 and F2 = v3") EXPECT_GE(CountOf(fast.Chosen), 2);
      }
    };
    compare("in load order");
    BrowserState browser;
    SortWorkDataSet(state, browser, "F3;F1;", TextCollator("en_US"));
    ASSERT_NE(state.AtomVec[1].Support.Field()->Frame()->order, nullptr);
    compare("sorted");
    state.NodeFieldIdx = MakeVectI({0, 2, 4});
    compare("three fields interpreted");
  }
}

}  // namespace
}  // namespace vorn

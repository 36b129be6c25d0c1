/*
 * Checks the set operations on vectors that keep their member count in element 0 and their
 * members, ascending, from element 1. Merging and affinity run over tables of cases; writing into
 * an operand, empty or unbuilt input and refused input have tests of their own. MembersOf shows
 * the counted part, so room beyond the count is checked through size().
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/SetOps.h"

namespace vorn {
namespace {

using Members = std::vector<int32_t>;

struct MergeCase {
  std::string name;
  Members a;
  Members b;
  Members intersection;
  Members unionSet;
};

class SetMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(SetMergeTest, IntersectionAndUnionHoldTheMergedMembers) {
  const MergeCase& tc = GetParam();
  const VectI a = MakeVectI(tc.a);
  const VectI b = MakeVectI(tc.b);
  // Starts with a stale count and member, which the result must replace.
  VectI c{99, 98};
  IntersectSets(a, b, c);
  EXPECT_EQ(MembersOf(c), tc.intersection);
  // Room for the smaller operand, whatever the result holds.
  EXPECT_EQ(c.size(), std::min(tc.a.size(), tc.b.size()) + 1);

  // Has no count element yet, so the union has to make its own room.
  VectI u;
  UnionSets(a, b, u);
  EXPECT_EQ(MembersOf(u), tc.unionSet);
}

// In Overlapping the intersection holds two members, yet c has min(3, 5) + 1 = 4 elements. The
// names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sets, SetMergeTest,
    ::testing::Values(MergeCase{"Overlapping", {1, 3, 5}, {2, 3, 4, 5, 6}, {3, 5}, {1, 2, 3, 4, 5, 6}},
                      MergeCase{"UnionPicksBoth", {1, 3}, {2, 3, 7}, {3}, {1, 2, 3, 7}},
                      MergeCase{"LeftEmpty", {}, {2, 4}, {}, {2, 4}},
                      MergeCase{"RightEmpty", {2, 4}, {}, {}, {2, 4}},
                      MergeCase{"Disjoint", {1, 2}, {8, 9}, {}, {1, 2, 8, 9}},
                      MergeCase{"Equal", {4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {4, 5, 6}},
                      MergeCase{"NegativeMembers", {-5, 0, 7}, {-5, 7, 9}, {-5, 7}, {-5, 0, 7, 9}}),
    [](const auto& info) { return info.param.name; });

TEST(SetOpsTest, ResultWrittenBackIntoAnOperand) {
  VectI c = MakeVectI({1, 2, 3, 4, 5});
  const VectI d = MakeVectI({2, 4, 6});
  IntersectSets(c, d, c);
  EXPECT_EQ(MembersOf(c), (Members{2, 4}));

  VectI e = MakeVectI({3, 8});
  IntersectSets(d, e, e);
  EXPECT_EQ(CountOf(e), 0);

  VectI u = MakeVectI({1, 5});
  // Merging forward straight into u would put 2 where 5 still waits to be read, so the operand has
  // to survive until the merge is done.
  UnionSets(u, d, u);
  EXPECT_EQ(MembersOf(u), (Members{1, 2, 4, 5, 6}));
}

TEST(SetOpsTest, UnbuiltVectorActsAsTheEmptySet) {
  const VectI unbuilt;
  VectI c;
  IntersectSets(unbuilt, MakeVectI({1, 2}), c);
  EXPECT_EQ(c, EmptyVectI());
  UnionSets(unbuilt, MakeVectI({1, 2}), c);
  EXPECT_EQ(MembersOf(c), (Members{1, 2}));
}

TEST(SetOpsTest, CopySetOverwritesTheCountedPart) {
  VectI destination = MakeVectI({7, 8, 9, 10});
  CopySet(destination, MakeVectI({1, 2}));
  EXPECT_EQ(MembersOf(destination), (Members{1, 2}));
  EXPECT_EQ(destination.size(), 5u);  // old members stay outside the count

  VectI small = MakeVectI({1});
  CopySet(small, MakeVectI({4, 5, 6}));
  EXPECT_EQ(MembersOf(small), (Members{4, 5, 6}));

  // An empty source leaves the destination as it was.
  VectI kept = MakeVectI({3});
  CopySet(kept, EmptyVectI());
  EXPECT_EQ(kept, MakeVectI({3}));
}

// The atoms sit at positions 1 to 3; element 0 carries their number in Id. Count repeats the size
// of each Support.
TCAtoms ThreeAtoms() {
  TCAtoms atoms(4);
  atoms[0].Id = 3;
  const Members supports[3] = {{1, 2, 3, 4, 5}, {2, 4, 6}, {4, 5, 6}};
  for (int k = 1; k <= 3; ++k) {
    atoms[k].Id = k;
    atoms[k].Support = MakeVectI(supports[k - 1]);
    atoms[k].Count = CountOf(atoms[k].Support);
  }
  return atoms;
}

TEST(SetOpsTest, SupportOfAtomsIntersectsTheirSupports) {
  TCAtoms atoms = ThreeAtoms();
  VectI c;
  SupportOfAtoms(MakeVectI({2}), atoms, c);
  EXPECT_EQ(MembersOf(c), (Members{2, 4, 6}));
  // An independent copy: changing it leaves the atom alone.
  c[1] = 100;
  EXPECT_EQ(MembersOf(atoms[2].Support), (Members{2, 4, 6}));

  // {1, 2, 3, 4, 5} and {2, 4, 6} share 2 and 4; the third support, {4, 5, 6}, leaves 4.
  SupportOfAtoms(MakeVectI({1, 2}), atoms, c);
  EXPECT_EQ(MembersOf(c), (Members{2, 4}));
  SupportOfAtoms(MakeVectI({1, 2, 3}), atoms, c);
  EXPECT_EQ(MembersOf(c), (Members{4}));
}

TEST(SetOpsTest, SupportOfAtomsRefusesMissingAtoms) {
  TCAtoms atoms = ThreeAtoms();
  // The 42 shows that a refused call leaves its output alone, even when atom 1 exists and just
  // atom 4 is missing.
  VectI c = MakeVectI({42});
  EXPECT_THROW(SupportOfAtoms(MakeVectI({1, 4}), atoms, c), VornError);
  EXPECT_THROW(SupportOfAtoms(EmptyVectI(), atoms, c), VornError);
  EXPECT_EQ(c, MakeVectI({42}));
}

struct AffinityCase {
  std::string name;
  VectI s1;
  VectI s2;
  int32_t common;
  double affinity;
};

VectI Range(int32_t first, int32_t count) {
  std::vector<int32_t> m(static_cast<size_t>(count));
  std::iota(m.begin(), m.end(), first);
  return MakeVectI(m);
}

class AffinityTest : public ::testing::TestWithParam<AffinityCase> {};

TEST_P(AffinityTest, IsTheSquaredShareOfBothSets) {
  const AffinityCase& tc = GetParam();
  // -1 is no possible result, so an output left unwritten shows.
  int32_t c = -1;
  double affinity = -1;
  Affinity(tc.s1, tc.s2, c, affinity);
  EXPECT_EQ(c, tc.common);
  EXPECT_DOUBLE_EQ(affinity, tc.affinity);
}

// The measure is common² / (size1 · size2). Partial gives 2² / (4 · 6) = 4/24; Large shares 50001
// to 100000, so 50000² / 100000² = 0.25. With an empty set the product is 0, and the answer must
// be 0 rather than 0/0.
INSTANTIATE_TEST_SUITE_P(
    Sets, AffinityTest,
    ::testing::Values(AffinityCase{"Partial", MakeVectI({1, 2, 3, 4}), MakeVectI({3, 4, 5, 6, 7, 8}), 2,
                                   4.0 / 24.0},
                      AffinityCase{"EqualSets2000", Range(1, 2000), Range(1, 2000), 2000, 1.0},
                      // 100000² overflows 32-bit products; the measure must not.
                      AffinityCase{"Large", Range(1, 100000), Range(50001, 100000), 50000, 0.25},
                      AffinityCase{"Disjoint", MakeVectI({1, 2}), MakeVectI({3}), 0, 0.0},
                      AffinityCase{"OneEmpty", EmptyVectI(), MakeVectI({3}), 0, 0.0}),
    [](const auto& info) { return info.param.name; });

TEST(SetOpsTest, CombinationsBySizeThenLexicographically) {
  EXPECT_EQ(Combinations(0), (VectS{"0"}));
  EXPECT_EQ(Combinations(1), (VectS{"1", "1"}));
  EXPECT_EQ(Combinations(3), (VectS{"7", "1", "2", "3", "12", "13", "23", "123"}));

  // Element 0 holds the count as text, 2^5 - 1 = 31. The single items fill positions 1 to 5, so
  // the pairs begin at 6 and the full set comes last.
  const VectS five = Combinations(5);
  EXPECT_EQ(CountOf(five), 31);
  ASSERT_EQ(five.size(), 32u);
  EXPECT_EQ(five[5], "5");
  EXPECT_EQ(five[6], "12");
  EXPECT_EQ(five[31], "12345");

  const VectS nine = Combinations(9);
  EXPECT_EQ(CountOf(nine), 511);
  EXPECT_EQ(nine.back(), "123456789");
}

TEST(SetOpsTest, CombinationsRefuseMoreThanNineItems) {
  // Each item is one digit of the string, so nine is the largest number of items.
  EXPECT_THROW(Combinations(10), VornError);
  EXPECT_THROW(Combinations(-1), VornError);
}

}  // namespace
}  // namespace vorn

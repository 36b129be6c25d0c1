// The membership bitmap of row sets: the union of several sets, its members
// listed, and the look-ups the description and the queries make through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/SetOps.h"
#include "query/Membership.h"

namespace vorn {
namespace {

TEST(Membership, UnionOfSeveralSetsListsItsMembersAscending) {
  struct Case {
    const char* name;
    std::vector<std::vector<int32_t>> sets;
    std::vector<int32_t> members;
  };
  const Case cases[] = {
      {"Overlapping", {{1, 4, 9}, {2, 4}, {9, 12}}, {1, 2, 4, 9, 12}},
      {"EmptySetsAmongThem", {{}, {3, 5}, {}}, {3, 5}},
      {"OneSet", {{2, 7}}, {2, 7}},
      {"AllEmpty", {{}, {}}, {}},
      {"NoSets", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<VectI> sets;
    for (const auto& members : c.sets) sets.push_back(MakeVectI(members));
    std::vector<const VectI*> pointers;
    for (const VectI& set : sets) pointers.push_back(&set);
    const Membership in(pointers);
    EXPECT_EQ(in.Members(), MakeVectI(c.members));
    for (int32_t row = -1; row <= 14; ++row) {
      const bool member = std::find(c.members.begin(), c.members.end(), row) != c.members.end();
      EXPECT_EQ(in.Contains(row), member) << "row " << row;
    }
  }
}

TEST(Membership, FilterAndCountKeepTheOtherSetsMembersInTheSet) {
  const Membership in(MakeVectI({2, 3, 8}));
  EXPECT_EQ(in.Members(), MakeVectI({2, 3, 8}));
  // The other set's order is kept; rows past the largest member are out.
  const VectI other = MakeVectI({8, 1, 3, 9, 1000});
  EXPECT_EQ(in.Filter(other), MakeVectI({8, 3}));
  EXPECT_EQ(in.CountIn(other), 2);
  EXPECT_EQ(in.Filter(EmptyVectI()), EmptyVectI());
  EXPECT_EQ(in.CountIn(EmptyVectI()), 0);

  const Membership none(EmptyVectI());
  EXPECT_EQ(none.Members(), EmptyVectI());
  EXPECT_FALSE(none.Contains(0));
  EXPECT_EQ(none.Filter(other), EmptyVectI());
}

// The members of a counted set, without what may follow its count.
std::vector<int32_t> Counted(const VectI& set) {
  return std::vector<int32_t>(set.begin() + 1, set.begin() + 1 + UsableCount(set));
}

// Against the merge of the sets one pair at a time.
TEST(Membership, UnionMatchesTheMergeOnRandomSets) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    const int count = 1 + static_cast<int>(random() % 6);
    const int32_t rows = 1 + static_cast<int32_t>(random() % 300);
    std::vector<VectI> sets;
    for (int s = 0; s < count; ++s) {
      std::vector<int32_t> members;
      for (int32_t row = 1; row <= rows; ++row)
        if (random() % 4 == 0) members.push_back(row);
      sets.push_back(MakeVectI(members));
    }
    std::vector<const VectI*> pointers;
    VectI merged = EmptyVectI();
    for (const VectI& set : sets) {
      pointers.push_back(&set);
      UnionSets(merged, set, merged);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const Membership in(pointers);
    EXPECT_EQ(Counted(in.Members()), Counted(merged));
    EXPECT_EQ(in.CountIn(sets[0]), CountOf(sets[0]));
    EXPECT_EQ(in.Filter(sets.back()), sets.back());
  }
}

}  // namespace
}  // namespace vorn

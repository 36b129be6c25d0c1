#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Sorting.h"

namespace vorn {
namespace {

// Companion 1..n behind the count, as the callers build it.
VectI Positions(int32_t n) {
  VectI v(static_cast<size_t>(n) + 1);
  v[0] = n;
  std::iota(v.begin() + 1, v.end(), 1);
  return v;
}

TEST(SortingTest, EqualKeysAreExchanged) {
  VectI keys{2, 5, 5};
  VectI companion = Positions(2);
  QuickSortII(keys, companion, keys[0]);
  EXPECT_EQ(companion, (VectI{2, 2, 1}));

  VectR real{2, 1.5, 1.5};
  VectS labels{"2", "first", "second"};
  QuickSortRS(real, labels, 2);
  EXPECT_EQ(labels, (VectS{"2", "second", "first"}));
}

// Tie orders of longer runs, worked through the partition by hand: they are
// what the tables show, so they must not drift.
TEST(SortingTest, TieOrdersOfTheMiddlePivotPartition) {
  VectI keys{4, 1, 1, 1, 1};
  VectI companion = Positions(4);
  QuickSortII(keys, companion, 4);
  EXPECT_EQ(companion, (VectI{4, 3, 4, 1, 2}));

  VectI mixed{5, 2, 1, 2, 1, 2};
  VectI mixedCompanion = Positions(5);
  QuickSortII(mixed, mixedCompanion, 5);
  EXPECT_EQ(mixed, (VectI{5, 1, 1, 2, 2, 2}));
  EXPECT_EQ(mixedCompanion, (VectI{5, 4, 2, 5, 1, 3}));
}

TEST(SortingTest, TextsInOrdinalByteOrder) {
  VectS keys{"6", "b", "B", "a", "ab", "", "\xE9"};  // é sorts after every ASCII letter
  VectI companion = Positions(6);
  QuickSortSI(keys, companion, 6);
  EXPECT_EQ(keys, (VectS{"6", "", "B", "a", "ab", "b", "\xE9"}));
  EXPECT_EQ(companion, (VectI{6, 5, 2, 3, 4, 1, 6}));

  VectS numbers{"2", "9", "10"};
  VectI order = Positions(2);
  QuickSortSI(numbers, order, 2);
  EXPECT_EQ(numbers, (VectS{"2", "10", "9"}));
}

TEST(SortingTest, RealsCarryTheirCompanions) {
  VectR keys{3, 2.5, -1, 0};
  VectI companion = Positions(3);
  QuickSortRI(keys, companion, 3);
  EXPECT_EQ(keys, (VectR{3, -1, 0, 2.5}));
  EXPECT_EQ(companion, (VectI{3, 2, 3, 1}));
}

TEST(SortingTest, SortedDistinctKeysStayPut) {
  VectI keys{5, 1, 2, 3, 4, 5};
  VectI companion = Positions(5);
  QuickSortII(keys, companion, 5);
  EXPECT_EQ(keys, (VectI{5, 1, 2, 3, 4, 5}));
  EXPECT_EQ(companion, Positions(5));
}

TEST(SortingTest, ShortRangesAndPositionsOutsideTheCountAreUntouched) {
  VectI keys{0};
  VectI companion{0};
  QuickSortII(keys, companion, 0);  // nothing at position 1 to look at
  EXPECT_EQ(keys, (VectI{0}));

  VectS one{"1", "z"};
  VectI oneCompanion{1, 7};
  QuickSortSI(one, oneCompanion, 1);
  EXPECT_EQ(one, (VectS{"1", "z"}));
  EXPECT_EQ(oneCompanion, (VectI{1, 7}));

  // Only 1..3 take part; the tail beyond the count keeps its place.
  VectI partial{3, 9, 8, 7, 1, 0};
  VectI partialCompanion{3, 1, 2, 3, 4, 5};
  QuickSortII(partial, partialCompanion, 3);
  EXPECT_EQ(partial, (VectI{3, 7, 8, 9, 1, 0}));
  EXPECT_EQ(partialCompanion, (VectI{3, 3, 2, 1, 4, 5}));
}

TEST(SortingTest, RefusesVectorsShorterThanTheCount) {
  VectI keys{3, 1, 2};
  VectI companion = Positions(3);
  EXPECT_THROW(QuickSortII(keys, companion, 3), VornError);
}

TEST(SortingTest, KeysAsTheirOwnCompanionStillSort) {
  VectI support{4, 9, 3, 7, 1};
  QuickSortII(support, support, support[0]);
  EXPECT_EQ(support, (VectI{4, 1, 3, 7, 9}));
}

TEST(SortingTest, RandomKeysEndAscendingWithPairsKept) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> pick(-50, 50);
  const int32_t n = 5000;
  VectI keys(n + 1);
  keys[0] = n;
  for (int32_t k = 1; k <= n; ++k) keys[k] = pick(rng);
  const VectI original = keys;
  VectI companion = Positions(n);
  QuickSortII(keys, companion, n);
  EXPECT_TRUE(std::is_sorted(keys.begin() + 1, keys.end()));
  for (int32_t k = 1; k <= n; ++k) ASSERT_EQ(keys[k], original[companion[k]]) << "position " << k;
  std::vector<int32_t> seen(companion.begin() + 1, companion.end());
  std::sort(seen.begin(), seen.end());
  const VectI positions = Positions(n);
  EXPECT_EQ(seen, std::vector<int32_t>(positions.begin() + 1, positions.end()));
}

// A million equal, ascending and descending keys: the middle pivot splits
// them evenly.
TEST(SortingTest, MillionSortedOrEqualKeysSort) {
  const int32_t n = 1000000;
  std::vector<VectI> shapes(3, VectI(static_cast<size_t>(n) + 1));
  for (int32_t k = 1; k <= n; ++k) {
    shapes[0][k] = 7;
    shapes[1][k] = k;
    shapes[2][k] = n - k;
  }
  for (VectI& keys : shapes) {
    keys[0] = n;
    VectI companion = Positions(n);
    QuickSortII(keys, companion, n);
    EXPECT_TRUE(std::is_sorted(keys.begin() + 1, keys.end()));
  }
}

// Keys laid out so that every partition's middle holds the largest key of its
// range: each split peels off one element. Sorted on a thread with a small
// stack, a recursion as deep as the input would overflow it.
TEST(SortingTest, WorstSplitsDoNotDeepenTheRecursion) {
  const int32_t n = 10000;
  VectI keys(static_cast<size_t>(n) + 1);
  keys[0] = n;
  std::iota(keys.begin() + 1, keys.end(), 1);
  // Undo, from the smallest range up, the exchange each partition would make.
  for (int32_t hi = 2; hi <= n; ++hi) std::swap(keys[(1 + hi) / 2], keys[hi]);

  struct Job {
    VectI* keys;
    VectI companion;
  } job{&keys, Positions(n)};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 128 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* arg) -> void* {
                  auto* j = static_cast<Job*>(arg);
                  QuickSortII(*j->keys, j->companion, (*j->keys)[0]);
                  return nullptr;
                },
                &job),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(std::is_sorted(keys.begin() + 1, keys.end()));
  EXPECT_EQ(keys[n], n);
}

}  // namespace
}  // namespace vorn

/*
 * Merges, copies and scores counted vectors, whose element 0 holds the number of members and whose
 * members start at position 1. The merges walk both inputs once and rely on strictly ascending
 * order; an unsorted input would silently lose matches. Supports of several atoms are found by
 * repeated intersection, and affinities need only the size of that intersection. The subset list
 * is built level by level from digit strings.
 */
#include "core/SetOps.h"

#include <algorithm>
#include <string>

#include "core/Errors.h"

namespace vorn {

void IntersectSets(const VectI& a, const VectI& b, VectI& c) {
  const int32_t na = UsableCount(a);
  const int32_t nb = UsableCount(b);
  // Built apart and moved in last, so c may be a or b.
  VectI result(static_cast<size_t>(std::min(na, nb)) + 1, 0);
  // k is the last filled position, so ++k keeps slot 0 free for the count. For {2, 5, 9} and {5,
  // 7} three slots are made, only 5 is stored and k ends at 1; the unused slot stays behind the
  // count.
  int32_t i = 1, j = 1, k = 0;
  while (i <= na && j <= nb) {
    if (a[i] < b[j]) {
      ++i;
    } else if (a[i] == b[j]) {
      result[++k] = a[i];
      ++i;
      ++j;
    } else {
      ++j;
    }
  }
  result[0] = k;
  c = std::move(result);
}

void UnionSets(const VectI& a, const VectI& b, VectI& c) {
  const int32_t na = UsableCount(a);
  const int32_t nb = UsableCount(b);
  VectI result(static_cast<size_t>(na) + static_cast<size_t>(nb) + 1, 0);
  int32_t i = 1, j = 1, k = 0;
  while (i <= na && j <= nb) {
    if (a[i] < b[j]) {
      result[++k] = a[i++];
    } else if (a[i] == b[j]) {
      // A shared member is written once and both sides advance, so the result stays strictly
      // ascending. After this loop at most one input still has members.
      result[++k] = a[i++];
      ++j;
    } else {
      result[++k] = b[j++];
    }
  }
  while (i <= na) result[++k] = a[i++];
  while (j <= nb) result[++k] = b[j++];
  result[0] = k;
  c = std::move(result);
}

void CopySet(VectI& destination, const VectI& source) {
  const int32_t m = UsableCount(source);
  if (m <= 0) return;
  // std::copy does not allow an output that starts inside its input range, so a self-copy has to
  // end here.
  if (&destination == &source) return;
  if (destination.size() < static_cast<size_t>(m) + 1) destination.resize(static_cast<size_t>(m) + 1);
  destination[0] = m;
  std::copy(source.begin() + 1, source.begin() + 1 + m, destination.begin() + 1);
}

void SupportOfAtoms(const VectI& ids, const TCAtoms& atoms, VectI& c) {
  const int32_t k = UsableCount(ids);
  if (k < 1) throw VornError("The support of a conjunction needs at least one atom.");
  const int32_t atomCount = atoms.empty() ? 0 : atoms[0].Id;
  const auto atomAt = [&](int32_t id) -> const VectI& {
    // The count in atoms[0] and the real length of the vector are both checked, since either may
    // be the smaller.
    if (id < 1 || id > atomCount || static_cast<size_t>(id) >= atoms.size())
      throw VornError("Atom " + std::to_string(id) + " does not exist (there are " +
                      std::to_string(atomCount) + " atoms).");
    return atoms[static_cast<size_t>(id)].Support;
  };
  // Checked before anything is written, so c stays as it was on a bad id.
  for (int32_t t = 1; t <= k; ++t) atomAt(ids[t]);

  VectI result = atomAt(ids[1]);
  // With a single id the loop below does not run, so a support without even a count element must
  // be replaced here.
  if (result.empty()) result = EmptyVectI();
  for (int32_t t = 2; t <= k; ++t) IntersectSets(result, atomAt(ids[t]), result);
  c = std::move(result);
}

void Affinity(const VectI& s1, const VectI& s2, int32_t& c, double& affinity) {
  // Only the size of the intersection is needed: count it in the same merge
  // without building the set.
  c = IntersectionCount(s1, s2);
  // Two sets of 4 and 2 rows sharing 2 give 2 * 2 / (4 * 2) = 0.5.
  affinity = AffinityOf(c, UsableCount(s1), UsableCount(s2));
}

VectS Combinations(int32_t n) {
  // Members are named by single digits, so 9 is the most this can list.
  if (n < 0 || n > 9)
    throw VornError("Combinations of " + std::to_string(n) + " items: only 0 to 9 items can be combined.");
  VectS list;
  list.reserve((static_cast<size_t>(1) << n));
  list.push_back(std::to_string(n));
  for (int32_t t = 1; t <= n; ++t) list.push_back(std::string(1, static_cast<char>('0' + t)));

  // levelStart..levelEnd spans the subsets of the size made last. For n = 3, positions 1..3 hold
  // 1, 2, 3; the first round appends 12, 13, 23 and the second 123.
  size_t levelStart = 1;
  size_t levelEnd = static_cast<size_t>(n);
  for (int32_t round = 0; round < n; ++round) {
    for (size_t pos = levelStart; pos <= levelEnd; ++pos) {
      const int last = list[pos].back() - '0';
      // Only digits above the last one are appended, so each subset appears once, with its digits
      // ascending.
      for (int m = last + 1; m <= n; ++m) {
        std::string next = list[pos];
        next.push_back(static_cast<char>('0' + m));
        list.push_back(std::move(next));
      }
    }
    levelStart = levelEnd + 1;
    levelEnd = list.size() - 1;
  }
  list[0] = std::to_string(list.size() - 1);
  return list;
}

}  // namespace vorn

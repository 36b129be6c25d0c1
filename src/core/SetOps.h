// Sorted sets of row numbers or atom ids (counted VectI, strictly ascending)
// and the operations on them.
//
// Every operation builds its result in fresh storage and only then assigns it
// to the output, so the output may be one of the inputs (C := C ∩ D).
// Intersection and union are single linear merges, O(|A| + |B|).
#pragma once

#include "core/ClasFund.h"

namespace vorn {

// C := A ∩ B; C has room for min(|A|, |B|) + 1 elements.
void IntersectSets(const VectI& a, const VectI& b, VectI& c);
// C := A ∪ B.
void UnionSets(const VectI& a, const VectI& b, VectI& c);
// Copies a non-empty source into a built destination (an empty source leaves
// the destination as it was; elements past the new count may remain).
void CopySet(VectI& destination, const VectI& source);
// C := the intersection of the supports of the atoms ids[1..k] (k >= 1).
void SupportOfAtoms(const VectI& ids, const TCAtoms& atoms, VectI& c);
// c := |S1 ∩ S2|; affinity := c² / (|S1| · |S2|), 0 when any of them is 0.
void Affinity(const VectI& s1, const VectI& s2, int32_t& c, double& affinity);

// |A ∩ B| by the merge of IntersectSets, without storing the members. Inline:
// the edge builder calls it once per pair of atoms on its pairwise path.
inline int32_t IntersectionCount(const VectI& a, const VectI& b) {
  const int32_t na = UsableCount(a);
  const int32_t nb = UsableCount(b);
  const int32_t* pa = a.data();
  const int32_t* pb = b.data();
  int32_t i = 1, j = 1, k = 0;
  while (i <= na && j <= nb) {
    if (pa[i] < pb[j]) {
      ++i;
    } else if (pa[i] == pb[j]) {
      ++k, ++i, ++j;
    } else {
      ++j;
    }
  }
  return k;
}

// The affinity of two sets of these sizes sharing `shared` members:
// shared² / (size1 · size2), 0 when any of them is 0.
inline double AffinityOf(int32_t shared, int32_t size1, int32_t size2) {
  if (shared == 0 || size1 == 0 || size2 == 0) return 0.0;
  const double c = static_cast<double>(shared);
  return c * c / (static_cast<double>(size1) * static_cast<double>(size2));
}
// All non-empty subsets of {1..n} (0 <= n <= 9) as digit strings, by size and
// then lexicographically; element 0 holds their number (2^n - 1).
VectS Combinations(int32_t n);

}  // namespace vorn

#include "core/Sorting.h"

#include <string>
#include <utility>

#include "core/Errors.h"

namespace vorn {

namespace {

// Middle pivot (copied first), strict less-than in both scans, exchange when
// i <= j (i == j included). Ties therefore come out exchanged, and callers
// show them that way, so the partition must stay exactly this one.
//
// The two parts of a partition are disjoint, so the order in which they are
// sorted does not change the result. Recursing into the smaller part and
// looping on the larger keeps the depth below log2(n) on every input, not only
// on the sorted and constant ones the middle pivot already handles.
template <typename Keys, typename Companion, typename Less>
void SortRange(Keys& keys, Companion& companion, bool moveCompanion, int32_t lo, int32_t hi, Less less) {
  while (lo < hi) {
    const typename Keys::value_type pivot = keys[static_cast<size_t>(lo + (hi - lo) / 2)];
    int32_t i = lo;
    int32_t j = hi;
    do {
      while (less(keys[i], pivot)) ++i;
      while (less(pivot, keys[j])) --j;
      if (i <= j) {
        std::swap(keys[i], keys[j]);
        if (moveCompanion) std::swap(companion[i], companion[j]);
        ++i;
        --j;
      }
    } while (i <= j);

    // Left part [lo, j], right part [i, hi].
    if (j - lo < hi - i) {
      if (lo < j) SortRange(keys, companion, moveCompanion, lo, j, less);
      lo = i;
    } else {
      if (i < hi) SortRange(keys, companion, moveCompanion, i, hi, less);
      hi = j;
    }
  }
}

template <typename Keys, typename Companion, typename Less>
void SortCounted(Keys& keys, Companion& companion, int32_t n, Less less) {
  if (n < 2) return;
  // A vector shorter than its count would be written past its end.
  if (keys.size() < static_cast<size_t>(n) + 1 || companion.size() < static_cast<size_t>(n) + 1)
    throw VornError("Cannot sort " + std::to_string(n) + " entries: the keys hold " +
                    std::to_string(keys.size()) + " elements and the companion " +
                    std::to_string(companion.size()) + ", both need " + std::to_string(n + 1) + ".");
  // Keys passed as their own companion must be swapped once, not twice.
  const bool moveCompanion = static_cast<const void*>(&keys) != static_cast<const void*>(&companion);
  SortRange(keys, companion, moveCompanion, 1, n, less);
}

struct NumberLess {
  template <typename T>
  bool operator()(const T& a, const T& b) const {
    return a < b;
  }
};

// std::string's order is that of unsigned char, byte by byte, a proper prefix
// first: the ordinal cp1252 order.
struct TextLess {
  bool operator()(const std::string& a, const std::string& b) const { return a.compare(b) < 0; }
};

}  // namespace

// The count is copied before sorting: a caller may pass element 0 of the keys
// themselves, which never moves, but a copy makes that plainly safe.
void QuickSortRI(VectR& keys, VectI& companion, const int32_t& n) {
  SortCounted(keys, companion, int32_t{n}, NumberLess{});
}

void QuickSortII(VectI& keys, VectI& companion, const int32_t& n) {
  SortCounted(keys, companion, int32_t{n}, NumberLess{});
}

void QuickSortSI(VectS& keys, VectI& companion, const int32_t& n) {
  SortCounted(keys, companion, int32_t{n}, TextLess{});
}

void QuickSortRS(VectR& keys, VectS& companion, const int32_t& n) {
  SortCounted(keys, companion, int32_t{n}, NumberLess{});
}

}  // namespace vorn

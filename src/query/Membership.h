// A membership bitmap of a set of row numbers: one byte per row up to the
// set's largest member, so that "is row r in the set" is one load. The
// description counts each atom's rows in the group this way, in one pass over
// the atom's support instead of a merge with the group.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

class Membership {
 public:
  explicit Membership(const VectI& set) {
    in_.assign(static_cast<size_t>(std::max(Largest(set), 0)) + 1, 0);
    Mark(set);
  }

  // The union of several sorted sets.
  explicit Membership(const std::vector<const VectI*>& sets) {
    int32_t largest = 0;
    for (const VectI* set : sets) largest = std::max(largest, Largest(*set));
    in_.assign(static_cast<size_t>(largest) + 1, 0);
    for (const VectI* set : sets) Mark(*set);
  }

  // The members, ascending, as a counted set.
  VectI Members() const {
    VectI members{0};
    members.reserve(static_cast<size_t>(std::count(in_.begin() + 1, in_.end(), uint8_t{1})) + 1);
    for (size_t row = 1; row < in_.size(); ++row)
      if (in_[row]) members.push_back(static_cast<int32_t>(row));
    members[0] = static_cast<int32_t>(members.size() - 1);
    return members;
  }

  bool Contains(int32_t row) const {
    return row > 0 && static_cast<size_t>(row) < in_.size() && in_[static_cast<size_t>(row)] != 0;
  }

  // set ∩ other for a counted set `other`, as a counted set: the members of
  // `other` that are in the set, in their order.
  VectI Filter(const VectI& other) const {
    const int32_t n = UsableCount(other);
    VectI kept(static_cast<size_t>(n) + 1);
    // Every member is written and the end moves on only for the kept ones:
    // no branch for the processor to mispredict.
    int32_t* out = kept.data() + 1;
    const int32_t* members = other.data();
    const size_t size = in_.size();
    const uint8_t* in = in_.data();
    size_t k = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const uint32_t row = static_cast<uint32_t>(members[i]);
      out[k] = members[i];
      k += row < size ? in[row] : 0;
    }
    kept.resize(k + 1);
    kept[0] = static_cast<int32_t>(k);
    return kept;
  }

  // |set ∩ other| for a counted set `other`.
  int32_t CountIn(const VectI& other) const {
    const int32_t n = UsableCount(other);
    const int32_t* members = other.data();
    const size_t size = in_.size();
    const uint8_t* in = in_.data();
    int32_t shared = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const uint32_t row = static_cast<uint32_t>(members[i]);
      shared += row < size ? in[row] : 0;
    }
    return shared;
  }

 private:
  // The last member of a sorted set, 0 for an empty one.
  static int32_t Largest(const VectI& set) {
    const int32_t n = UsableCount(set);
    return n > 0 ? set[static_cast<size_t>(n)] : 0;
  }

  void Mark(const VectI& set) {
    const int32_t n = UsableCount(set);
    for (int32_t i = 1; i <= n; ++i)
      if (set[static_cast<size_t>(i)] > 0) in_[static_cast<size_t>(set[static_cast<size_t>(i)])] = 1;
  }

  std::vector<uint8_t> in_;
};

}  // namespace vorn

// FieldSupports: the supports of one node field's atoms, made from the
// field's codes the first time one of them is read.
//
// Node creation needs only each atom's count; most steps (nodes, edges, the
// weight and degree studies) never read a row of a support, and edges are
// cross-tabulated from the codes. So the atoms of a field that covers every
// row of the table keep the field's codes and the row order as they were when
// the atoms were built (frozen: later edits, sorts and deletions of the table
// write to copies), and the supports are made from them, all atoms of the
// field in one pass, on the first read. What they hold is therefore always
// the rows of the table version the atoms were built on.
//
// Cost: nothing per cell until a support is read (the frozen codes are the
// table's own while it is unchanged); once read, 4 bytes per row of the field,
// as supports made at node creation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/CodeWidth.h"

namespace vorn {

using VectI = std::vector<int32_t>;

// The codes of one column held as they were frozen: a view in load order
// (index = physical row) and what keeps it alive.
struct FrozenCodes {
  std::shared_ptr<const void> owner;
  const void* data = nullptr;
  size_t size = 0;
  int bytes = 1;  // 1, 2 or 4

  // Calls f(const uintN_t* codes) with N the column's code width.
  template <class F>
  decltype(auto) Visit(F&& f) const {
    return VisitCodes(data, bytes, std::forward<F>(f));
  }
};

// The rows a set of atoms was built on: row number r is physical row
// order[r - 1], or r - 1 without an order. Every field of one node creation
// shares one frame, so two fields of the same frame can be counted together
// over their physical rows.
struct RowFrame {
  size_t rows = 0;
  std::shared_ptr<const std::vector<uint32_t>> order;  // null: load order

  uint32_t PhysicalRow(size_t rowNumber) const {
    return order ? (*order)[rowNumber - 1] : static_cast<uint32_t>(rowNumber - 1);
  }
  // The frame after the rows were renumbered, newRowOf[r - 1] being the new
  // number of row r; null when newRowOf is not a renumbering of these rows.
  std::shared_ptr<const RowFrame> Renumbered(const std::vector<int32_t>& newRowOf) const;
};

class FieldSupports {
 public:
  // localOfCode[code]: the index of the field's atom of that code, -1 for a
  // code no atom stands for; counts[local]: the rows holding atom `local`.
  FieldSupports(FrozenCodes codes, std::shared_ptr<const RowFrame> frame, std::vector<int32_t> localOfCode,
                std::vector<int32_t> counts);

  size_t AtomCount() const { return counts_.size(); }
  int32_t Count(int32_t local) const { return counts_[static_cast<size_t>(local)]; }
  // The counted, ascending support of atom `local`; the first call makes
  // every support of the field, and calls from several threads wait for it.
  const VectI& Support(int32_t local) const;
  void Build() const {
    std::call_once(once_, [this] { Make(); });
  }
  // Whether the supports are made: a step that reads a few rows' worth may
  // then take them rather than the codes.
  bool Built() const { return built_.load(std::memory_order_acquire); }

  const FrozenCodes& Codes() const { return codes_; }
  const std::shared_ptr<const RowFrame>& Frame() const { return frame_; }
  const std::vector<int32_t>& LocalOfCode() const { return localOfCode_; }

  // The same atoms over another frame of the same physical rows (after a
  // sort): supports made again from the codes, never carried.
  std::shared_ptr<const FieldSupports> InFrame(std::shared_ptr<const RowFrame> frame) const;

 private:
  void Make() const;

  FrozenCodes codes_;
  std::shared_ptr<const RowFrame> frame_;
  std::vector<int32_t> localOfCode_;
  std::vector<int32_t> counts_;
  mutable std::once_flag once_;
  mutable std::atomic<bool> built_{false};
  mutable std::vector<VectI> supports_;
};

// --- counting straight from the codes -----------------------------------------
//
// The steps that need only how many rows hold an atom, or the rows of one
// term or conjunction, count them from the frozen codes instead of making
// every support of the fields they touch (4 bytes a row per field). What
// they give is what the supports would give, row for row.

// One atom of a field's supports.
struct FieldAtom {
  const FieldSupports* field = nullptr;
  int32_t local = -1;
};

// Whether a counted group is a set of the rows 1..rows: strictly ascending
// and within them. Only such a group is counted from the codes (a row listed
// twice would be counted twice, where a support holds it once).
bool IsSetOfRows(const VectI& group, size_t rows);

// The rows of the group held by each atom of each field, shared[f][local],
// counted from the group rows' codes: fields and ranges of the group on
// `threads` threads. The group must be a set of every field's rows.
std::vector<std::vector<int32_t>> GroupCountsOfFields(const std::vector<const FieldSupports*>& fields,
                                                      const VectI& group, size_t threads);

// The rows (counted, ascending) that hold at least one of the atoms `locals`
// of one field: the union of their supports, made from the codes on
// `threads` threads without making any support.
VectI RowsOfAnyAtom(const FieldSupports& field, const std::vector<int32_t>& locals, size_t threads);

// The rows (counted, ascending) that hold every one of the atoms (at most 8):
// the intersection of their supports, made the same way. No atom: no row.
VectI RowsOfAllAtoms(const std::vector<FieldAtom>& atoms, size_t threads);

// For at most 8 atoms, how many rows hold exactly each subset of them (bit k
// of the index: atoms[k]), over the rows every atom's frame has and over the
// group's rows (a set of those rows). The rows of a conjunction are then
// the sum over the subsets that contain it: every conjunction of a few atoms
// is counted in one pass.
struct AtomSubsetCounts {
  std::vector<int64_t> rows;     // 1 << atoms.size() entries
  std::vector<int64_t> inGroup;  // the same, rows of the group only
  // Rows holding every atom of `atoms` (a set of bits), and those in the group.
  int64_t RowsHolding(uint32_t atoms) const;
  int64_t GroupRowsHolding(uint32_t atoms) const;
};
AtomSubsetCounts CountAtomSubsets(const std::vector<FieldAtom>& atoms, const VectI& group, size_t threads);

// The field's supports that the atoms k = 0..count-1 (supportOf(k), their
// supports) are atoms of, each a different one; null when they are not all
// atoms of one field's supports made from codes. placeOfLocal[local] is
// then the k of the field's atom `local`, -1 for an atom not among them.
template <class SupportOf>
const FieldSupports* PlacesInFieldSupports(size_t count, SupportOf supportOf,
                                           std::vector<int32_t>& placeOfLocal) {
  if (count == 0) return nullptr;
  const FieldSupports* field = supportOf(0).Field().get();
  if (!field) return nullptr;
  placeOfLocal.assign(field->AtomCount(), -1);
  for (size_t k = 0; k < count; ++k) {
    const auto& support = supportOf(k);
    const int32_t local = support.Local();
    if (support.Field().get() != field || local < 0 || static_cast<size_t>(local) >= placeOfLocal.size() ||
        placeOfLocal[static_cast<size_t>(local)] >= 0)
      return nullptr;
    placeOfLocal[static_cast<size_t>(local)] = static_cast<int32_t>(k);
  }
  return field;
}

}  // namespace vorn

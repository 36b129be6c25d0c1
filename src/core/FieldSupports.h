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
  mutable std::vector<VectI> supports_;
};

}  // namespace vorn

#include "core/FieldSupports.h"

#include <utility>

namespace vorn {

namespace {

// One pass over the rows in row-number order: each row number into the
// support of its code's atom, ascending because rows are taken in order.
// Plain pointers in, so that the loop is compiled once per code width and
// reads nothing through captures.
template <class Code>
void FillSupports(const Code* codes, const uint32_t* order, size_t rows, const int32_t* localOfCode,
                  VectI* supports) {
  for (size_t r = 1; r <= rows; ++r) {
    const int32_t local = localOfCode[codes[order ? order[r - 1] : r - 1]];
    if (local >= 0) supports[local].push_back(static_cast<int32_t>(r));
  }
}

}  // namespace

std::shared_ptr<const RowFrame> RowFrame::Renumbered(const std::vector<int32_t>& newRowOf) const {
  if (newRowOf.size() != rows) return nullptr;
  auto order = std::make_shared<std::vector<uint32_t>>(rows, 0);
  std::vector<bool> taken(rows, false);
  for (size_t r = 1; r <= rows; ++r) {
    const int32_t now = newRowOf[r - 1];
    if (now < 1 || static_cast<size_t>(now) > rows || taken[static_cast<size_t>(now) - 1]) return nullptr;
    taken[static_cast<size_t>(now) - 1] = true;
    (*order)[static_cast<size_t>(now) - 1] = PhysicalRow(r);
  }
  auto frame = std::make_shared<RowFrame>();
  frame->rows = rows;
  frame->order = std::move(order);
  return frame;
}

FieldSupports::FieldSupports(FrozenCodes codes, std::shared_ptr<const RowFrame> frame,
                             std::vector<int32_t> localOfCode, std::vector<int32_t> counts)
    : codes_(std::move(codes)),
      frame_(std::move(frame)),
      localOfCode_(std::move(localOfCode)),
      counts_(std::move(counts)) {}

const VectI& FieldSupports::Support(int32_t local) const {
  Build();
  return supports_[static_cast<size_t>(local)];
}

void FieldSupports::Make() const {
  std::vector<VectI> supports(counts_.size());
  for (size_t local = 0; local < counts_.size(); ++local) {
    supports[local].reserve(static_cast<size_t>(counts_[local]) + 1);
    supports[local].push_back(counts_[local]);
  }
  const uint32_t* order = frame_->order ? frame_->order->data() : nullptr;
  codes_.Visit([&](const auto* codes) {
    FillSupports(codes, order, frame_->rows, localOfCode_.data(), supports.data());
  });
  supports_ = std::move(supports);
}

std::shared_ptr<const FieldSupports> FieldSupports::InFrame(std::shared_ptr<const RowFrame> frame) const {
  return std::make_shared<const FieldSupports>(codes_, std::move(frame), localOfCode_, counts_);
}

}  // namespace vorn

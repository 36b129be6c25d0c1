#include "core/StringGrid.h"

#include <algorithm>

namespace vorn {

StringGrid::StringGrid(int colCount, int rowCount, int fixedCols, int fixedRows)
    : colCount_(colCount),
      rowCount_(rowCount),
      fixedCols_(fixedCols),
      fixedRows_(fixedRows),
      colWidths_(static_cast<size_t>(std::max(colCount, 0)), DefaultColWidth) {}

void StringGrid::SetColCount(int n) {
  colCount_ = std::max(n, 0);
  colWidths_.resize(static_cast<size_t>(colCount_), DefaultColWidth);
  ++revision_;
}

void StringGrid::SetRowCount(int n) {
  rowCount_ = std::max(n, 0);
  ++revision_;
}

int StringGrid::ColWidth(int col) const {
  if (col < 0 || col >= colCount_) return DefaultColWidth;
  return colWidths_[static_cast<size_t>(col)];
}

void StringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  colWidths_[static_cast<size_t>(col)] = width;
  ++revision_;
}

std::string StringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
  if (!cells_.empty()) {
    auto it = cells_.find(Key(col, row));
    if (it != cells_.end()) return it->second;
  }
  if (band_ && row >= bandFirst_ && row < bandFirst_ + bandCount_) return band_->Cell(col, row - bandFirst_);
  return {};
}

void StringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0) return;
  cells_[Key(col, row)] = std::move(text);
  ++revision_;
}

void StringGrid::SetRows(int firstRow, int count, std::shared_ptr<const GridRows> rows) {
  band_ = std::move(rows);
  bandFirst_ = firstRow;
  bandCount_ = band_ ? count : 0;
  ++revision_;
}

void StringGrid::Clear() {
  cells_.clear();
  band_.reset();
  bandFirst_ = 0;
  bandCount_ = 0;
  ++revision_;
}

void ClearGridColumns(StringGrid& grid) { grid.Clear(); }

VectI GridSelectedRows(const StringGrid& grid) {
  const GridRect& s = grid.Selection();
  VectI rows{0};
  for (int r = s.Top; r <= s.Bottom; ++r) AppendCounted(rows, r);
  return rows;
}

}  // namespace vorn

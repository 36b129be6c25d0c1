/*
 * Keeps a grid's texts in two layers: single cells stored in a hash map, and an optional band of
 * rows rendered on demand by a shared source. Reads try the stored layer first, then map the band
 * row through the current order to a source row. Small indexes of the stored rows and their last
 * filled columns spare lookups and must be kept in step by every write. Attach a band before
 * giving it an order, because the order is checked against the band's length.
 */
#include "core/StringGrid.h"

#include <algorithm>
#include <climits>

#include "core/Errors.h"

namespace vorn {

StringGrid::StringGrid(int colCount, int rowCount, int fixedCols, int fixedRows)
    : colCount_(colCount),
      rowCount_(rowCount),
      fixedCols_(fixedCols),
      fixedRows_(fixedRows),
      colWidths_(static_cast<size_t>(std::max(colCount, 0)), DefaultColWidth) {}

void StringGrid::SetColCount(int n) {
  colCount_ = std::max(n, 0);
  // Narrowing drops the widths of the lost columns, so widening again gives them the default.
  // Their stored cells stay in the map and show again.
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
  // Stored cells usually lie in a few rows (the titles): most cells of a
  // band are not looked up at all.
  if (row >= storedFirstRow_ && row <= storedLastRow_) {
    auto it = cells_.find(Key(col, row));
    // A stored empty text also ends the search, so writing an empty text over a band cell blanks
    // it.
    if (it != cells_.end()) return it->second;
  }
  if (band_ && row >= bandFirst_ && row < bandFirst_ + bandCount_)
    return band_->Cell(col, SourceRow(row - bandFirst_));
  return {};
}

void StringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0) return;
  const bool empty = text.empty();
  cells_[Key(col, row)] = std::move(text);
  // The range only widens until Clear(); emptying cells does not shrink it. It may therefore cover
  // rows without stored text, which costs a lookup but hides nothing.
  storedFirstRow_ = std::min(storedFirstRow_, row);
  storedLastRow_ = std::max(storedLastRow_, row);
  auto last = storedLastCol_.find(row);
  if (!empty) {
    if (last == storedLastCol_.end()) {
      storedLastCol_.emplace(row, col);
    } else {
      last->second = std::max(last->second, col);
    }
  } else if (last != storedLastCol_.end() && last->second == col) {
    // The row's last stored text was emptied: look for the one before it.
    int before = col - 1;
    // With texts in columns 2 and 5, emptying 5 walks back over 4 and 3 and records 2. If nothing
    // is found the row's entry goes, so an entry means the row has stored text.
    for (; before >= 0; --before) {
      auto it = cells_.find(Key(before, row));
      if (it != cells_.end() && !it->second.empty()) break;
    }
    if (before >= 0) {
      last->second = before;
    } else {
      storedLastCol_.erase(last);
    }
  }
  ++revision_;
}

void StringGrid::SetRows(int firstRow, int count, std::shared_ptr<const GridRows> rows) {
  band_ = std::move(rows);
  bandFirst_ = firstRow;
  bandCount_ = band_ ? count : 0;
  // The old order was checked against the old band's length and could point outside the new one.
  order_.reset();
  ++revision_;
}

void StringGrid::SetRowOrder(std::shared_ptr<const std::vector<int32_t>> order) {
  if (order) {
    const size_t n = static_cast<size_t>(std::max(bandCount_, 0));
    if (order->size() != n) throw VornError("A row order must name every row of the grid's band once.");
    // The right length, every entry in range and no repeats together make a permutation: {2, 0, 1}
    // passes, {0, 0, 2} fails at the second 0. SourceRow() indexes without checks and relies on
    // this. A throw leaves the previous order in place.
    std::vector<bool> seen(n, false);
    for (int32_t source : *order) {
      if (source < 0 || static_cast<size_t>(source) >= n || seen[static_cast<size_t>(source)])
        throw VornError("A row order must name every row of the grid's band once.");
      seen[static_cast<size_t>(source)] = true;
    }
  }
  order_ = std::move(order);
  ++revision_;
}

int StringGrid::LastFilledCol(int row) const {
  if (row < 0 || row >= rowCount_ || colCount_ <= 0) return -1;
  int last = -1;
  if (auto it = storedLastCol_.find(row); it != storedLastCol_.end())
    last = std::min(it->second, colCount_ - 1);
  if (band_ && row >= bandFirst_ && row < bandFirst_ + bandCount_) {
    const int source = SourceRow(row - bandFirst_);
    int bandLast = band_->LastCol(source);
    if (bandLast == GridRows::kUnknownLastCol) {
      bandLast = -1;
      // Columns up to last need no rendering, since a stored text already reaches that far.
      for (int col = colCount_ - 1; col > last; --col) {
        if (!band_->Cell(col, source).empty()) {
          bandLast = col;
          break;
        }
      }
    }
    last = std::max(last, std::min(bandLast, colCount_ - 1));
  }
  return last;
}

int StringGrid::LastFilledRow() const {
  int last = -1;
  for (const auto& [row, col] : storedLastCol_)
    if (row < rowCount_ && col >= 0) last = std::max(last, row);
  if (band_) {
    const int bandEnd = std::min(bandFirst_ + bandCount_, rowCount_) - 1;
    // Rows up to last cannot raise the result, so the scan runs from the bottom and stops at the
    // first filled row. With a title in row 0, a band in rows 1..100 and 51 grid rows, it runs
    // from 50 down to 1.
    for (int row = bandEnd; row >= std::max(bandFirst_, last + 1); --row) {
      if (LastFilledCol(row) >= 0) {
        last = row;
        break;
      }
    }
  }
  return last;
}

void StringGrid::Clear() {
  cells_.clear();
  storedFirstRow_ = INT_MAX;
  storedLastRow_ = -1;
  storedLastCol_.clear();
  order_.reset();
  band_.reset();
  bandFirst_ = 0;
  bandCount_ = 0;
  // The revision goes on growing instead of restarting, so a view holding an earlier number still
  // notices the change.
  ++revision_;
}

void ClearGridColumns(StringGrid& grid) { grid.Clear(); }

VectI GridSelectedRows(const StringGrid& grid) {
  // After ClearSelection() Bottom is -1 and Top is 0, so the loop does not run and the count stays
  // 0.
  const GridRect& s = grid.Selection();
  VectI rows{0};
  for (int r = s.Top; r <= s.Bottom; ++r) AppendCounted(rows, r);
  return rows;
}

}  // namespace vorn

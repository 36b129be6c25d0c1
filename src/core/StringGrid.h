// StringGrid: the program's text grid without a toolkit.
//
// Cells are addressed (column, row) from 0; row and column counts, fixed rows
// and columns, column widths, colours, options and the selection are plain
// data that the window adapter in src/ui shows. Logic fills and reads grids;
// windows never touch cells.
//
// Grids that grow with the data (node, edge, query support, contingency table)
// do not store a string per cell: they attach a GridRows source that renders
// the cells of a band of rows on demand from typed rows. Cell() consults, in
// order: a cell written with SetCell, the band's source, the empty text. So a
// million rows cost the memory of the rows, not of their texts.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

// Renders the cells of a band of rows; row is relative to the band's first row.
class GridRows {
 public:
  static constexpr int kUnknownLastCol = -2;
  virtual ~GridRows() = default;
  virtual std::string Cell(int col, int row) const = 0;
  // The last column of the row that holds text (-1: none), when the rows
  // know it without rendering; kUnknownLastCol makes the grid look for it.
  virtual int LastCol(int /*row*/) const { return kUnknownLastCol; }
};

// What a filler wrote below the title row: its data rows are
// FirstRow .. FirstRow + RowCount - 1 (the grid may hold empty rows after them).
struct GridExtent {
  int FirstRow = 1;
  int RowCount = 0;
};

// Grid options, named after the string grid's own option set.
enum GridOption : unsigned {
  goFixedVertLine = 1u << 0,
  goFixedHorzLine = 1u << 1,
  goVertLine = 1u << 2,
  goHorzLine = 1u << 3,
  goRangeSelect = 1u << 4,
  goDrawFocusSelected = 1u << 5,
  goRowSizing = 1u << 6,
  goColSizing = 1u << 7,
  goRowMoving = 1u << 8,
  goColMoving = 1u << 9,
  goEditing = 1u << 10,
  goTabs = 1u << 11,
  goRowSelect = 1u << 12,
  goAlwaysShowEditor = 1u << 13,
  goThumbTracking = 1u << 14,
};

// Colours as 0xRRGGBB.
namespace colors {
constexpr uint32_t Yellow = 0xFFFF00;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t BtnFace = 0xF0F0F0;
constexpr uint32_t Cream = 0xFFFBF0;
constexpr uint32_t MoneyGreen = 0xC0DCC0;
constexpr uint32_t SkyBlue = 0xA6CAF0;
}  // namespace colors

struct GridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

class StringGrid {
 public:
  static constexpr int DefaultColWidth = 64;

  StringGrid(int colCount = 5, int rowCount = 5, int fixedCols = 1, int fixedRows = 1);

  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  int FixedCols() const { return fixedCols_; }
  int FixedRows() const { return fixedRows_; }
  void SetColCount(int n);
  void SetRowCount(int n);
  void SetFixedCols(int n) {
    fixedCols_ = n;
    ++revision_;
  }
  void SetFixedRows(int n) {
    fixedRows_ = n;
    ++revision_;
  }

  int ColWidth(int col) const;
  void SetColWidth(int col, int width);

  uint32_t FixedColor() const { return fixedColor_; }
  void SetFixedColor(uint32_t rgb) {
    fixedColor_ = rgb;
    ++revision_;
  }
  uint32_t Color() const { return color_; }
  void SetColor(uint32_t rgb) {
    color_ = rgb;
    ++revision_;
  }

  unsigned Options() const { return options_; }
  void SetOptions(unsigned options) {
    options_ = options;
    ++revision_;
  }
  bool HasOption(GridOption o) const { return (options_ & o) != 0; }

  // The selected range of cells (the window keeps it in step with the view).
  const GridRect& Selection() const { return selection_; }
  void SetSelection(const GridRect& r) { selection_ = r; }
  // No row selected: what a grid shows before the user picks anything.
  void ClearSelection() { selection_ = GridRect{fixedCols_, 0, fixedCols_, -1}; }

  // The text of a cell; empty outside the grid or where nothing was written.
  std::string Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // True when some row at or below firstRow holds a text written with
  // SetCell (which a band's rendering of that cell gives way to).
  bool StoredCellsBelow(int firstRow) const { return storedLastRow_ >= firstRow; }

  // Attaches typed rows that render rows first..first+count-1. One band per
  // grid; a new band replaces the old one (and its row order).
  void SetRows(int firstRow, int count, std::shared_ptr<const GridRows> rows);
  const GridRows* Rows() const { return band_.get(); }
  int BandFirstRow() const { return bandFirst_; }
  int BandRowCount() const { return bandCount_; }
  // Re-orders the band without touching its rows: band row k shows the
  // source row order[k], so a new order of a million rows costs a million
  // integers and no text. order must be a permutation of 0..BandRowCount()-1
  // (VornError otherwise); null goes back to the source order.
  void SetRowOrder(std::shared_ptr<const std::vector<int32_t>> order);
  // The source row that band row k shows.
  int32_t SourceRow(int bandRow) const { return order_ ? (*order_)[static_cast<size_t>(bandRow)] : bandRow; }

  // The last column of a row that holds text, -1 for an empty row. Cheap
  // where the band knows its rows' ends; otherwise the row is looked at from
  // its last column down.
  int LastFilledCol(int row) const;
  // The last row that holds any text, -1 for an empty grid.
  int LastFilledRow() const;
  // Texts stored cell by cell (rows rendered on demand store none).
  size_t StoredCellCount() const { return cells_.size(); }

  // Empties every cell, fixed ones included; counts, widths and colours stay.
  void Clear();

  // Grows on every change; views compare it to know when to refresh.
  uint64_t Revision() const { return revision_; }

 private:
  static uint64_t Key(int col, int row) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
  }

  int colCount_;
  int rowCount_;
  int fixedCols_;
  int fixedRows_;
  std::vector<int> colWidths_;
  uint32_t fixedColor_ = colors::BtnFace;
  uint32_t color_ = colors::White;
  unsigned options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  GridRect selection_{1, 1, 1, 1};
  std::unordered_map<uint64_t, std::string> cells_;
  int storedFirstRow_ = INT_MAX;  // the rows that hold stored cells lie within
  int storedLastRow_ = -1;
  // Per row, the last column whose stored text is not empty.
  std::unordered_map<int, int> storedLastCol_;
  std::shared_ptr<const GridRows> band_;
  std::shared_ptr<const std::vector<int32_t>> order_;
  int bandFirst_ = 0;
  int bandCount_ = 0;
  uint64_t revision_ = 0;
};

// Empties every cell of every column (all rows, fixed cells included); the
// numbers of rows and columns, the column widths and the colours stay.
void ClearGridColumns(StringGrid& grid);

// The rows of the grid's selection: the counted vector top, top + 1, ..., bottom.
VectI GridSelectedRows(const StringGrid& grid);

}  // namespace vorn

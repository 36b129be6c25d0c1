// The table model that shows a StringGrid in a QTableView.
//
// Virtual: data() asks the grid for the cell's text (which may render it on
// demand from typed rows); there is no item per cell. The grid's fixed rows
// become the view's column header (row 0's texts), the fixed columns are
// painted in the grid's fixed colour, and the view's selection is written
// back into the grid's Selection in grid coordinates.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/GridText.h"
#include "core/StringGrid.h"

class QTableView;

namespace vorn::ui {

class Prompts;

class StringGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit StringGridModel(vorn::StringGrid grid = vorn::StringGrid(), QObject* parent = nullptr);

  // The grid the views show. Logic builds a new grid as a value and hands it
  // over with SetGrid, which swaps it in inside a model reset: a view never
  // sees a grid while it is being filled, even when a message box runs the
  // event loop in the middle of a computation.
  const vorn::StringGrid& Grid() const { return grid_; }
  // The new grid starts with nothing selected.
  void SetGrid(vorn::StringGrid grid);
  // The selection the view keeps in step (it changes no row or column).
  void SetSelection(const vorn::GridRect& selection) { grid_.SetSelection(selection); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // View row of a grid row and back.
  int ViewRow(int gridRow) const { return gridRow - grid_.FixedRows(); }
  int GridRow(int viewRow) const { return viewRow + grid_.FixedRows(); }

 private:
  vorn::StringGrid grid_;
};

// Shows the grid in the view: sets the model, applies column widths and the
// grid's options (row selection, resizing, moving), keeps the grid's Selection
// in step with the view, and makes Ctrl+C copy the selected rows. A copy that
// fails (a selection too large to copy) is told through prompts, or in a
// plain message box without them. SetGrid re-applies the layout by itself;
// calling BindGridView again is harmless.
void BindGridView(QTableView& view, StringGridModel& model, Prompts* prompts = nullptr);
// The width the view needs to show every column of the grid as
// ApplyGridLayout lays them out, with its frame and a vertical scroll bar.
int GridViewWidth(const QTableView& view, const vorn::StringGrid& grid);
// Column widths, options and the grid's Selection onto the view. Titles and
// row labels are never cut, and a column the grid gives no width of its own
// (the default width) widens to the texts of its first rows. A grid whose
// columns differ from the ones laid out before starts scrolled to its first
// column; the same columns filled again keep the view where it was.
void ApplyGridLayout(QTableView& view, StringGridModel& model);

// Makes Ctrl+C in the view put selectionText() on the clipboard; a text the
// function refuses (it throws) is reported through prompts (or a plain box).
// Installed once per view; a later call only updates the prompts.
void InstallCopyKey(QTableView& view, Prompts* prompts, std::function<std::string()> selectionText);

// The context menu of a grid view: Copy (the selection, as Ctrl+C copies
// it), Copy all, and Save as CSV or TSV (the whole grid with its header row
// and column, written whole or not at all). `whole` gives the grid to copy
// or save. allText, when given, is what Copy all copies (with the columns
// Copy gives); otherwise every row of `whole`. Installed once per view; a
// later call only updates the prompts.
void InstallGridMenu(QTableView& view, Prompts* prompts, std::function<std::string()> selectionText,
                     std::function<vorn::StringGrid()> whole, std::function<std::string()> allText = nullptr);

}  // namespace vorn::ui

// The data grid's model over the working table: titles are the field names,
// the row indicator is the row number, edits change the working table only.
//
// Its handlers call data/WorkTable.h and data/TableSort.h.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>
#include <memory>

#include "core/ClasFund.h"
#include "data/WorkTable.h"
#include "ui/Keyboard.h"

class QAbstractItemView;
class QTableView;

namespace vorn::ui {

class Prompts;

class WorkTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit WorkTableModel(QObject* parent = nullptr);

  // Binds the model to a table (null: no table, no rows).
  void SetTable(std::shared_ptr<vorn::WorkTable> table);
  const std::shared_ptr<vorn::WorkTable>& Table() const { return table_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // Told the reason when the table refuses an edit (the edit is then
  // dropped); an exception must not travel out through the view.
  void SetEditErrorHandler(std::function<void(const QString&)> handler) { editError_ = std::move(handler); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  std::shared_ptr<vorn::WorkTable> table_;
  bool readOnly_ = false;
  std::function<void(const QString&)> editError_;
};

// The cell editor of an editable data grid. Enter commits the edit and Esc
// drops it, as in any view; when the focus goes to a control outside the grid
// the unfinished edit is dropped too (a plain view would commit it). Moving
// to another cell of the grid commits, and focus that leaves for another
// window or a popup keeps the edit open for the user's return. Tab and
// Shift+Tab keep the edit and leave the grid, as in every editable grid.
class DataGridDelegate : public TabLeavingDelegate {
  Q_OBJECT
 public:
  explicit DataGridDelegate(QAbstractItemView& view);

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
};

// The row numbers (1-based, ascending) of the rows selected in a data grid.
// With at least one selected row the vector becomes exactly their counted
// vector and the grid's current row moves to the last one; with none it is
// left as it was.
void DBGridSelectedRows(QTableView& grid, vorn::VectI& rows);

// The row numbers (counted, ascending) of the rows with a selected cell.
vorn::VectI SelectedRowNumbers(const QTableView& grid);

// Ctrl+C in a data grid copies its selected rows with a line of field names,
// tab-separated.
void InstallDataGridCopy(QTableView& grid, Prompts* prompts);

// Deleting records from a data grid: asks "Delete record?" and, on Yes,
// removes the selected rows (the current row when none is selected) from the
// working table, never from the file; NumObs follows and the grid shows the
// rows that are left. Returns how many rows went (0: nothing to delete, or
// the user said no).
int32_t DeleteSelectedRecords(QTableView& grid, vorn::AnalysisState& state, Prompts& prompts,
                              QWidget* parent);

// Ctrl+Del in a data grid runs the handler (through the error box).
void InstallDeleteKey(QTableView& grid, Prompts& prompts, std::function<void()> handler);

}  // namespace vorn::ui

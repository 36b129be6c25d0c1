/*
 * Puts the working table behind Qt's model interface and gives the grid showing it its editing,
 * copying and deleting behaviour. View rows count from 0 and table rows from 1, so row numbers
 * shift by one between the two. An edit goes through setData into WorkTable::SetValue. Copying and
 * deleting both start from SelectedRowNumbers, whose result is a counted vector: the count in
 * element 0, then the row numbers. A deletion ends with a model reset, because the table changes
 * without Qt's row-removal signals.
 */
#include "data/WorkTableModel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>
#include <exception>
#include <utility>

#include "data/TableSort.h"
#include "ui/GridModel.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

WorkTableModel::WorkTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Passing the table already held is meaningful: the reset makes the views ask again for row and
// column counts after the rows changed underneath. A null table leaves an empty model.
void WorkTableModel::SetTable(std::shared_ptr<vorn::WorkTable> table) {
  beginResetModel();
  table_ = std::move(table);
  endResetModel();
}

int WorkTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  if (parent.isValid() || !table_) return 0;
  return table_->RowCount();
}

int WorkTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !table_) return 0;
  return table_->FieldCount();
}

QVariant WorkTableModel::data(const QModelIndex& index, int role) const {
  if (!table_ || !index.isValid() || index.row() >= table_->RowCount() ||
      index.column() >= table_->FieldCount()) {
    return {};
  }
  if (role == Qt::DisplayRole || role == Qt::EditRole)
    return ToQString(table_->Value(index.column(), index.row() + 1));
  return {};
}

QVariant WorkTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (!table_ || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= table_->FieldCount()) return {};
    return ToQString(table_->Field(section).Name);
  }
  return section + 1;  // the row number
}

Qt::ItemFlags WorkTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && !readOnly_) f |= Qt::ItemIsEditable;
  return f;
}

bool WorkTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!table_ || readOnly_ || role != Qt::EditRole || !index.isValid()) return false;
  if (index.row() >= table_->RowCount() || index.column() >= table_->FieldCount()) return false;
  try {
    // SetValue throws before changing anything when the text does not fit, so the cell keeps its
    // old value and only the message goes out.
    table_->SetValue(index.column(), index.row() + 1, FromQString(value.toString()));
  } catch (const std::exception& e) {
    if (editError_) editError_(ToQString(e.what()));
    return false;
  }
  // The stored text can differ from the typed one (a numeric field trims blanks), so the view has
  // to read the cell again.
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

DataGridDelegate::DataGridDelegate(QAbstractItemView& view) : TabLeavingDelegate(view) {}

bool DataGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QWidget*>(object);
  if (editor && event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Another window became active (the user looks at the browser, an error
    // box is up): the grid has not been left.
    if (reason == Qt::ActiveWindowFocusReason) return false;
    if (reason != Qt::PopupFocusReason) {
      QWidget* now = QApplication::focusWidget();
      const bool withinGrid = now && (now == &View() || View().isAncestorOf(now));
      if (!withinGrid) {
        // Focus went outside the grid, or to no widget at all: the editor closes without a
        // commitData signal, so the typed text is dropped. Returning false still lets the editor
        // see the event.
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return false;
      }
    }
  }
  // Tab and Shift+Tab keep the edit and leave the grid.
  return TabLeavingDelegate::eventFilter(object, event);
}

vorn::VectI SelectedRowNumbers(const QTableView& grid) {
  // Element 0 holds the place of the count, which is filled in at the end.
  vorn::VectI result{0};
  const QItemSelectionModel* selection = grid.selectionModel();
  if (!selection) return result;
  // Rows with any selected cell, from the selection's ranges: a whole
  // million-row selection is one range, not a million indexes.
  std::vector<std::pair<int, int>> spans;
  for (const QItemSelectionRange& range : selection->selection()) {
    if (range.isValid()) spans.emplace_back(range.top(), range.bottom());
  }
  // Sorted by top row, overlapping ranges can be merged in one pass. Ranges 0-4 and 2-6 give row
  // numbers 1 to 5, then the second starts at max(2, 5) = 5 and adds 6 and 7. The result is
  // ascending and free of repeats, even when several ranges cover the same row.
  std::sort(spans.begin(), spans.end());
  int last = -1;  // the last view row taken
  for (const auto& [top, bottom] : spans) {
    for (int r = std::max(top, last + 1); r <= bottom; ++r) {
      result.push_back(r + 1);
      last = r;
    }
  }
  result[0] = static_cast<int32_t>(result.size() - 1);
  return result;
}

// Leaves rows untouched when nothing is selected. Otherwise the current cell moves to the lowest
// selected row, keeping its column.
void DBGridSelectedRows(QTableView& grid, vorn::VectI& rows) {
  QItemSelectionModel* selection = grid.selectionModel();
  QAbstractItemModel* model = grid.model();
  if (!selection || !model) return;
  vorn::VectI selected = SelectedRowNumbers(grid);
  const int32_t count = vorn::CountOf(selected);
  if (count == 0) return;
  const int lastRow = selected[count] - 1;
  rows = std::move(selected);

  const QModelIndex current = selection->currentIndex();
  const int column = current.isValid() ? current.column() : 0;
  // NoUpdate moves the current cell without altering the selection just read.
  selection->setCurrentIndex(model->index(lastRow, column), QItemSelectionModel::NoUpdate);
}

void InstallDataGridCopy(QTableView& grid, Prompts* prompts) {
  // The callbacks look up the model and its table at each call, so a table set later is the one
  // copied.
  QTableView* view = &grid;
  auto selection = [view] {
    auto* model = qobject_cast<WorkTableModel*>(view->model());
    if (!model || !model->Table()) return std::string();
    return vorn::RowsAsTabText(*model->Table(), SelectedRowNumbers(*view), vorn::kMaxCopyCharacters);
  };
  InstallCopyKey(grid, prompts, selection);
  // Copy all gives the columns Copy gives, the field names and the values,
  // for every row; Save as CSV or TSV keeps the row numbers.
  auto all = [view] {
    auto* model = qobject_cast<WorkTableModel*>(view->model());
    if (!model || !model->Table()) return std::string();
    const vorn::WorkTable& table = *model->Table();
    vorn::VectI rows = vorn::EmptyVectI();
    // One more than the rows, for the count in element 0.
    rows.reserve(static_cast<size_t>(table.RowCount()) + 1);
    for (int32_t row = 1; row <= table.RowCount(); ++row) vorn::AppendCounted(rows, row);
    return vorn::RowsAsTabText(table, rows, vorn::kMaxCopyCharacters);
  };
  InstallGridMenu(
      grid, prompts, selection,
      [view] {
        auto* model = qobject_cast<WorkTableModel*>(view->model());
        return vorn::TableAsGrid(model ? model->Table() : nullptr);
      },
      all);
}

namespace {

// Runs the handler on Ctrl+Delete and consumes the key; plain Delete passes on. The grid is the
// parent and destroys the filter, while prompts is held by reference and must outlive it.
class DeleteKeyFilter : public QObject {
 public:
  DeleteKeyFilter(QTableView& grid, Prompts& prompts, std::function<void()> handler)
      : QObject(&grid), grid_(grid), prompts_(prompts), handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == &grid_ && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
        RunHandler(prompts_, grid_.window(), handler_);
        return true;
      }
    }
    return QObject::eventFilter(object, event);
  }

 private:
  QTableView& grid_;
  Prompts& prompts_;
  std::function<void()> handler_;
};

}  // namespace

int32_t DeleteSelectedRecords(QTableView& grid, vorn::AnalysisState& state, Prompts& prompts,
                              QWidget* parent) {
  auto* model = qobject_cast<WorkTableModel*>(grid.model());
  // Row numbers read from the grid mean the same records only if it shows the state's own table.
  if (!model || !state.WorkDataSet || model->Table() != state.WorkDataSet) return 0;
  vorn::VectI rows = SelectedRowNumbers(grid);
  // With no selection the current cell's row stands in: view row 4 becomes row number 5.
  if (vorn::CountOf(rows) == 0 && grid.currentIndex().isValid())
    rows = vorn::MakeVectI({grid.currentIndex().row() + 1});
  if (vorn::CountOf(rows) == 0) return 0;
  if (!prompts.Confirm(parent, QStringLiteral("Delete record?"))) return 0;
  const int32_t deleted = vorn::DeleteWorkRows(state, rows);
  model->SetTable(state.WorkDataSet);  // the rows after the deleted ones move up
  return deleted;
}

void InstallDeleteKey(QTableView& grid, Prompts& prompts, std::function<void()> handler) {
  grid.installEventFilter(new DeleteKeyFilter(grid, prompts, std::move(handler)));
}

}  // namespace vorn::ui

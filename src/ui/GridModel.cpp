#include "ui/GridModel.h"

#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <algorithm>
#include <exception>
#include <functional>

#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

QColor FromRgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Set on a view while ApplyGridLayout puts the grid's Selection onto it, so
// that the view's echo does not write a changed rectangle back.
constexpr const char* kApplyingProperty = "vornApplyingGridLayout";
constexpr const char* kBoundModelProperty = "vornBoundGridModel";

void WriteSelectionBack(QTableView& view, StringGridModel& model) {
  if (view.property(kApplyingProperty).toBool()) return;
  QItemSelectionModel* selection = view.selectionModel();
  if (!selection) return;
  const QItemSelection ranges = selection->selection();
  int top = -1, bottom = -1, left = -1, right = -1;
  for (const QItemSelectionRange& range : ranges) {
    if (!range.isValid()) continue;
    top = top < 0 ? range.top() : std::min(top, range.top());
    bottom = std::max(bottom, range.bottom());
    left = left < 0 ? range.left() : std::min(left, range.left());
    right = std::max(right, range.right());
  }
  if (top < 0) {
    // Nothing selected: the grid's selection is its current cell, as in a
    // text grid, which always has one.
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid()) return;
    top = bottom = current.row();
    left = right = current.column();
  }
  vorn::StringGrid& grid = model.Grid();
  // Fixed columns are not part of a text grid's selection, even when a whole
  // row is selected.
  if (left < grid.FixedCols() && grid.FixedCols() < grid.ColCount()) left = grid.FixedCols();
  right = std::max(left, right);
  grid.SetSelection(vorn::GridRect{left, model.GridRow(top), right, model.GridRow(bottom)});
}

// Ctrl+C on a view copies the text its owner builds for the selection. An
// event filter rather than a shortcut: the view's own Ctrl+C (current cell
// only) must not run, and a window's shortcuts must not take the key from the
// view.
class CopyFilter : public QObject {
 public:
  static constexpr const char* kName = "vornGridCopyFilter";
  CopyFilter(QTableView* view, Prompts* prompts, std::function<std::string()> selectionText)
      : QObject(view), view_(view), prompts_(prompts), selectionText_(std::move(selectionText)) {
    setObjectName(kName);
  }
  void SetPrompts(Prompts* prompts) { prompts_ = prompts; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Nothing may leave an event handler by an exception.
    try {
      return Filter(watched, event);
    } catch (...) {
      return true;
    }
  }

 private:
  bool Filter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
      return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->matches(QKeySequence::Copy)) return QObject::eventFilter(watched, event);
    event->accept();
    if (event->type() == QEvent::ShortcutOverride) return false;  // let the key press come
    // The text is built whole before the clipboard is touched: a refused
    // copy leaves the clipboard as it was.
    QtPrompts plainBoxes;
    RunHandler(prompts_ ? *prompts_ : plainBoxes, view_->window(), [this] {
      const QString text = ToQString(selectionText_());
      if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
    });
    return true;
  }

  QTableView* view_;
  Prompts* prompts_;
  std::function<std::string()> selectionText_;
};

}  // namespace

// --- StringGridModel ---------------------------------------------------------

StringGridModel::StringGridModel(vorn::StringGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

void StringGridModel::Refresh() {
  beginResetModel();
  endResetModel();
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(0, grid_.RowCount() - grid_.FixedRows());
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(0, grid_.ColCount());
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(grid_.Cell(index.column(), GridRow(index.row())));
    case Qt::BackgroundRole:
      return FromRgb(index.column() < grid_.FixedCols() ? grid_.FixedColor() : grid_.Color());
    default:
      return {};
  }
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= grid_.ColCount()) return {};
    if (role == Qt::DisplayRole)
      return grid_.FixedRows() >= 1 ? ToQString(grid_.Cell(section, 0)) : QString();
    if (role == Qt::BackgroundRole) return FromRgb(grid_.FixedColor());
    return {};
  }
  if (role == Qt::DisplayRole) return GridRow(section);
  return {};
}

// --- binding -----------------------------------------------------------------

void ApplyGridLayout(QTableView& view, StringGridModel& model) {
  const vorn::StringGrid& grid = model.Grid();
  QHeaderView* columns = view.horizontalHeader();
  QHeaderView* rows = view.verticalHeader();

  view.setSelectionBehavior(grid.HasOption(vorn::goRowSelect) ? QAbstractItemView::SelectRows
                                                              : QAbstractItemView::SelectItems);
  view.setSelectionMode(grid.HasOption(vorn::goRangeSelect) ? QAbstractItemView::ExtendedSelection
                                                            : QAbstractItemView::SingleSelection);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setShowGrid(grid.HasOption(vorn::goVertLine) || grid.HasOption(vorn::goHorzLine));
  view.setWordWrap(false);
  // Fixed cells come from the grid itself; the row header would only repeat
  // what the fixed column shows.
  rows->setVisible(false);
  rows->setDefaultSectionSize(view.fontMetrics().height() + 8);
  rows->setSectionResizeMode(grid.HasOption(vorn::goRowSizing) ? QHeaderView::Interactive
                                                               : QHeaderView::Fixed);
  columns->setVisible(grid.FixedRows() >= 1);
  columns->setSectionsMovable(grid.HasOption(vorn::goColMoving));
  columns->setSectionResizeMode(grid.HasOption(vorn::goColSizing) ? QHeaderView::Interactive
                                                                  : QHeaderView::Fixed);

  // Only the columns that differ from the default width cost a call; the
  // rest take the header's default size.
  int narrowest = columns->minimumSectionSize();
  const int count = grid.ColCount();
  for (int c = 0; c < count; ++c) narrowest = std::min(narrowest, std::max(0, grid.ColWidth(c)));
  columns->setMinimumSectionSize(narrowest);
  columns->setDefaultSectionSize(vorn::StringGrid::DefaultColWidth);
  // A column is never narrower than its title: the grids' widths were chosen
  // for a smaller font than today's desktops use. Titles stand in the first
  // columns only, so only those are measured.
  constexpr int kTitledColumns = 32;
  const QFontMetrics titleMetrics(columns->font());
  for (int c = 0; c < count; ++c) {
    int width = grid.ColWidth(c);
    if (c < kTitledColumns && grid.FixedRows() >= 1 && width > 0) {
      const std::string title = grid.Cell(c, 0);
      if (!title.empty()) width = std::max(width, titleMetrics.horizontalAdvance(ToQString(title)) + 14);
    }
    if (width != vorn::StringGrid::DefaultColWidth || columns->sectionSize(c) != width) {
      columns->resizeSection(c, std::max(0, width));
    }
  }

  // The grid's Selection onto the view, where it lies in the body.
  QItemSelectionModel* selection = view.selectionModel();
  const vorn::GridRect& s = grid.Selection();
  const int top = model.ViewRow(s.Top), bottom = model.ViewRow(s.Bottom);
  if (selection && top >= 0 && top <= bottom && bottom < model.rowCount() && s.Left >= 0 &&
      s.Left <= s.Right && s.Right < model.columnCount()) {
    view.setProperty(kApplyingProperty, true);
    const QItemSelection range(model.index(top, s.Left), model.index(bottom, s.Right));
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (grid.HasOption(vorn::goRowSelect)) flags |= QItemSelectionModel::Rows;
    selection->select(range, flags);
    selection->setCurrentIndex(model.index(top, s.Left), QItemSelectionModel::NoUpdate);
    view.setProperty(kApplyingProperty, false);
  }
}

void BindGridView(QTableView& view, StringGridModel& model, Prompts* prompts) {
  if (view.model() != &model) {
    QItemSelectionModel* old = view.selectionModel();
    view.setModel(&model);
    if (old && old != view.selectionModel()) old->deleteLater();
  }
  if (view.property(kBoundModelProperty).value<quintptr>() != reinterpret_cast<quintptr>(&model)) {
    view.setProperty(kBoundModelProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&model)));
    QTableView* v = &view;
    StringGridModel* m = &model;
    QObject::connect(view.selectionModel(), &QItemSelectionModel::selectionChanged, v,
                     [v, m] { WriteSelectionBack(*v, *m); });
    QObject::connect(view.selectionModel(), &QItemSelectionModel::currentChanged, v, [v, m] {
      if (!v->selectionModel()->hasSelection()) WriteSelectionBack(*v, *m);
    });
    QObject::connect(&model, &QAbstractItemModel::modelReset, v, [v, m] {
      if (v->model() == m) ApplyGridLayout(*v, *m);
    });
  }
  QTableView* shown = &view;
  InstallCopyKey(view, prompts, [shown] {
    auto* bound = qobject_cast<StringGridModel*>(shown->model());
    return bound ? vorn::GridSelectionTabText(bound->Grid()) : std::string();
  });
  ApplyGridLayout(view, model);
}

void InstallCopyKey(QTableView& view, Prompts* prompts, std::function<std::string()> selectionText) {
  if (auto* filter = dynamic_cast<CopyFilter*>(
          view.findChild<QObject*>(CopyFilter::kName, Qt::FindDirectChildrenOnly))) {
    if (prompts) filter->SetPrompts(prompts);
    return;
  }
  view.installEventFilter(new CopyFilter(&view, prompts, std::move(selectionText)));
}

}  // namespace vorn::ui

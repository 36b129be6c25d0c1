#include "ui/GridModel.h"

#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <functional>

#include "core/Files.h"
#include "ui/Keyboard.h"
#include "ui/Prompts.h"
#include "ui/SaveNames.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

QColor FromRgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Set on a view while ApplyGridLayout puts the grid's Selection onto it, so
// that the view's echo does not write a changed rectangle back.
constexpr const char* kApplyingProperty = "vornApplyingGridLayout";
constexpr const char* kBoundModelProperty = "vornBoundGridModel";
constexpr const char* kColumnLayoutProperty = "vornGridColumnLayout";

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
  const vorn::StringGrid& grid = model.Grid();
  // Fixed columns are not part of a text grid's selection, even when a whole
  // row is selected.
  if (left < grid.FixedCols() && grid.FixedCols() < grid.ColCount()) left = grid.FixedCols();
  right = std::max(left, right);
  model.SetSelection(vorn::GridRect{left, model.GridRow(top), right, model.GridRow(bottom)});
}

// The grid's fixed columns, kept in place while the rest of the grid scrolls
// sideways: a second view over the same model and selection, laid on the
// left of the bound view and only as wide as the fixed columns, so that it
// never paints (nor asks for) any other column.
class FixedColumnsView : public QTableView {
 public:
  static constexpr const char* kName = "vornFixedColumns";

  explicit FixedColumnsView(QTableView* main) : QTableView(main), main_(main) {
    setObjectName(kName);
    PrepareGridView(*this);
    // The keyboard, Ctrl+C and the editor stay with the bound view.
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(main->horizontalScrollMode());
    setVerticalScrollMode(main->verticalScrollMode());
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    main->viewport()->stackUnder(this);

    connect(main->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, main->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
      if (value != 0) horizontalScrollBar()->setValue(0);
    });
    connect(main->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
      if (column < fixed_) {
        setColumnWidth(column, size);
        Place();
      }
    });
    connect(main->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { setRowHeight(row, size); });
    main->installEventFilter(this);
    hide();
  }

  // After the bound view was laid out for its grid.
  void Follow(StringGridModel& model) {
    const vorn::StringGrid& grid = model.Grid();
    fixed_ = std::min(std::max(grid.FixedCols(), 0), grid.ColCount());
    // Nothing to keep in place when every column is fixed or none is.
    if (fixed_ == 0 || fixed_ >= grid.ColCount()) {
      hide();
      return;
    }
    if (model_ != &model || selectionModel() != main_->selectionModel()) {
      if (model_ != &model) setModel(&model);
      QItemSelectionModel* own = selectionModel();
      setSelectionModel(main_->selectionModel());
      if (own && own != main_->selectionModel()) own->deleteLater();
      model_ = &model;
    }
    // Cells take the bound view's font by inheritance; its titles may have a
    // font of their own (the desktop's header font), which is copied.
    setPalette(main_->palette());
    QFont titleFont = main_->horizontalHeader()->font();
    // Marked as set, or the copy would give way to the inherited cell font.
    titleFont.setResolveMask(QFont::AllPropertiesResolved);
    horizontalHeader()->setFont(titleFont);
    setSelectionBehavior(main_->selectionBehavior());
    setSelectionMode(main_->selectionMode());
    setShowGrid(main_->showGrid());
    setWordWrap(main_->wordWrap());
    // isHidden, not isVisible: the window may not be on screen yet.
    horizontalHeader()->setHidden(main_->horizontalHeader()->isHidden());
    verticalHeader()->setDefaultSectionSize(main_->verticalHeader()->defaultSectionSize());
    horizontalHeader()->setMinimumSectionSize(main_->horizontalHeader()->minimumSectionSize());
    for (int c = 0; c < fixed_; ++c) setColumnWidth(c, main_->columnWidth(c));
    Place();
    show();
    verticalScrollBar()->setValue(main_->verticalScrollBar()->value());
  }

  // It never scrolls by itself: the current cell (shared with the bound view)
  // usually lies in a column it does not show, and going there would slide
  // its own columns away. Its rows follow the bound view's scroll bar.
  void scrollTo(const QModelIndex&, ScrollHint) override {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == main_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
      Place();
    return QTableView::eventFilter(watched, event);
  }

 private:
  void Place() {
    if (fixed_ == 0) return;
    int width = 0;
    for (int c = 0; c < fixed_; ++c) width += main_->columnWidth(c);
    const QRect body = main_->viewport()->geometry();
    const int header = main_->horizontalHeader()->isHidden() ? 0 : main_->horizontalHeader()->height();
    // The same header height as the bound view, so that the rows line up.
    if (header > 0) horizontalHeader()->setFixedHeight(header);
    setGeometry(body.left(), body.top() - header, std::min(width, body.width()), body.height() + header);
  }

  QTableView* main_;
  StringGridModel* model_ = nullptr;
  int fixed_ = 0;
};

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

StringGridModel::StringGridModel(vorn::StringGrid grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(std::move(grid)) {}

void StringGridModel::SetGrid(vorn::StringGrid grid) {
  beginResetModel();
  grid_ = std::move(grid);
  // A grid filled anew starts with nothing highlighted: rows chosen in the
  // old contents mean nothing in the new ones.
  grid_.ClearSelection();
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
    case Qt::ForegroundRole:
      // The grid chooses the background, so the text colour goes with it:
      // the desktop's own text colour may be light in a dark theme.
      return ReadableTextOn(FromRgb(index.column() < grid_.FixedCols() ? grid_.FixedColor() : grid_.Color()));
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
    if (role == Qt::ForegroundRole) return ReadableTextOn(FromRgb(grid_.FixedColor()));
    return {};
  }
  if (role == Qt::DisplayRole) return GridRow(section);
  return {};
}

// --- binding -----------------------------------------------------------------

namespace {

// A column is never narrower than its title: the grids' widths were chosen
// for a smaller font than today's desktops use. Titles stand in the first
// columns only, so only those are measured. For the same reason the row
// labels (the fixed columns) are never cut, and a column the filler gave no
// width of its own takes the width of its texts, as far as kWidestFit.
// Texts are measured in the rows a user sees first; a big grid is not read
// through for it.
int LaidOutColumnWidth(const vorn::StringGrid& grid, int column, const QFontMetrics& titleMetrics,
                       const QFontMetrics& cellMetrics) {
  constexpr int kTitledColumns = 32;
  constexpr int kMeasuredColumns = 128;
  constexpr int kMeasuredRows = 256;
  constexpr int kMeasuredLabelRows = 10000;
  constexpr int kWidestFit = 480;
  constexpr int kCellPadding = 10;
  int width = grid.ColWidth(column);
  if (column < kTitledColumns && grid.FixedRows() >= 1 && width > 0) {
    const std::string title = grid.Cell(column, 0);
    if (!title.empty()) width = std::max(width, titleMetrics.horizontalAdvance(ToQString(title)) + 14);
  }
  const bool label = column < grid.FixedCols();
  const bool unsized = grid.ColWidth(column) == vorn::StringGrid::DefaultColWidth;
  if (width > 0 && (label || (unsized && column < kMeasuredColumns))) {
    const int last =
        std::min(grid.RowCount(), grid.FixedRows() + (label ? kMeasuredLabelRows : kMeasuredRows));
    const int widest = label ? INT_MAX : std::max(width, kWidestFit);
    // A text cannot be wider than its length in the font's widest character:
    // most rows are passed over without being measured.
    const int perCharacter = std::max(1, cellMetrics.maxWidth());
    for (int r = grid.FixedRows(); r < last && width < widest; ++r) {
      const std::string text = grid.Cell(column, r);
      if (text.empty() || static_cast<int64_t>(text.size()) * perCharacter + kCellPadding <= width) continue;
      width =
          std::min(widest, std::max(width, cellMetrics.horizontalAdvance(ToQString(text)) + kCellPadding));
    }
  }
  return std::max(0, width);
}

// The columns a grid was laid out with: the same columns filled again keep
// the user's place in them; other columns are another result, which starts at
// its first column.
QString ColumnLayoutSignature(const vorn::StringGrid& grid) {
  QString signature = QString::number(grid.ColCount()) + QLatin1Char('/') + QString::number(grid.FixedCols());
  for (int c = 0; c < grid.ColCount(); ++c) signature += QLatin1Char(',') + QString::number(grid.ColWidth(c));
  return signature;
}

}  // namespace

int GridViewWidth(const QTableView& view, const vorn::StringGrid& grid) {
  const QFontMetrics titleMetrics(view.horizontalHeader()->font());
  const QFontMetrics cellMetrics(view.font());
  int width = 2 * view.frameWidth() + view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
  for (int c = 0; c < grid.ColCount(); ++c) width += LaidOutColumnWidth(grid, c, titleMetrics, cellMetrics);
  return width;
}

void ApplyGridLayout(QTableView& view, StringGridModel& model) {
  PrepareGridView(view);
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
  const QFontMetrics titleMetrics(columns->font());
  const QFontMetrics cellMetrics(view.font());
  for (int c = 0; c < count; ++c) {
    const int width = LaidOutColumnWidth(grid, c, titleMetrics, cellMetrics);
    if (width != vorn::StringGrid::DefaultColWidth || columns->sectionSize(c) != width) {
      columns->resizeSection(c, std::max(0, width));
    }
  }

  // A sideways scroll over an earlier result means nothing in another one.
  const QString signature = ColumnLayoutSignature(grid);
  if (view.property(kColumnLayoutProperty).toString() != signature) {
    view.setProperty(kColumnLayoutProperty, signature);
    view.horizontalScrollBar()->setValue(0);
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

  auto* fixedColumns = dynamic_cast<FixedColumnsView*>(
      view.findChild<QTableView*>(FixedColumnsView::kName, Qt::FindDirectChildrenOnly));
  if (!fixedColumns && grid.FixedCols() > 0) fixedColumns = new FixedColumnsView(&view);
  if (fixedColumns) fixedColumns->Follow(model);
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
  auto selection = [shown] {
    auto* bound = qobject_cast<StringGridModel*>(shown->model());
    return bound ? vorn::GridSelectionTabText(bound->Grid()) : std::string();
  };
  InstallCopyKey(view, prompts, selection);
  InstallGridMenu(view, prompts, selection, [shown] {
    auto* bound = qobject_cast<StringGridModel*>(shown->model());
    return bound ? bound->Grid() : vorn::StringGrid(0, 0, 0, 0);
  });
  ApplyGridLayout(view, model);
}

namespace {

// The grid menu's own state: the prompts it asks through.
class GridMenu : public QObject {
 public:
  static constexpr const char* kName = "vornGridMenu";
  GridMenu(QTableView* view, Prompts* prompts, std::function<std::string()> selectionText,
           std::function<vorn::StringGrid()> whole, std::function<std::string()> allText)
      : QObject(view),
        view_(view),
        prompts_(prompts),
        selectionText_(std::move(selectionText)),
        whole_(std::move(whole)),
        allText_(std::move(allText)) {
    setObjectName(kName);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { Show(at); });
  }
  void SetPrompts(Prompts* prompts) { prompts_ = prompts; }

 private:
  void Show(const QPoint& at) {
    QMenu menu(view_);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* copyAll = menu.addAction(QStringLiteral("Copy all"));
    menu.addSeparator();
    QAction* csv = menu.addAction(QStringLiteral("Save as CSV..."));
    menu.addAction(QStringLiteral("Save as TSV..."));  // any other choice
    QAction* chosen = menu.exec(view_->viewport()->mapToGlobal(at));
    if (!chosen) return;
    QtPrompts plainBoxes;
    Prompts& prompts = prompts_ ? *prompts_ : plainBoxes;
    RunHandler(prompts, view_->window(), [&] {
      if (chosen == copy || chosen == copyAll) {
        // Built whole before the clipboard is touched: a refused copy leaves it as it was.
        const QString text = ToQString(chosen == copy ? selectionText_()
                                       : allText_     ? allText_()
                                                      : vorn::GridAllTabText(whole_()));
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
        return;
      }
      Save(prompts, chosen == csv);
    });
  }

  void Save(Prompts& prompts, bool csv) {
    const QString extension = csv ? QStringLiteral(".csv") : QStringLiteral(".tsv");
    const QString answer =
        prompts.SaveFileName(view_->window(), SuggestedSaveName(*view_, QStringLiteral("table"), extension));
    if (answer.isEmpty()) return;
    const QString path = WithExtension(answer, extension);
    const vorn::StringGrid grid = whole_();
    vorn::WriteFileAtomically(PathFromQString(path), csv ? vorn::GridCsvText(grid) : vorn::GridTsvText(grid));
  }

  QTableView* view_;
  Prompts* prompts_;
  std::function<std::string()> selectionText_;
  std::function<vorn::StringGrid()> whole_;
  std::function<std::string()> allText_;
};

}  // namespace

void InstallGridMenu(QTableView& view, Prompts* prompts, std::function<std::string()> selectionText,
                     std::function<vorn::StringGrid()> whole, std::function<std::string()> allText) {
  if (auto* menu =
          dynamic_cast<GridMenu*>(view.findChild<QObject*>(GridMenu::kName, Qt::FindDirectChildrenOnly))) {
    if (prompts) menu->SetPrompts(prompts);
    return;
  }
  new GridMenu(&view, prompts, std::move(selectionText), std::move(whole), std::move(allText));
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

/*
 * Moves the current cell of a table view from a row of small buttons and gives such views one row
 * height for all rows. Each move button works out a row number when clicked and hands it to
 * MoveTo, which limits it to the model's rows, so the click handlers need no range checks of their
 * own. The grid is held by reference and must outlive the navigator's use of it.
 */
#include "ui/DataNavigator.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "ui/ButtonPictures.h"

namespace vorn::ui {

// Fixed mode keeps the header from sizing rows by their contents. With a font height of 16 the
// rows are 22 pixels high and the minimum is 18.
void UseFixedRowHeights(QTableView& grid) {
  QHeaderView* rows = grid.verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(grid.fontMetrics().height() + 6);
  rows->setMinimumSectionSize(grid.fontMetrics().height() + 2);
}

DataNavigator::DataNavigator(QTableView& grid, bool withCancel, QWidget* parent)
    : QWidget(parent), grid_(grid) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  auto make = [&](const char* name, ButtonPicture picture, const QString& hint) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(ButtonIcon(picture));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint);
    // The grid keeps the focus, so moving never counts as leaving it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(false);
    row->addWidget(button);
    return button;
  };
  // The buttons take no focus; their keys are the grid's own, which the
  // hints name.
  First = make("First", ButtonPicture::First, QStringLiteral("First record (Ctrl+Home in the grid)"));
  Prior = make("Prior", ButtonPicture::Prior, QStringLiteral("Prior record (Up in the grid)"));
  Next = make("Next", ButtonPicture::Next, QStringLiteral("Next record (Down in the grid)"));
  Last = make("Last", ButtonPicture::Last, QStringLiteral("Last record (Ctrl+End in the grid)"));
  Cancel =
      withCancel ? make("Cancel", ButtonPicture::CancelEdit, QStringLiteral("Cancel edit (Esc)")) : nullptr;
  // The accessible name is the hint up to its key note: "First record (Ctrl+Home in the grid)"
  // becomes "First record". Cancel may be null here.
  for (QToolButton* button : {First, Prior, Next, Last, Cancel})
    if (button) button->setAccessibleName(button->toolTip().section(QStringLiteral(" ("), 0, 0));

  // The row is read at the moment of the click; -1 stands for no current cell. Prior then goes to
  // row 0, and so does Next, since -1 + 1 is 0.
  auto current = [this] { return grid_.currentIndex().isValid() ? grid_.currentIndex().row() : -1; };
  connect(First, &QToolButton::clicked, this, [this] { MoveTo(0); });
  connect(Prior, &QToolButton::clicked, this, [this, current] { MoveTo(std::max(current() - 1, 0)); });
  connect(Next, &QToolButton::clicked, this, [this, current] { MoveTo(current() + 1); });
  connect(Last, &QToolButton::clicked, this, [this] {
    if (grid_.model()) MoveTo(grid_.model()->rowCount() - 1);
  });
  if (Cancel) connect(Cancel, &QToolButton::clicked, this, [this] { CancelEdit(); });
}

QToolButton* DataNavigator::AddDeleteButton() {
  // A second call returns the same button, so the layout never gets two.
  if (Delete) return Delete;
  Delete = new QToolButton(this);
  Delete->setObjectName(QStringLiteral("Delete"));
  Delete->setIcon(ButtonIcon(ButtonPicture::DeleteRecord));
  Delete->setIconSize(QSize(16, 16));
  Delete->setToolTip(QStringLiteral("Delete record (Ctrl+Del in the grid)"));
  Delete->setAccessibleName(QStringLiteral("Delete record"));
  Delete->setFocusPolicy(Qt::NoFocus);
  layout()->addWidget(Delete);
  return Delete;
}

void DataNavigator::MoveTo(int row) {
  QAbstractItemModel* model = grid_.model();
  if (!model || model->rowCount() == 0 || model->columnCount() == 0) return;
  // Next on the last of 10 rows asks for row 10 and stays on 9. The empty model was turned away
  // above, as the clamp needs an upper bound of at least 0.
  row = std::clamp(row, 0, model->rowCount() - 1);
  const int column = grid_.currentIndex().isValid() ? grid_.currentIndex().column() : 0;
  const QModelIndex target = model->index(row, column);
  // NoUpdate changes the current cell alone; the selected rows stay selected.
  grid_.selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
  grid_.scrollTo(target);
}

void DataNavigator::CancelEdit() {
  // An open cell editor has the focus; Esc makes its delegate drop the edit.
  QWidget* editor = QApplication::focusWidget();
  // Without this check the Esc would go to whatever widget has the focus, perhaps one outside the
  // grid.
  if (!editor || !grid_.viewport()->isAncestorOf(editor)) return;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(editor, &escape);
}

}  // namespace vorn::ui

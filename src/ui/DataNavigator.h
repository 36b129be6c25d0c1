// The row navigator of the data grids, and their fixed row height.
#pragma once

#include <QWidget>

class QTableView;
class QToolButton;

namespace vorn::ui {

// Rows of one fixed height, so that a data grid of a million rows never
// measures them.
void UseFixedRowHeights(QTableView& grid);

// A row of first / prior / next / last (and optionally cancel) buttons that
// move the current row of a data grid, as a dataset navigator does. Moving
// keeps the grid's row selection: the selection is the group under study.
class DataNavigator : public QWidget {
  Q_OBJECT
 public:
  DataNavigator(QTableView& grid, bool withCancel, QWidget* parent);

  QToolButton* First;
  QToolButton* Prior;
  QToolButton* Next;
  QToolButton* Last;
  QToolButton* Cancel;            // null without cancel
  QToolButton* Delete = nullptr;  // null until AddDeleteButton

  // Adds the delete button; its click runs the grid window's deletion.
  QToolButton* AddDeleteButton();

 private:
  void MoveTo(int row);
  void CancelEdit();

  QTableView& grid_;
};

}  // namespace vorn::ui

// Choosing the samples from the working table: a numeric field, and either a
// second numeric field or the current group against the other rows.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace vorn {
class WorkTable;
}

namespace vorn::ui {

class TF_escolher : public QDialog {
  Q_OBJECT
 public:
  explicit TF_escolher(QWidget* parent = nullptr);

  // Lists the table's numeric fields; false when it has none.
  bool Fill(const vorn::WorkTable& table, bool hasGroup);
  // The chosen columns: the first field, and the second field or -1 for the
  // group against the other rows.
  int FirstField() const;
  int SecondField() const;

  QComboBox* CBVar1;
  QComboBox* CBVar2;
  QPushButton* B_ok;
  QPushButton* B_cancel;
};

}  // namespace vorn::ui

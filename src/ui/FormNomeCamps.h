// The field chooser: a list of field names and an OK button. Its users fill
// the list, set single or multiple selection, show it modally and read the
// selection afterwards, however it was closed.
//
// Logic: no logic: its users fill the list and read the choice.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class QShowEvent;

namespace vorn::ui {

class TFormNomeCamps : public QDialog {
  Q_OBJECT
 public:
  explicit TFormNomeCamps(QWidget* parent = nullptr);

  QLabel* Label1;
  QListWidget* ListBox1;
  QPushButton* BitBtn1;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace vorn::ui

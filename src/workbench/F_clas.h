// The class dialog: the number of classes and, for manual classes, their
// bounds; automatic bounds are shown, not edited.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QDialog>
#include <array>

#include "workbench/Workbench.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vorn::ui {

class Prompts;

class TF_clas : public QDialog {
  Q_OBJECT
 public:
  TF_clas(Prompts& prompts, const vorn::WorkbenchState& state, QWidget* parent = nullptr);

  QRadioButton* R_Manual;
  QRadioButton* R_Automatico;
  QLineEdit* EditMax;  // hidden: the scale's ends the automatic bounds are computed from
  QLineEdit* EditMin;
  QLineEdit* N_classes;
  std::array<QLineEdit*, 16> Classe{};
  std::array<QLabel*, 16> ClassLabel{};  // 1..15: "1ª Classe" ...
  QLabel* Label5b;
  QLabel* Label10b;
  QPushButton* B_ok;
  QPushButton* B_cancel;

  // The checked classes, valid after the dialog closed with OK.
  const vorn::ClassCheck& Result() const { return result_; }
  bool ManualChosen() const;

  void B_okClick();
  // Shows the first n + 1 bound fields as the chosen kind of classes has them.
  void ShowClasses(int n);

 private:
  void RefreshRepeats();

  Prompts& prompts_;
  std::array<double, 16> bounds_;
  int shown_ = 5;
  vorn::ClassCheck result_;
};

}  // namespace vorn::ui

// The scale dialog: the two ends of the value scale, checked on OK.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QDialog>

#include "workbench/Workbench.h"

class QLineEdit;
class QPushButton;

namespace vorn::ui {

class Prompts;

class TF_escala : public QDialog {
  Q_OBJECT
 public:
  TF_escala(Prompts& prompts, double scaleMin, double scaleMax, QWidget* parent = nullptr);

  QLineEdit* minimo;
  QLineEdit* maximo;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  // The accepted scale (two decimals), valid after the dialog closed with OK.
  const vorn::ScaleCheck& Result() const { return result_; }

  void BitBtn1Click();

 private:
  Prompts& prompts_;
  vorn::ScaleCheck result_;
};

}  // namespace vorn::ui

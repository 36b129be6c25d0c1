// The discretization dialog: the variables a description may use (its OK
// replaces NodeFieldIdx by the columns chosen) and how numeric variables
// would be cut into categories. Shown modally from the graph window.
//
// Its handlers call query/Discretize.h.
#pragma once

#include <QDialog>

class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vorn {
struct AnalysisState;
struct DiscretState;
}  // namespace vorn

namespace vorn::ui {

class Prompts;

class TFormDiscret : public QDialog {
  Q_OBJECT
 public:
  TFormDiscret(vorn::AnalysisState& state, vorn::DiscretState& choice, Prompts& prompts,
               QWidget* parent = nullptr);

  // Lists the node fields, the ones NodeFieldIdx holds selected.
  void FillVariables();

  QPushButton* BitBtnSelVars;
  QListWidget* LBxVars;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioFixed;
  QRadioButton* RadioOptimized;
  QRadioButton* RadioNone;
  QPushButton* BitBtn2;  // OK
  QPushButton* BitBtn3;  // help

 public Q_SLOTS:
  void LBxVarsClick();
  void BitBtn2Click();
  void BitBtn3Click();

 private:
  vorn::AnalysisState& state_;
  vorn::DiscretState& choice_;
  Prompts& prompts_;
};

}  // namespace vorn::ui

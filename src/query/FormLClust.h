// The cluster dialog: the group about to be described, as a column of row
// numbers, shown modally by the graph window's interpretation button. Its
// grid is virtual: a group of a million rows stores no text.
//
// Its handlers call query/Query.h.
#pragma once

#include <QDialog>
#include <memory>

#include "core/StringGrid.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class Prompts;
class StringGridModel;

class TFormLerCluster : public QDialog {
  Q_OBJECT
 public:
  TFormLerCluster(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);
  ~TFormLerCluster() override;

  // The caller's part before showing: rows and columns of the grid, whose
  // cells stay as they are.
  void SetGridSize(int rows, int columns);
  // The group that INTERPRET will describe, in the grid and in words (its
  // size, or what it was built on when it is of an older table).
  void ShowGroup();

  QFrame* Panel1;
  QLabel* PanelTitle;
  QTableView* StringGrid1;
  QPushButton* BitBtn5;  // "Read SELECTED  Objects"
  QPushButton* BitBtn4;  // "Erase Grid"
  QPushButton* BitBtn2;  // "& INTERPRET Current Set"
  QPushButton* BitBtn3;  // help
  QLabel* Label1;
  QLabel* LabelGroup;  // the group's size, beside the help button
  QLineEdit* EditNomCluster;

  const vorn::StringGrid& ClusterGrid() const;

 public Q_SLOTS:
  void BitBtn5Click();
  void BitBtn4Click();
  void BitBtn2Click();

 private:
  vorn::AnalysisState& state_;
  Prompts& prompts_;
  std::unique_ptr<StringGridModel> model_;
};

}  // namespace vorn::ui

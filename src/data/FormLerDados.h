// The data browser: the working table in a read-only grid, the controls for
// putting it into another order, and the frequency table and chart of a field.
// Shown without waiting, by Read Data and by the main window.
#pragma once

#include <QWidget>
#include <memory>

#include "core/StringGrid.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStatusBar;
class QTableView;
class QTabWidget;

namespace vorn {
struct AnalysisState;
class WorkTable;
}  // namespace vorn

namespace vorn::ui {

class DataNavigator;
class Prompts;
class StringGridModel;
class WorkTableModel;

class TFormLerDados : public QWidget {
  Q_OBJECT
 public:
  TFormLerDados(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);
  ~TFormLerDados() override;

  // Shows this table in the data grid (null: no table, no rows).
  void BindTable(std::shared_ptr<vorn::WorkTable> table);
  // The width of the left panel, the one with the tabs.
  void SetPanel2Width(int width);
  // Brings the "Data" tab to the front.
  void ShowDataTab();

  QLabel* Label1;
  QPushButton* BitBtn1;
  QPushButton* BtSelDados;
  QPushButton* BitBtOrdenar;
  QLineEdit* EditNomCamps;
  QSplitter* Splitter1;
  QFrame* Panel2;
  QTabWidget* PgCtrlDados;
  QWidget* TbshtDados;
  DataNavigator* DBNavigator1;
  QTableView* DBGrid1;
  QWidget* TbShtTabFreqs;
  QTableView* GradeFreqs;
  QFrame* Panel3;
  QScrollArea* ScrollBox1;
  QStatusBar* StatusBar1;
  WorkTableModel* DataGridModel;
  // What GradeFreqs shows; replaced whole by the step that fills it.
  const vorn::StringGrid& FreqGrid() const;

 private:
  std::unique_ptr<StringGridModel> freqGridModel_;
  vorn::AnalysisState& state_;
  Prompts& prompts_;
};

}  // namespace vorn::ui

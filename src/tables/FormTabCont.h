// The contingency-table window: the row and column variables are chosen
// among the node fields, "See Table" builds the table, four buttons show it
// as counts, shares, logarithms or residuals, "CHI2 Test" tests independence
// and explains every cell, the parallel-sets tab draws the table, and "Save
// Table" writes it as a dBase file. The main window shows it modally; it is
// created once and keeps its lists, grids and table between openings.
//
// Its handlers call tables/ContingencyTable.h and tables/ParallelSets.h.
#pragma once

#include <QDialog>
#include <memory>

#include "core/StringGrid.h"
#include "tables/ParallelSets.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolBar;

namespace vorn {
struct AnalysisState;
struct ContingencyState;
enum class TableView;
}  // namespace vorn

namespace vorn::ui {

struct PictureSource;

class Prompts;
class StringGridModel;

class TFormTabCont : public QDialog {
  Q_OBJECT
 public:
  TFormTabCont(vorn::AnalysisState& state, vorn::ContingencyState& tables, Prompts& prompts,
               QWidget* parent = nullptr);
  ~TFormTabCont() override;

  QTabWidget* PageControl1;
  QWidget* TabSheet1;  // "DefineVars"
  QFrame* Panel1;
  QLabel* Label3;
  QLabel* Label4;
  QListWidget* LbX;
  QListWidget* LbY;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* BitBtReiniciar;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QPushButton* BitBtn1;
  QWidget* TabSheet2;  // "Table"
  QToolBar* ToolBar1;
  QPushButton* BitBtnFrqAbs;
  QPushButton* BitBtnFrqRelat;
  QPushButton* BitBtnLog;
  QPushButton* BitBtnResid;
  QPushButton* BitBtnTestChi2;
  QPushButton* GuardaTC;
  QTableView* StgrdTabCont;
  QWidget* TabSheet3;  // "Chi2"
  QToolBar* ToolBar2;
  QTableView* StrGrdChi2;
  QWidget* TbShtGrafCParall;  // "|| Coord.Graph"
  QFrame* Panel2;
  QPushButton* SavePicture;
  QScrollArea* ScrollBox1;
  QLabel* Image1;
  QStatusBar* StatusBar1;
  QWidget* TbShtSignifCel;  // "Meaning of Cells"
  QFrame* Panel3;
  QLabel* CellSummary;
  QTableView* StringGrid1;

  const vorn::StringGrid& TableGrid() const;
  const vorn::StringGrid& Chi2Grid() const;
  const vorn::StringGrid& CellsGrid() const;
  const vorn::ParallelSetsDrawing& Drawing() const { return drawing_; }
  // The view the table grid shows: as See Table left it, or the last view
  // button pressed since.
  vorn::TableView ShownView() const { return shownView_; }

 public Q_SLOTS:
  void FormCreate();
  void PageControl1Enter();
  void BitBtReiniciarClick();
  void LbXClick();
  void LbYClick();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtnFrqAbsClick();
  void BitBtnFrqRelatClick();
  void BitBtnLogClick();
  void BitBtnResidClick();
  void BitBtnTestChi2Click();
  void GuardaTCClick();
  void SavePictureClick();
  // The working table's rows changed (read, sort, deletion): the tabs of a
  // table or a test of rows that are gone say so.
  void MarkOldResults();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The parallel-sets picture for its menu and its save: painted, or its own SVG.
  PictureSource SetsPicture();
  void BuildDefineTab();
  void BuildTableTab();
  void BuildChi2Tab();
  void BuildGraphTab();
  void BuildCellsTab();
  void FillLists(int first, int last);
  void Recompute(QListWidget& from, QListWidget& other, QLineEdit& edit, vorn::VectI& vars);
  void ShowTable(vorn::StringGrid grid);
  void ShowView(vorn::TableView view);
  void DrawPicture();
  // Paints a picture that waits for its page, through a step with progress
  // and Cancel when it is large.
  void PaintPendingPicture();

  vorn::AnalysisState& state_;
  vorn::ContingencyState& tables_;
  vorn::TableView shownView_{};  // Build
  Prompts& prompts_;
  std::unique_ptr<StringGridModel> tableModel_;
  std::unique_ptr<StringGridModel> chi2Model_;
  std::unique_ptr<StringGridModel> cellsModel_;
  vorn::ParallelSetsDrawing drawing_;
  bool hasPicture_ = false;      // a table was drawn (painted or waiting for its page)
  bool picturePending_ = false;  // drawn, but not yet painted
  bool opened_ = false;
  vorn::VectS listedFields_;  // the node fields the lists were filled from
  QString lastSaveName_;      // the save dialog remembers it during the run
  QString lastPictureName_;
};

}  // namespace vorn::ui

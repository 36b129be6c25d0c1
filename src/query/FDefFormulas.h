// The query window: a conjunctive query built term by term (one variable and
// some of its values per term) and its support. Modeless beside the graph
// window; OK hands the support over as the group under study.
//
// Its handlers call query/Query.h.
#pragma once

#include <QDialog>
#include <memory>

#include "core/StringGrid.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTableView;

namespace vorn {
struct AnalysisState;
struct QueryState;
}  // namespace vorn

namespace vorn::ui {

class Prompts;
class StringGridModel;

class TFDefQuery : public QDialog {
  Q_OBJECT
 public:
  TFDefQuery(vorn::AnalysisState& state, vorn::QueryState& query, Prompts& prompts,
             QWidget* parent = nullptr);
  ~TFDefQuery() override;

  QLabel* Label1;
  QListWidget* ListBox1;
  QLabel* Label2;
  QListWidget* ListBox2;
  QPushButton* BitBtnActualiza;
  QLabel* Label3;
  QTableView* StrGrdResult;
  QLabel* LabelResultSize;  // rows in the expression's support, below the grid
  QPushButton* BitBtn1;
  QPushButton* BitBtn3;
  QPushButton* BitBtTerminar;
  QPushButton* BitBtnExplicar;
  QMenu* PMEstBas;
  QAction* EstBas;  // "Basic Statistics", Ctrl+E

  // The small table "Basic Statistics" shows, in a window of its own.
  QDialog* EstBasWindow;
  QTableView* StrGrdEstBas;

  const vorn::StringGrid& ResultGrid() const;
  const vorn::StringGrid& BasicStatisticsGrid() const;

 public Q_SLOTS:
  void FormActivate();
  void ListBox1Click();
  void BitBtnActualizaClick();
  void BitBtn1Click();
  void BitBtn3Click();
  void BitBtTerminarClick();
  void BitBtnExplicarClick();
  void EstBasClick();
  // The table's rows changed (read, sort, deletion): the expression follows
  // a sort or deletion when it can, and the size below the grid says whether
  // the result is still of the table on screen.
  void TableChanged();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ListVariables();
  void ShowResultSize();

  vorn::AnalysisState& state_;
  vorn::QueryState& query_;
  Prompts& prompts_;
  std::unique_ptr<StringGridModel> resultModel_;
  std::unique_ptr<StringGridModel> statsModel_;
  bool placed_ = false;
};

}  // namespace vorn::ui

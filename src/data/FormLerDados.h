// The data browser: the working table in a read-only grid, the controls for
// putting it into another order, and the frequency table and chart of a field.
// Shown without waiting, by Read Data and by the main window.
//
// Its handlers call data/TableSort.h and data/FieldFreqs.h.
#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/StringGrid.h"
#include "data/FieldFreqs.h"
#include "data/WorkTable.h"

class QChart;
class QChartView;
class QFrame;
class QHorizontalBarSeries;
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
struct BrowserState;
class WorkTable;
}  // namespace vorn

namespace vorn::ui {

class DataNavigator;
class Prompts;
class StringGridModel;
class TFormNomeCamps;
class WorkTableModel;

// The most bars the chart draws: past a few thousand a bar chart can neither
// be read nor drawn at the speed of a click.
constexpr int kMaxChartBars = 2000;

// Fills the bar chart of `view`: the title lines, then one red bar per value
// (counts[i + 1] labelled distinct[i]), in the order given, at most
// kMaxChartBars of them.
void FreqChartInOrder(QChartView& view, const QStringList& title, QHorizontalBarSeries& series,
                      const vorn::VectI& counts, const std::vector<std::string>& distinct);

class TFormLerDados : public QWidget {
  Q_OBJECT
 public:
  TFormLerDados(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);
  ~TFormLerDados() override;

  // Shows this table in the data grid (null: no table, no rows). After a
  // read, the key box and the frequency tab are cleared when the fields they
  // name are gone (a field of the same name and type may stay).
  void BindTable(std::shared_ptr<vorn::WorkTable> table);
  // The width of the left panel, the one with the tabs.
  void SetPanel2Width(int width);
  // Brings the "Data" tab to the front.
  void ShowDataTab();
  // The field chooser the key and the statistics ask in, and the state that
  // keeps the orders this run has defined.
  void SetFieldChooser(TFormNomeCamps* chooser) { chooser_ = chooser; }
  void SetBrowserState(vorn::BrowserState& browser) { browser_ = &browser; }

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
  QChartView* GarfBarras;
  QHorizontalBarSeries* Series1;
  QPushButton* BtSaveChart;
  QStatusBar* StatusBar1;
  WorkTableModel* DataGridModel;
  // What GradeFreqs shows; replaced whole by the step that fills it.
  const vorn::StringGrid& FreqGrid() const;

 public Q_SLOTS:
  void BitBtOrdenarClick();
  void EditNomCampsDblClick();
  void BitBtn1Click();
  void BtSelDadosClick();
  // Ctrl+Del in the data grid and the navigator's delete button.
  void DeleteRecords();
  // Saves the bar chart as a PNG or SVG picture.
  void SaveChart();
  // The working table changed elsewhere (rows deleted in the graph window):
  // the data grid shows it as it is now.
  void TableChanged();
  // The frequency tab and the chart say so when they count rows that are
  // gone (a read or a deletion since), and what to press.
  void MarkOldResults();

 Q_SIGNALS:
  void RowsDeleted();
  void OrderChanged();

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  bool HaveTable();
  // Lists the table's fields in the chooser (one or several to pick) and
  // shows it; the caller reads its selection.
  void AskFields(bool multiple);
  void DrawChart(bool old);
  void ClearFrequencies();
  std::unique_ptr<vorn::BrowserState> ownBrowser_;
  vorn::BrowserState* browser_;
  TFormNomeCamps* chooser_ = nullptr;
  std::unique_ptr<StringGridModel> freqGridModel_;
  // The last summary: its field, its counts (the chart is drawn again when
  // it becomes old) and the table version it counted (0: none shown).
  vorn::FieldDef freqField_;
  vorn::ValueFreqs freqs_;
  uint64_t freqBuiltOn_ = 0;
  bool chartMarked_ = false;
  vorn::AnalysisState& state_;
  Prompts& prompts_;
};

}  // namespace vorn::ui

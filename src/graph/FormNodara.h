// The graph study window: a toolbar that runs the steps of the study (create
// nodes, set the intersection limit, create edges, ...), tabs with the data,
// node and edge grids on the left, and a bar chart and the radial drawing on
// the right. The main window shows it modally, as a window modal to the main
// window alone.
//
// Every grid is a view over a model, so a table of a million rows or a list of
// hundreds of thousands of edges costs the memory of the data, not of texts.
//
// Its handlers call graph/Nodes.h, graph/Edges.h, graph/NodeGrid.h, graph/GraphStats.h, graph/Neighbourhood.h
// and graph/Dot.h.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/StringGrid.h"
#include "graph/Neighbourhood.h"
#include "ui/BarChart.h"

class QChartView;
class QFrame;
class QHorizontalBarSeries;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QTabWidget;

namespace vorn {
struct AnalysisState;
struct GraphDrawingState;
struct NodeFieldChoice;
}  // namespace vorn

namespace vorn::ui {

struct PictureSource;

class DataNavigator;
class Prompts;
class StringGridModel;
class TExampleForm;
class TFGraphViz;
class TFormNomeCamps;
class WorkTableModel;

// What the interpretation buttons do. They open windows of the query
// subsystem, which this window does not know: the window set hands these in.
// A step left empty makes its button do nothing.
struct InterpretationSteps {
  std::function<void()> OpenQuery;        // Queries: the query window
  std::function<void()> DescribeGroup;    // choose a group of rows, then describe it
  std::function<void()> OpenOutput;       // Output: the output window
  std::function<void()> ChooseVariables;  // Variables for interpretation
};

class TFormNodara : public QDialog {
  Q_OBJECT
 public:
  TFormNodara(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);
  ~TFormNodara() override;

  // The field chooser that Create Nodes shows.
  void SetFieldChooser(TFormNomeCamps* chooser) { chooser_ = chooser; }
  // What the query and interpretation buttons open.
  void SetInterpretationSteps(InterpretationSteps steps) { interpretation_ = std::move(steps); }
  // The drawing state, its parameters dialog and the rendering window that
  // the save button uses.
  void SetDrawingWindows(vorn::GraphDrawingState& drawing, TFGraphViz* parameters, TExampleForm* rendering) {
    drawing_ = &drawing;
    graphViz_ = parameters;
    rendering_ = rendering;
  }

  // Read Data's part in this window: the new table's n and p ...
  void ShowTableSize(int32_t numObs, int32_t numVars);
  // ... and, in every case, the "Data" tab in front with the data grid on the
  // current working table, and Create Nodes enabled.
  void ConnectDataGrid();
  // Create Nodes on these columns (0-based) without asking, as a saved study
  // replays it: the same steps and grids as the button after the chooser.
  void CreateNodesOnColumns(std::vector<int> columns);

  // --- toolbar ---
  QFrame* Panel4;
  QPushButton* BitBtnGeraGrafo;
  QLabel* Label5;
  QLineEdit* Edit5;
  QPushButton* BitBtnGeraArcos;
  QPushButton* BTNGuardaGraf;
  QPushButton* BtBtDistGraus;
  QPushButton* BitBtConect;
  QPushButton* BitBtCaminhos;
  QPushButton* BtBtGeraInterp;
  QPushButton* BitBtDegree;
  QPushButton* BitBtRel2Atom;
  QPushButton* BitBtn4;
  QPushButton* BitBtSaida;       // hint "Output": the output window
  QPushButton* BitBtVarsInterp;  // hint "Variables for interpretation"

  QSplitter* Splitter1;

  // --- left: the tabs ---
  QFrame* Panel5;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;  // "Data"
  QFrame* Panel1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLabel* Label2;
  QLineEdit* Edit2;
  DataNavigator* DBNavigator1;
  QTableView* DBGrid1;
  QWidget* TabSheet2;  // "Nodes"
  QFrame* Panel2;
  QLabel* Label4;
  QLineEdit* Edit4;
  QPushButton* BitBtn1;
  QPushButton* BitBtn3;
  QPushButton* BitBtn2;
  QTableView* StringGrid1;
  QWidget* TabSheet3;  // "Edges"
  QFrame* Panel3;
  QLabel* Label3;
  QLineEdit* Edit3;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QTableView* StrGrdArcos;
  QWidget* TbShtFreqs;  // "Frequency Table"
  QTableView* StrGrdTabFreqs;
  QWidget* TbShVizinhos;  // "IG-NeighBourHood"
  QTableView* StrGrdVizinhos;

  // --- right: chart and radial drawing ---
  QFrame* Panel6;
  QTabWidget* PageControl2;
  QWidget* TbShtGrafBarras;  // "Bar Chart"
  QChartView* Chart1;
  QHorizontalBarSeries* Series1;
  QWidget* TbShtInselb2;  // "RADIAL Graph"
  QScrollArea* ScrollBox1;
  QLabel* Image1;

  WorkTableModel* DataGridModel;

  // What the grids show; each is replaced whole by the step that fills it.
  const vorn::StringGrid& NodeGrid() const;
  const vorn::StringGrid& EdgeGrid() const;
  const vorn::StringGrid& FreqGrid() const;
  const vorn::StringGrid& NeighbourGrid() const;

 public Q_SLOTS:
  void FormActivate();
  void BitBtnGeraGrafoClick();
  void BitBtnGeraArcosClick();
  void BitBtn1Click();
  void BitBtn3Click();
  void BitBtn2Click();
  void DBGrid1Exit();
  void BitBtCaminhosClick();
  void BtBtGeraInterpClick();
  void BitBtSaidaClick();
  void BitBtVarsInterpClick();
  void BTNGuardaGrafClick();
  void BtBtDistGrausClick();
  void BitBtConectClick();
  void BitBtDegreeClick();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  // Saves the radial drawing as PNG or SVG (the picture's context menu).
  void SaveRadialPicture();
  // Ctrl+Del in the data grid: deletes the selected records after asking.
  void DeleteRecords();
  // The working table lost rows (here or in the data browser): n and the data
  // grid follow; nodes and edges already built are marked as built on the
  // table before the deletion until Create Nodes runs again.
  void TableRowsDeleted();
  // The working table was put into another order in the data browser.
  void TableReordered();
  // Read Data, or any change of the rows: the tabs of older results say so.
  void MarkOldResults();

 Q_SIGNALS:
  void RowsDeleted();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The radial drawing for its menu and its save: painted, or its own SVG.
  PictureSource RadialPicture();
  // Throws when the radial drawing is of an older version of the table.
  void RequireCurrentRadial() const;
  void BuildToolbar();
  void BuildDataTab();
  void BuildNodesTab();
  void BuildEdgesTab();
  void BuildRightPanel();
  void ShowNodes(int order);
  void CreateNodesFor(const vorn::NodeFieldChoice& choice);
  void OnFocusChanged(QWidget* old, QWidget* now);
  int32_t EdgeCountFromBox() const;
  void ShowDistribution(const std::vector<std::string>& distinct, const vorn::VectI& counts, bool degrees);
  // Draws the distribution's bars; the title of an old one carries the
  // mark, so that a copied or saved chart has it too.
  void DrawChart(bool old);
  void SortEdges(int key);

  vorn::AnalysisState& state_;
  Prompts& prompts_;
  TFormNomeCamps* chooser_ = nullptr;
  InterpretationSteps interpretation_;
  std::unique_ptr<StringGridModel> nodeGridModel_;
  std::unique_ptr<StringGridModel> edgeGridModel_;
  std::unique_ptr<StringGridModel> freqGridModel_;
  std::unique_ptr<StringGridModel> neighbourGridModel_;
  vorn::GraphDrawingState* drawing_ = nullptr;
  TFGraphViz* graphViz_ = nullptr;
  TExampleForm* rendering_ = nullptr;
  vorn::RadialLayout radialLayout_;  // the drawing Image1 shows
  uint64_t freqBuiltOn_ = 0;         // table version of the frequency table; 0: none yet
  uint64_t neighbourBuiltOn_ = 0;    // table version of the neighbourhood; 0: none yet
  QStringList chartTitle_;           // the distribution's chart as drawn, without the mark
  std::vector<ChartBar> chartBars_;
  bool chartMarked_ = false;
};

}  // namespace vorn::ui

#include "graph/FormNodara.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/Errors.h"
#include "core/NumberLocale.h"
#include "core/Parse.h"
#include "core/TableVersions.h"
#include "data/WorkTable.h"
#include "data/WorkTableModel.h"
#include "graph/Dot.h"
#include "graph/Edges.h"
#include "graph/FormGraphViz.h"
#include "graph/GraphStats.h"
#include "graph/NodeGrid.h"
#include "graph/Nodes.h"
#include "graph/RadialDrawing.h"
#include "graph/TestaGraphViz.h"
#include "ui/BarChart.h"
#include "ui/ButtonPictures.h"
#include "ui/Controls.h"
#include "ui/DataNavigator.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/GridModel.h"
#include "ui/Keyboard.h"
#include "ui/ListBoxes.h"
#include "ui/PictureMenu.h"
#include "ui/Prompts.h"
#include "ui/SaveNames.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

constexpr int kStripHeight = 40;
// The grids' options before any step fills them: lines everywhere, ranges and
// whole rows selectable, rows and columns sized and moved by the user.
constexpr unsigned kListGridOptions = vorn::goFixedVertLine | vorn::goFixedHorzLine | vorn::goVertLine |
                                      vorn::goHorzLine | vorn::goRangeSelect | vorn::goRowSelect |
                                      vorn::goRowSizing | vorn::goColSizing | vorn::goRowMoving |
                                      vorn::goColMoving;

QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// The integer typed in an edit box; a text that is not one is told after
// the box's label, before anything has changed.
int32_t IntegerInBox(const QLineEdit& box, const char* label) {
  try {
    return vorn::ParseLimit(FromQString(box.text()));
  } catch (const vorn::VornError& e) {
    throw vorn::VornError(std::string(label) + e.what());
  }
}

QPushButton* ToolbarButton(QWidget* parent, const char* name, ButtonPicture picture, const QString& hint,
                           const QRect& place) {
  QPushButton* button = PictureButton(parent, name, picture, hint, place.size() - QSize(14, 14));
  button->setGeometry(place);
  return button;
}

QFrame* Strip(QWidget* parent, const char* name, const QColor& colour) {
  auto* strip = new QFrame(parent);
  strip->setObjectName(QString::fromLatin1(name));
  strip->setFixedHeight(kStripHeight);
  strip->setFrameStyle(QFrame::Panel | QFrame::Raised);
  FillBackground(strip, colour);
  return strip;
}

// A tab page: an optional strip of controls on top, a grid filling the rest.
QWidget* Page(const char* name, QFrame* strip, QTableView*& grid, const char* gridName) {
  auto* page = new QWidget();
  page->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (strip) {
    strip->setParent(page);
    column->addWidget(strip);
  }
  grid = new QTableView(page);
  grid->setObjectName(QString::fromLatin1(gridName));
  column->addWidget(grid, 1);
  return page;
}

std::unique_ptr<StringGridModel> ShowGrid(QTableView& view, vorn::StringGrid grid, const QColor& colour,
                                          Prompts& prompts) {
  SetBaseColour(&view, colour);
  // Bold titles over a selected row would no longer fit their columns.
  view.horizontalHeader()->setHighlightSections(false);
  grid.ClearSelection();  // nothing is highlighted before the user picks it
  auto model = std::make_unique<StringGridModel>(std::move(grid));
  // The binding lays the view out again after every refresh of the model.
  BindGridView(view, *model, &prompts);
  return model;
}

}  // namespace

TFormNodara::TFormNodara(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      state_(state),
      prompts_(prompts) {
  setObjectName(QStringLiteral("FormNodara"));
  setWindowTitle(QStringLiteral("Vorn- Tessaly"));
  setWindowIcon(QIcon(ProgramPicture(64)));
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  resize(1112, 533);

  BuildToolbar();

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(8);
  Splitter1->setChildrenCollapsible(false);

  Panel5 = new QFrame(Splitter1);
  Panel5->setObjectName(QStringLiteral("Panel5"));
  auto* leftColumn = new QVBoxLayout(Panel5);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(Panel5);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  leftColumn->addWidget(PageControl1);
  BuildDataTab();
  BuildNodesTab();
  BuildEdgesTab();
  TbShtFreqs = Page("TbShtFreqs", nullptr, StrGrdTabFreqs, "StrGrdTabFreqs");
  freqGridModel_ = ShowGrid(*StrGrdTabFreqs, vorn::StringGrid(), Qt::white, prompts_);
  PageControl1->addTab(TbShtFreqs, QStringLiteral("Frequency Table"));
  TbShVizinhos = Page("TbShVizinhos", nullptr, StrGrdVizinhos, "StrGrdVizinhos");
  neighbourGridModel_ = ShowGrid(*StrGrdVizinhos, vorn::StringGrid(), Qt::white, prompts_);
  PageControl1->addTab(TbShVizinhos, QStringLiteral("IG-NeighBourHood"));
  PageControl1->setCurrentWidget(TabSheet3);

  BuildRightPanel();

  Splitter1->addWidget(Panel5);
  Splitter1->addWidget(Panel6);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  // The left area starts wide enough for the whole edge grid, its result
  // columns included, and the chart takes what is left.
  vorn::StringGrid edgeLayout;
  vorn::ShowEdgeGrid(edgeLayout, nullptr, vorn::TCAtoms{});
  const int tabFrame = PageControl1->sizeHint().width() - PageControl1->currentWidget()->sizeHint().width();
  const int leftWidth =
      std::clamp(GridViewWidth(*StrGrdArcos, edgeLayout) + std::max(tabFrame, 8), 800, 1112 - 160);
  Splitter1->setSizes({leftWidth, 1112 - leftWidth - 8});
  // The bar between the two areas is red, so that it is easy to find and drag.
  FillBackground(Splitter1->handle(1), Qt::red);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(Panel4);
  column->addWidget(Splitter1, 1);

  // The data grid is left when the focus goes to another control of this
  // window; its in-cell editor is part of the grid.
  connect(qApp, &QApplication::focusChanged, this, &TFormNodara::OnFocusChanged);

  ConnectClick(BitBtnGeraGrafo, this, prompts_, &TFormNodara::BitBtnGeraGrafoClick);
  ConnectClick(BitBtnGeraArcos, this, prompts_, &TFormNodara::BitBtnGeraArcosClick);
  ConnectClick(BitBtn1, this, prompts_, &TFormNodara::BitBtn1Click);
  ConnectClick(BitBtn3, this, prompts_, &TFormNodara::BitBtn3Click);
  ConnectClick(BitBtn2, this, prompts_, &TFormNodara::BitBtn2Click);
  ConnectClick(BitBtCaminhos, this, prompts_, &TFormNodara::BitBtCaminhosClick);
  ConnectClick(BtBtGeraInterp, this, prompts_, &TFormNodara::BtBtGeraInterpClick);
  ConnectClick(BitBtSaida, this, prompts_, &TFormNodara::BitBtSaidaClick);
  ConnectClick(BitBtVarsInterp, this, prompts_, &TFormNodara::BitBtVarsInterpClick);
  ConnectClick(BTNGuardaGraf, this, prompts_, &TFormNodara::BTNGuardaGrafClick);
  ConnectClick(BtBtDistGraus, this, prompts_, &TFormNodara::BtBtDistGrausClick);
  ConnectClick(BitBtConect, this, prompts_, &TFormNodara::BitBtConectClick);
  ConnectClick(BitBtDegree, this, prompts_, &TFormNodara::BitBtDegreeClick);
  ConnectClick(Button1, this, prompts_, &TFormNodara::Button1Click);
  ConnectClick(Button2, this, prompts_, &TFormNodara::Button2Click);
  ConnectClick(Button3, this, prompts_, &TFormNodara::Button3Click);
  // The radial drawing can be copied, or saved as PNG (1x to 3x) or SVG,
  // each drawn by the drawing's own code.
  InstallPictureMenu(*Image1, prompts_, RadialPicture());

  // No button is pressed by Enter: the toolbar's steps run only when clicked.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  // Modal for the main window only: the data browser and the windows opened
  // from here stay usable beside it.
  setWindowModality(Qt::WindowModal);
  // Ctrl+W closes it; Esc keeps doing nothing here (see keyPressEvent).
  InstallCloseKeys(*this, false);
}

TFormNodara::~TFormNodara() {
  // No focus changes of the closing program reach a half-destroyed window.
  disconnect(qApp, &QApplication::focusChanged, this, &TFormNodara::OnFocusChanged);
}

void TFormNodara::BuildToolbar() {
  Panel4 = new QFrame(this);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  Panel4->setFixedHeight(65);
  FillBackground(Panel4, Qt::white);

  BitBtnGeraGrafo = ToolbarButton(Panel4, "BitBtnGeraGrafo", ButtonPicture::CreateNodes,
                                  QStringLiteral("IG- Create Nodes "), QRect(4, 9, 50, 50));

  Label5 = MakeLabel(Panel4, "Label5", QStringLiteral("Limit (for intersection)"), QRect(60, 9, 113, 25));
  FillBackground(Label5, Qt::yellow);
  Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The limit box covers the label's lower part: the text must fit one line
  // in the label's width, whatever the desktop's font.
  QFont labelFont = Label5->font();
  while (labelFont.pointSizeF() > 6 && QFontMetrics(labelFont).horizontalAdvance(Label5->text()) > 109)
    labelFont.setPointSizeF(labelFont.pointSizeF() - 0.5);
  Label5->setFont(labelFont);
  Label5->setContentsMargins(2, 1, 2, 0);

  Edit5 = MakeEdit(Panel4, "Edit5", QStringLiteral("1"), QRect(60, 31, 58, 28));
  QFont limitFont = Edit5->font();
  limitFont.setPointSize(12);
  limitFont.setBold(true);
  limitFont.setItalic(true);
  Edit5->setFont(limitFont);
  QPalette limitColours = Edit5->palette();
  limitColours.setColor(QPalette::Base, Qt::black);
  limitColours.setColor(QPalette::Text, Qt::white);
  Edit5->setPalette(limitColours);

  BitBtnGeraArcos = ToolbarButton(Panel4, "BitBtnGeraArcos", ButtonPicture::CreateEdges,
                                  QStringLiteral("IG - Create Edges"), QRect(175, 9, 50, 50));
  BTNGuardaGraf = ToolbarButton(Panel4, "BTNGuardaGraf", ButtonPicture::SaveGraph,
                                QStringLiteral("Save Graf (GraphVis-Dot)"), QRect(231, 9, 50, 50));
  BtBtDistGraus = ToolbarButton(Panel4, "BtBtDistGraus", ButtonPicture::DegreeDistribution,
                                QStringLiteral("IG- Degrees distribution"), QRect(287, 9, 50, 50));
  BitBtConect = ToolbarButton(Panel4, "BitBtConect", ButtonPicture::EdgeWeights,
                              QStringLiteral("IG - Edges Wheigths "), QRect(343, 11, 50, 48));
  BitBtCaminhos = ToolbarButton(Panel4, "BitBtCaminhos", ButtonPicture::QuerySupport,
                                QStringLiteral("IG - Show The Support Of A Query"), QRect(408, 9, 50, 50));
  BtBtGeraInterp =
      ToolbarButton(Panel4, "BtBtGeraInterp", ButtonPicture::DescribeGroup, QString(), QRect(464, 9, 50, 50));
  BitBtDegree = ToolbarButton(Panel4, "BitBtDegree", ButtonPicture::Neighbourhood,
                              QStringLiteral("IG- Neihbourhood"), QRect(520, 11, 50, 48));
  BitBtRel2Atom = ToolbarButton(Panel4, "BitBtRel2Atom", ButtonPicture::CompareNodes,
                                QStringLiteral("IG - Compare Two Nodes"), QRect(618, 8, 59, 52));
  BitBtRel2Atom->hide();
  BitBtn4 =
      ToolbarButton(Panel4, "BitBtn4", ButtonPicture::DoubleHistogram,
                    QStringLiteral("IG - Relations Between Two Variables Atoms"), QRect(699, 10, 50, 50));
  BitBtSaida = ToolbarButton(Panel4, "BitBtSaida", ButtonPicture::BasicStatistics, QStringLiteral("Output"),
                             QRect(760, 9, 50, 50));
  BitBtVarsInterp = ToolbarButton(Panel4, "BitBtVarsInterp", ButtonPicture::SortData,
                                  QStringLiteral("Variables for interpretation"), QRect(816, 9, 50, 50));

  // Every step of the toolbar from the keyboard, its key shown in its hint.
  GiveShortcut(*BitBtnGeraGrafo, QKeySequence(Qt::ALT | Qt::Key_N), QStringLiteral("Create Nodes"));
  GiveShortcut(*BitBtnGeraArcos, QKeySequence(Qt::ALT | Qt::Key_E), QStringLiteral("Create Edges"));
  GiveShortcut(*BTNGuardaGraf, QKeySequence(Qt::ALT | Qt::Key_S),
               QStringLiteral("Save Graph (Graphviz DOT)"));
  GiveShortcut(*BtBtDistGraus, QKeySequence(Qt::ALT | Qt::Key_D), QStringLiteral("Degrees distribution"));
  GiveShortcut(*BitBtConect, QKeySequence(Qt::ALT | Qt::Key_W), QStringLiteral("Edge weights"));
  GiveShortcut(*BitBtCaminhos, QKeySequence(Qt::ALT | Qt::Key_Q),
               QStringLiteral("Show the support of a query"));
  GiveShortcut(*BtBtGeraInterp, QKeySequence(Qt::ALT | Qt::Key_I), QStringLiteral("Describe the group"));
  GiveShortcut(*BitBtDegree, QKeySequence(Qt::ALT | Qt::Key_H), QStringLiteral("Neighbourhood"));
  GiveShortcut(*BitBtSaida, QKeySequence(Qt::ALT | Qt::Key_O), QStringLiteral("Output"));
  GiveShortcut(*BitBtVarsInterp, QKeySequence(Qt::ALT | Qt::Key_V),
               QStringLiteral("Variables for interpretation"));
}

void TFormNodara::BuildDataTab() {
  Panel1 = Strip(nullptr, "Panel1", Qt::blue);
  Label1 = MakeLabel(Panel1, "Label1", QStringLiteral("n      =  "), QRect(8, 12, 52, 16));
  Edit1 = MakeEdit(Panel1, "Edit1", QStringLiteral("Edit1"), QRect(60, 8, 90, 24));
  Label2 = MakeLabel(Panel1, "Label2", QStringLiteral("p= "), QRect(168, 12, 24, 16));
  Edit2 = MakeEdit(Panel1, "Edit2", QStringLiteral("Edit2"), QRect(192, 8, 90, 24));
  // White on the blue strip, so the labels can be read.
  for (QLabel* label : {Label1, Label2}) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
  }

  TabSheet1 = Page("TabSheet1", Panel1, DBGrid1, "DBGrid1");
  DataGridModel = new WorkTableModel(this);
  DataGridModel->SetReadOnly(false);
  // Enter commits an edit into the working table; an edit the table refuses
  // (a text wider than its field, a non-number in a numeric field) is told in
  // the error box and dropped, so the table and the cell keep the old value.
  DataGridModel->SetEditErrorHandler([this](const QString& text) { prompts_.ShowError(this, text); });
  DBGrid1->setModel(DataGridModel);
  PrepareGridView(*DBGrid1);
  InstallDataGridCopy(*DBGrid1, &prompts_);
  InstallDeleteKey(*DBGrid1, prompts_, [this] { DeleteRecords(); });
  // Leaving the grid for another control drops an unfinished edit.
  DBGrid1->setItemDelegate(new DataGridDelegate(*DBGrid1));
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  SetBaseColour(DBGrid1, Rgb(vorn::colors::Cream));
  UseFixedRowHeights(*DBGrid1);

  DBNavigator1 = new DataNavigator(*DBGrid1, true, Panel1);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  DBNavigator1->setGeometry(304, 7, 150, 26);
  PageControl1->addTab(TabSheet1, QStringLiteral("Data"));
}

void TFormNodara::BuildNodesTab() {
  Panel2 = Strip(nullptr, "Panel2", Rgb(vorn::colors::SkyBlue));
  Label4 = MakeLabel(Panel2, "Label4", QStringLiteral("  | Verices | ="), QRect(6, 12, 90, 16));
  Edit4 = MakeEdit(Panel2, "Edit4", QStringLiteral("Edit4"), QRect(98, 8, 70, 24));
  SetBaseColour(Edit4, Qt::yellow);
  BitBtn1 = MakeButton(Panel2, "BitBtn1", QStringLiteral("Sort By Var"), QRect(190, 6, 120, 28));
  BitBtn3 = MakeButton(Panel2, "BitBtn3", QStringLiteral("Sort By Atom"), QRect(318, 6, 120, 28));
  BitBtn2 = MakeButton(Panel2, "BitBtn2", QStringLiteral("Sort By  Frequency"), QRect(446, 6, 140, 28));

  TabSheet2 = Page("TabSheet2", Panel2, StringGrid1, "StringGrid1");
  vorn::StringGrid nodes;
  nodes.SetOptions(kListGridOptions);
  nodes.SetColor(vorn::colors::MoneyGreen);
  nodeGridModel_ = ShowGrid(*StringGrid1, std::move(nodes), Rgb(vorn::colors::MoneyGreen), prompts_);
  PageControl1->addTab(TabSheet2, QStringLiteral("Nodes"));
}

void TFormNodara::BuildEdgesTab() {
  Panel3 = Strip(nullptr, "Panel3", palette().color(QPalette::Window));
  Label3 = MakeLabel(Panel3, "Label3", QStringLiteral(u"Número de ARCOS : "), QRect(6, 12, 116, 16));
  Edit3 = MakeEdit(Panel3, "Edit3", QStringLiteral("0"), QRect(124, 8, 70, 24));
  SetBaseColour(Edit3, Qt::yellow);
  Button1 = MakeButton(Panel3, "Button1", QStringLiteral("Sort by NODE1"), QRect(214, 6, 120, 28));
  Button2 = MakeButton(Panel3, "Button2", QStringLiteral("Sort By NODE 2"), QRect(342, 6, 120, 28));
  Button3 = MakeButton(Panel3, "Button3", QStringLiteral("Sort By Edge Weight"), QRect(470, 6, 140, 28));

  TabSheet3 = Page("TabSheet3", Panel3, StrGrdArcos, "StrGrdArcos");
  vorn::StringGrid edges;
  edges.SetOptions(kListGridOptions);
  edges.SetColor(vorn::colors::Cream);
  edgeGridModel_ = ShowGrid(*StrGrdArcos, std::move(edges), Rgb(vorn::colors::Cream), prompts_);
  SetSaveName(*StrGrdArcos, QStringLiteral("edges"));
  PageControl1->addTab(TabSheet3, QStringLiteral("Edges"));
}

void TFormNodara::BuildRightPanel() {
  Panel6 = new QFrame(Splitter1);
  Panel6->setObjectName(QStringLiteral("Panel6"));
  auto* column = new QVBoxLayout(Panel6);
  column->setContentsMargins(0, 0, 0, 0);
  PageControl2 = new QTabWidget(Panel6);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));
  column->addWidget(PageControl2);

  TbShtGrafBarras = new QWidget();
  TbShtGrafBarras->setObjectName(QStringLiteral("TbShtGrafBarras"));
  auto* chartColumn = new QVBoxLayout(TbShtGrafBarras);
  chartColumn->setContentsMargins(0, 0, 0, 0);
  auto* chart = new QChart();
  chart->legend()->hide();
  Series1 = new QHorizontalBarSeries(chart);
  Series1->setObjectName(QStringLiteral("Series1"));
  Series1->setLabelsVisible(false);
  chart->addSeries(Series1);
  // The chart grows taller than its tab when every bar needs a line for its
  // label; the scroll box then scrolls over it.
  auto* chartScroll = new QScrollArea(TbShtGrafBarras);
  chartScroll->setObjectName(QStringLiteral("ChartScroll"));
  chartScroll->setWidgetResizable(true);
  chartScroll->setFrameShape(QFrame::NoFrame);
  Chart1 = new QChartView(chart);  // the view owns the chart
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->setRenderHint(QPainter::Antialiasing);
  chartScroll->setWidget(Chart1);
  chartColumn->addWidget(chartScroll);
  PageControl2->addTab(TbShtGrafBarras, QStringLiteral("Bar Chart"));

  TbShtInselb2 = new QWidget();
  TbShtInselb2->setObjectName(QStringLiteral("TbShtInselb2"));
  auto* drawingColumn = new QVBoxLayout(TbShtInselb2);
  drawingColumn->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(TbShtInselb2);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setBackgroundRole(QPalette::Base);
  // The picture keeps its own size; the scroll box scrolls over it.
  ScrollBox1->setWidgetResizable(false);
  Image1 = new QLabel();
  Image1->setObjectName(QStringLiteral("Image1"));
  ScrollBox1->setWidget(Image1);
  drawingColumn->addWidget(ScrollBox1);
  PageControl2->addTab(TbShtInselb2, QStringLiteral("RADIAL Graph"));

  // The bar chart can leave the program: copied, or saved as PNG or SVG
  // (the radial drawing has its own menu, which saves its vector form).
  InstallPictureMenu(*Chart1, prompts_,
                     {[this](QPainter& painter, const QRect& place) { Chart1->render(&painter, place); },
                      [this] { return Series1->count() > 0 ? Chart1->size() : QSize(); }});
  PageControl2->setCurrentWidget(TbShtInselb2);
}

void TFormNodara::ShowTableSize(int32_t numObs, int32_t numVars) {
  Edit1->setText(QString::number(numObs));
  Edit2->setText(QString::number(numVars));
}

void TFormNodara::ConnectDataGrid() {
  PageControl1->setCurrentWidget(TabSheet1);
  DataGridModel->SetTable(state_.WorkDataSet);
  BitBtnGeraGrafo->setEnabled(true);
  MarkOldResults();
}

bool TFormNodara::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TFormNodara::keyPressEvent(QKeyEvent* event) {
  // Enter and Esc come here only when the focused control had no use for
  // them (a cell editor or the limit box keep theirs): they neither press a
  // button nor close the window.
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
      event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormNodara::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TFormNodara::FormActivate() { move(1, 1); }

void TFormNodara::BitBtnGeraGrafoClick() {
  if (!state_.WorkDataSet) {
    std::string reply;
    MsgDialog(prompts_, "No table has been read yet: press Read Data in the main window first.",
              MessageKind::Information, MessageButtons::Ok, reply, this);
    return;
  }
  if (!chooser_) throw vorn::VornError("The field chooser of the graph window is missing.");
  const vorn::WorkTable& table = *state_.WorkDataSet;

  std::vector<std::string> fieldNames;
  vorn::FieldNamesToList(table, fieldNames);
  FillListBoxFromList(*chooser_->ListBox1, false, true, fieldNames);
  // However the chooser is closed, Create Nodes goes on with its selection.
  prompts_.Exec(*chooser_);
  vorn::VectS selectedNames;
  vorn::VectI selectedPositions;
  SelectedItemsWithIndex(*chooser_->ListBox1, selectedNames, selectedPositions);

  CreateNodesFor(vorn::NodeFieldsFromSelection(table, selectedNames, selectedPositions));
}

void TFormNodara::CreateNodesOnColumns(std::vector<int> columns) {
  if (!state_.WorkDataSet) throw vorn::VornError("No table has been read yet.");
  CreateNodesFor(vorn::NodeFieldsByColumn(*state_.WorkDataSet, std::move(columns)));
}

void TFormNodara::CreateNodesFor(const vorn::NodeFieldChoice& choice) {
  vorn::BuiltNodes built;
  prompts_.RunStep(this, QStringLiteral("Create Nodes"), [&](vorn::StepProgress& progress) {
    built = vorn::BuildNodes(state_, choice, &progress);
  });
  vorn::CommitNodes(state_, std::move(built));
  ShowNodes(vorn::ByVariable);
  Edit4->setText(QString::number(vorn::CountOf(state_.AtomVec)));
  BitBtnGeraArcos->setEnabled(true);
  PageControl1->setCurrentWidget(TabSheet2);
  MarkOldResults();
}

void TFormNodara::BitBtnGeraArcosClick() {
  const int32_t limit = IntegerInBox(*Edit5, "Limit (for intersection): ");
  std::shared_ptr<const vorn::TArcsCAtom> edges;
  prompts_.RunStep(this, QStringLiteral("Create Edges"), [&](vorn::StepProgress& progress) {
    edges = vorn::BuildEdgeList(state_, limit, &progress);
  });
  vorn::CommitEdges(state_, std::move(edges));
  vorn::StringGrid grid = edgeGridModel_->Grid();
  vorn::ShowEdgeGrid(grid, state_.ArcVec, state_.AtomVec);
  edgeGridModel_->SetGrid(std::move(grid));
  Edit3->setText(QString::number(state_.ArcVec ? vorn::CountOf(*state_.ArcVec) : 0));
  PageControl1->setCurrentWidget(TabSheet3);
  MarkOldResults();
}

void TFormNodara::BitBtn1Click() { ShowNodes(vorn::ByVariable); }
void TFormNodara::BitBtn3Click() { ShowNodes(vorn::ByAtom); }
void TFormNodara::BitBtn2Click() { ShowNodes(vorn::ByFrequency); }

void TFormNodara::ShowNodes(int order) {
  vorn::StringGrid grid = nodeGridModel_->Grid();
  vorn::ShowNodeGrid(grid, state_.AtomList, order, state_.NodeFieldNames);
  nodeGridModel_->SetGrid(std::move(grid));
}

const vorn::StringGrid& TFormNodara::NodeGrid() const { return nodeGridModel_->Grid(); }
const vorn::StringGrid& TFormNodara::EdgeGrid() const { return edgeGridModel_->Grid(); }
const vorn::StringGrid& TFormNodara::FreqGrid() const { return freqGridModel_->Grid(); }
const vorn::StringGrid& TFormNodara::NeighbourGrid() const { return neighbourGridModel_->Grid(); }

void TFormNodara::OnFocusChanged(QWidget* old, QWidget* now) {
  auto inGrid = [this](QWidget* widget) { return widget == DBGrid1 || DBGrid1->isAncestorOf(widget); };
  // Focus that goes to another window, or nowhere, does not leave the grid:
  // it is still the grid's when the user comes back.
  if (!old || !now || !inGrid(old) || inGrid(now) || now->window() != this) return;
  RunHandler(prompts_, this, [this] { DBGrid1Exit(); });
}

void TFormNodara::BitBtCaminhosClick() {
  if (interpretation_.OpenQuery) interpretation_.OpenQuery();
}

void TFormNodara::BtBtGeraInterpClick() {
  if (!interpretation_.DescribeGroup) return;
  // A failed description stops here: the radial drawing stays where it was.
  interpretation_.DescribeGroup();
  PageControl2->setCurrentWidget(TbShtInselb2);
}

void TFormNodara::BitBtSaidaClick() {
  if (interpretation_.OpenOutput) interpretation_.OpenOutput();
}

void TFormNodara::BitBtVarsInterpClick() {
  if (interpretation_.ChooseVariables) interpretation_.ChooseVariables();
}

void TFormNodara::DBGrid1Exit() {
  // The rows selected now are rows of the table on screen.
  vorn::VectI selected = vorn::EmptyVectI();
  DBGridSelectedRows(*DBGrid1, selected);
  if (vorn::CountOf(selected) > 0)
    vorn::SetClusterObs(state_, std::move(selected), state_.Versions.Current());
}

int32_t TFormNodara::EdgeCountFromBox() const { return IntegerInBox(*Edit3, "N\xFAmero de ARCOS : "); }

void TFormNodara::ShowDistribution(const std::vector<std::string>& distinct, const vorn::VectI& counts,
                                   bool degrees) {
  vorn::StringGrid grid = freqGridModel_->Grid();
  vorn::FreqTableByCount(distinct, counts, grid, degrees ? vorn::kDegreeHeaders : vorn::kWeightHeaders,
                         vorn::UserDecimalSeparator());
  freqGridModel_->SetGrid(std::move(grid));
  // Counted from the edge grid, so of the edges' version.
  freqBuiltOn_ = state_.EdgesBuiltOn;

  const vorn::FreqChart bars = vorn::FreqChartByCount(counts, distinct, {vorn::kConnectivityTitle});
  chartTitle_.clear();
  for (const std::string& line : bars.TitleLines) chartTitle_ << ToQString(line);
  chartBars_.clear();
  chartBars_.reserve(bars.Bars.size());
  for (const vorn::FreqBar& bar : bars.Bars) chartBars_.push_back(ChartBar{bar.Label, bar.Value});
  DrawChart(false);

  PageControl1->setCurrentWidget(TbShtFreqs);
  PageControl2->setCurrentWidget(TbShtGrafBarras);
  MarkOldResults();
}

void TFormNodara::DrawChart(bool old) {
  QStringList title = chartTitle_;
  if (old && !title.isEmpty()) title.front() += QStringLiteral(" *");
  BarChartStyle style;
  // Past a few hundred bars the labels could not be read; ten thousand
  // weights on a category axis would keep the window busy for nothing.
  style.LabelledBars = 400;
  style.MaxCountIntervals = 2;
  style.GrowToLabels = true;
  FillBarChart(*Chart1, *Series1, title, chartBars_, style);
  chartMarked_ = old;
}

void TFormNodara::BitBtConectClick() {
  const int32_t n = EdgeCountFromBox();
  const vorn::Distribution d =
      vorn::EdgeWeightDistribution(edgeGridModel_->Grid(), n, vorn::TextCollator::ForUser());
  ShowDistribution(d.Distinct, d.Counts, false);
}

void TFormNodara::BtBtDistGrausClick() {
  const int32_t n = EdgeCountFromBox();
  const vorn::Distribution d =
      vorn::DegreeDistribution(edgeGridModel_->Grid(), n, vorn::TextCollator::ForUser());
  ShowDistribution(d.Distinct, d.Counts, true);
}

void TFormNodara::SortEdges(int key) {
  const int32_t n = EdgeCountFromBox();
  if (n <= 0) return;
  vorn::StringGrid grid = edgeGridModel_->Grid();
  vorn::SortEdgeTable(grid, n, key);
  edgeGridModel_->SetGrid(std::move(grid));
}

void TFormNodara::Button1Click() { SortEdges(vorn::ByFirstSymbol); }
void TFormNodara::Button2Click() { SortEdges(vorn::BySecondSymbol); }
void TFormNodara::Button3Click() { SortEdges(vorn::ByWeight); }

void TFormNodara::BitBtDegreeClick() {
  if (vorn::UsableCount(state_.ClusterObs) <= 0) {
    std::string reply;
    MsgDialog(prompts_, vorn::kNoGroupMessage, MessageKind::Information, MessageButtons::Ok, reply, this);
    return;
  }
  // A group and atoms of two tables would give figures of neither.
  vorn::RequireCurrentAtoms(state_);
  vorn::RequireCurrentGroup(state_);
  const vorn::Neighbourhood study = vorn::SortedNeighbourhood(state_.ClusterObs, state_);
  PageControl1->setCurrentWidget(TbShVizinhos);
  vorn::StringGrid grid = neighbourGridModel_->Grid();
  vorn::ShowNeighbourhood(state_.ClusterObs, state_.AtomVec, study, grid);
  neighbourGridModel_->SetGrid(std::move(grid));
  radialLayout_ = vorn::DrawRadialGraph(state_.AtomVec, study, 750, 750);
  Image1->setPixmap(QPixmap::fromImage(PaintRadialGraph(radialLayout_)));
  Image1->adjustSize();
  neighbourBuiltOn_ = state_.AtomsBuiltOn;
  MarkOldResults();
}

PictureSource TFormNodara::RadialPicture() {
  return {[this](QPainter& painter, const QRect&) { PaintRadialGraph(painter, radialLayout_); },
          [this] {
            return Image1->pixmap().isNull() ? QSize() : QSize(radialLayout_.Width, radialLayout_.Height);
          },
          {},
          [this] { return vorn::RadialSvg(radialLayout_); },
          [this] { RequireCurrentRadial(); }};
}

void TFormNodara::RequireCurrentRadial() const {
  // A drawing of an older table's neighbourhood is marked " *" on its tab;
  // it is not saved as if it were of this table.
  if (neighbourBuiltOn_ != 0)
    vorn::RequireCurrent(state_.Versions, neighbourBuiltOn_, "The radial drawing", "IG- Neihbourhood");
}

void TFormNodara::SaveRadialPicture() {
  if (Image1->pixmap().isNull())
    throw vorn::VornError("There is no radial drawing yet: press IG- Neihbourhood first.");
  RequireCurrentRadial();
  const QStringList filters = {QStringLiteral("PNG picture (*.png)"), QStringLiteral("SVG drawing (*.svg)")};
  QString filter;
  const QString name = prompts_.SaveFileName(this, QStringLiteral("neighbourhood.png"), filters, &filter);
  if (name.isEmpty()) return;
  const QString extension =
      filter.contains(QLatin1String("*.svg")) ? QStringLiteral(".svg") : QStringLiteral(".png");
  SavePictureFile(RadialPicture(), WithExtension(name, extension), windowTitle());
}

void TFormNodara::BTNGuardaGrafClick() {
  // The rendering window opens at the end of every press, whatever happened.
  struct ShowRendering {
    TExampleForm* window;
    ~ShowRendering() {
      if (!window) return;
      window->show();
      KeepOnScreen(*window);
    }
  } showRendering{rendering_};
  if (!drawing_ || !graphViz_) throw vorn::VornError("The drawing windows of the graph window are missing.");
  if (!state_.ArcVec) {
    std::string reply;
    MsgDialog(prompts_, "No edges have been created yet: press IG - Create Edges first.",
              MessageKind::Information, MessageButtons::Ok, reply, this);
    return;
  }
  vorn::RequireCurrentEdges(state_);
  prompts_.Exec(*graphViz_);
  const vorn::TGraphViz params = drawing_->GraphVizParams;
  QString filter;
  const QStringList filters = {QStringLiteral("All files (*)"), QStringLiteral("GraphML (*.graphml)")};
  const QString name = prompts_.SaveFileName(this, QString(), filters, &filter);
  if (name.isEmpty()) return;
  if (!prompts_.Confirm(this, QStringLiteral("Save") + name + QStringLiteral("?"))) return;
  const std::string path = PathFromQString(name);
  const vorn::TArcsCAtom& edges = *state_.ArcVec;
  if (filter.contains(QLatin1String("*.graphml")) || vorn::IsGraphMLName(path)) {
    vorn::WriteGraphMLFile(path, edges, state_.AtomVec, state_.NodeFieldNames);
  } else {
    vorn::WriteDotFile("IntGraph", path, edges, state_.AtomVec);
  }
  drawing_->GraphDotText = vorn::BuildDotText(edges, state_.AtomVec, params);
  drawing_->DotBuiltOn = state_.EdgesBuiltOn;
  if (rendering_) rendering_->MarkOldDrawing();
}

void TFormNodara::DeleteRecords() {
  if (DeleteSelectedRecords(*DBGrid1, state_, prompts_, this) == 0) return;
  TableRowsDeleted();
  emit RowsDeleted();
}

void TFormNodara::TableRowsDeleted() {
  Edit1->setText(QString::number(state_.NumObs));
  DataGridModel->SetTable(state_.WorkDataSet);
  MarkOldResults();
}

void TFormNodara::TableReordered() {
  DataGridModel->SetTable(state_.WorkDataSet);
  MarkOldResults();
}

void TFormNodara::MarkOldResults() {
  // Each tab says when what it shows was built on an older version of the
  // table, and which button builds it on the table there is now.
  const vorn::TableVersions& versions = state_.Versions;
  const bool haveNodes = state_.AtomsBuiltOn != 0;
  struct TabMark {
    QTabWidget* pages;
    QWidget* tab;
    const char* title;
    bool shown;
    vorn::TableVersion builtOn;
    std::string_view rebuild;
  };
  // The pictures beside the tabs show the frequency chart and the radial
  // drawing whichever tab is open: their own tabs say it too.
  const TabMark marks[] = {
      {PageControl1, TabSheet2, "Nodes", haveNodes, state_.AtomsBuiltOn, vorn::kRebuildNodes},
      {PageControl1, TabSheet3, "Edges", haveNodes, state_.EdgesBuiltOn, vorn::kRebuildEdges},
      {PageControl1, TbShtFreqs, "Frequency Table", freqBuiltOn_ != 0, freqBuiltOn_,
       "IG- Degrees distribution"},
      {PageControl1, TbShVizinhos, "IG-NeighBourHood", neighbourBuiltOn_ != 0, neighbourBuiltOn_,
       "IG- Neihbourhood"},
      {PageControl2, TbShtGrafBarras, "Bar Chart", freqBuiltOn_ != 0, freqBuiltOn_,
       "IG- Degrees distribution"},
      {PageControl2, TbShtInselb2, "RADIAL Graph", neighbourBuiltOn_ != 0, neighbourBuiltOn_,
       "IG- Neihbourhood"},
  };
  for (const TabMark& mark : marks) {
    const bool old = mark.shown && mark.builtOn != versions.Current();
    const int index = mark.pages->indexOf(mark.tab);
    mark.pages->setTabText(index, QString::fromLatin1(mark.title) + (old ? QStringLiteral(" *") : QString()));
    mark.pages->setTabToolTip(
        index, old ? QString::fromUtf8(versions.OldNote(mark.builtOn, mark.rebuild)) : QString());
  }
  const bool chartOld = freqBuiltOn_ != 0 && freqBuiltOn_ != versions.Current();
  if (freqBuiltOn_ != 0 && chartOld != chartMarked_) DrawChart(chartOld);
}

}  // namespace vorn::ui

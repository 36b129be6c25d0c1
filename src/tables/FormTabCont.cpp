/*
 * Builds the contingency-table dialog and runs it. Picks in the X and Y lists are written as
 * variable positions into the shared ContingencyState; See Table counts them into a grid and a
 * parallel-sets drawing, from which the views, the chi-square test and the saved files follow.
 * Handlers copy a grid out of its model, change the copy and set it back, so a throw in between
 * leaves the shown grid alone. Long work goes through RunStep, and its results reach the widgets
 * after it returns.
 */
#include "tables/FormTabCont.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "tables/ContingencyTable.h"
#include "tables/IndependenceTest.h"
#include "tables/TableGrid.h"
#include "tables/TableSave.h"
#include "ui/ButtonPictures.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/GridModel.h"
#include "ui/HelpWindow.h"
#include "ui/ListBoxes.h"
#include "ui/PictureMenu.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

constexpr int kClientWidth = 631;
constexpr int kClientHeight = 368;
constexpr int kTableRowHeight = 24;
// The layout, the image, the label and the size given to the picture menu all use this width and
// height, so they must change together. At 700 pixels the picture is taller than the 368 pixel
// window and is scrolled.
constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 700;

QPushButton* ToolButton(QToolBar* bar, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, bar);
  button->setObjectName(QString::fromLatin1(name));
  bar->addWidget(button);
  return button;
}

QFrame* Panel(QWidget* parent, const char* name, const QColor& colour) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  FillBackground(panel, colour);
  return panel;
}

QTableView* GridView(QWidget* parent, const char* name) {
  auto* view = new QTableView(parent);
  view->setObjectName(QString::fromLatin1(name));
  view->horizontalHeader()->setHighlightSections(false);
  return view;
}

// The extra options are added to those a new grid already has, so passing 0, as the Chi2 tab does,
// keeps the defaults.
vorn::StringGrid EmptyGrid(unsigned extraOptions) {
  vorn::StringGrid grid;
  grid.SetOptions(grid.Options() | extraOptions);
  grid.ClearSelection();
  return grid;
}

// Red is in the high byte: 0xC0DCC0 gives 192, 220, 192. Bits above the low 24 are ignored.
QColor ToColour(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Bands painted between two looks at Cancel (a wide band takes a fraction
// of a millisecond).
constexpr size_t kBandsPerCheck = 256;
// A picture with at most this many bands paints in well under half a second
// even when its bands are wide; a larger one waits for its page.
constexpr size_t kBandsPaintedAtOnce = 1000;

// Draws the layout in its own coordinates on whatever painter it is given, so the screen image and
// the picture menu share it. The order matters: translucent bands first, then the opaque segments
// over their ends, then the labels on top. Without progress it runs straight through.
void PaintOn(QPainter& p, const vorn::ParallelSetsDrawing& d, vorn::StepProgress* progress = nullptr) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  if (progress) {
    progress->SetStage("Painting the picture", d.bands.size());
  }
  size_t painted = 0;
  for (const vorn::DrawnBand& b : d.bands) {
    // Without progress the && stops before the increment. With it, Cancel is looked at on bands
    // 256, 512, 768 and so on, and a picture of 255 bands or fewer is painted without a look.
    if (progress && ++painted % kBandsPerCheck == 0) {
      progress->Check();
      progress->SetDone(painted);
    }
    // Both control points of an edge lie at the middle x, so the curve leaves and arrives level:
    // from x0 = 0 to x1 = 200 they are at 100. The path follows the top edge rightwards, drops to
    // bottom1, returns along the bottom edge and closes up the left side.
    const double mid = (b.x0 + b.x1) / 2;
    QPainterPath path(QPointF(b.x0, b.top0));
    path.cubicTo(mid, b.top0, mid, b.top1, b.x1, b.top1);
    path.lineTo(b.x1, b.bottom1);
    path.cubicTo(mid, b.bottom1, mid, b.bottom0, b.x0, b.bottom0);
    path.closeSubpath();
    QColor colour = ToColour(b.rgb);
    // Bands cross one another; at 45% opacity those painted earlier still show through the later
    // ones.
    colour.setAlphaF(0.45);
    p.fillPath(path, colour);
  }
  for (const vorn::DrawnSegment& s : d.segments)
    p.fillRect(QRectF(s.x, s.y, s.width, s.height), ToColour(s.rgb));
  // The pen was switched off above so that shapes get no outline, but drawText draws with the pen,
  // so it has to be set again here.
  p.setPen(Qt::black);
  QFont font = p.font();
  // A size in pixels rather than points keeps the text in proportion to the layout's coordinates
  // whatever the resolution of the device painted on.
  font.setPixelSize(11);
  for (const vorn::DrawnText& t : d.labels) {
    font.setBold(t.bold);
    p.setFont(font);
    p.drawText(QPointF(t.x, t.y), ToQString(t.text));
  }
}

// An image rather than a pixmap, so that a worker thread may paint it.
QImage Paint(const vorn::ParallelSetsDrawing& d, vorn::StepProgress* progress = nullptr) {
  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it is filled before anything translucent is
  // blended onto it.
  picture.fill(Qt::white);
  QPainter p(&picture);
  PaintOn(p, d, progress);
  return picture;
}

}  // namespace

TFormTabCont::TFormTabCont(vorn::AnalysisState& state, vorn::ContingencyState& tables, Prompts& prompts,
                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      state_(state),
      tables_(tables),
      prompts_(prompts) {
  setObjectName(QStringLiteral("FormTabCont"));
  setWindowTitle(QStringLiteral("Vorn- Tessaly "));
  setWindowIcon(QIcon(ProgramPicture(64)));
  resize(kClientWidth, kClientHeight);

  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  whole->addWidget(PageControl1);
  // The tabs come before the connections below, which need the buttons and lists these calls
  // create. The order of the calls is also the order of the tabs.
  BuildDefineTab();
  BuildTableTab();
  BuildChi2Tab();
  BuildGraphTab();
  BuildCellsTab();

  ConnectClick(BitBtReiniciar, this, prompts_, &TFormTabCont::BitBtReiniciarClick);
  ConnectClick(BitBtn2, this, prompts_, &TFormTabCont::BitBtn2Click);
  ConnectClick(BitBtn3, this, prompts_, &TFormTabCont::BitBtn3Click);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  ConnectClick(BitBtnFrqAbs, this, prompts_, &TFormTabCont::BitBtnFrqAbsClick);
  ConnectClick(BitBtnFrqRelat, this, prompts_, &TFormTabCont::BitBtnFrqRelatClick);
  ConnectClick(BitBtnLog, this, prompts_, &TFormTabCont::BitBtnLogClick);
  ConnectClick(BitBtnResid, this, prompts_, &TFormTabCont::BitBtnResidClick);
  ConnectClick(BitBtnTestChi2, this, prompts_, &TFormTabCont::BitBtnTestChi2Click);
  ConnectClick(GuardaTC, this, prompts_, &TFormTabCont::GuardaTCClick);
  ConnectClick(SavePicture, this, prompts_, &TFormTabCont::SavePictureClick);
  // A change of selection, by mouse or keyboard, is the list's click; the
  // lists' refills are silent, so one list never echoes into the other.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
    // Opening the graph page is what paints a picture DrawPicture has put off. It goes through
    // RunHandler as the clicks do, because PaintPendingPicture rethrows a cancellation and an
    // exception must not escape into Qt's event loop.
    if (PageControl1->currentWidget() == TbShtGrafCParall)
      RunHandler(prompts_, this, [this] { PaintPendingPicture(); });
  });
  connect(LbX, &QListWidget::itemSelectionChanged, this,
          [this] { RunHandler(prompts_, this, [this] { LbXClick(); }); });
  connect(LbY, &QListWidget::itemSelectionChanged, this,
          [this] { RunHandler(prompts_, this, [this] { LbYClick(); }); });

  // Push buttons in a QDialog are auto-default, so Enter would press one of them. The loop finds
  // just the buttons that exist by now, so it has to follow the building of the tabs.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  setWindowModality(Qt::WindowModal);
  FormCreate();
}

TFormTabCont::~TFormTabCont() = default;

void TFormTabCont::BuildDefineTab() {
  TabSheet1 = new QWidget();
  TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet1, QStringLiteral("DefineVars"));
  auto* columns = new QHBoxLayout(TabSheet1);
  auto* left = new QVBoxLayout();
  columns->addLayout(left, 1);

  Panel1 = Panel(TabSheet1, "Panel1", palette().color(QPalette::Window));
  auto* heads = new QHBoxLayout(Panel1);
  Label3 = MakeLabel(Panel1, "Label3", QStringLiteral("X: Variables a concatenar:Filas"), {});
  Label4 = MakeLabel(Panel1, "Label4", QStringLiteral("Y:Variables a concatenar:Coilumnas"), {});
  Label3->setStyleSheet(QStringLiteral("color: red"));
  Label4->setStyleSheet(QStringLiteral("color: blue"));
  heads->addWidget(Label3, 1);
  heads->addWidget(Label4, 1);
  left->addWidget(Panel1);

  auto* lists = new QHBoxLayout();
  LbX = new QListWidget(TabSheet1);
  LbX->setObjectName(QStringLiteral("LbX"));
  LbY = new QListWidget(TabSheet1);
  LbY->setObjectName(QStringLiteral("LbY"));
  lists->addWidget(LbX);
  lists->addWidget(LbY);
  left->addLayout(lists, 1);

  auto* edits = new QHBoxLayout();
  Label1 = MakeLabel(TabSheet1, "Label1", QStringLiteral("X:"), {});
  QFont underlined = Label1->font();
  underlined.setBold(true);
  underlined.setUnderline(true);
  Label1->setFont(underlined);
  Label1->setStyleSheet(QStringLiteral("color: red"));
  Edit1 = MakeEdit(TabSheet1, "Edit1", QString(), {});
  // Read-only because the text merely reports the picks: Recompute writes it, and typing here
  // would not change the variables.
  Edit1->setReadOnly(true);
  Edit1->setStyleSheet(QStringLiteral("color: red"));
  Label2 = MakeLabel(TabSheet1, "Label2", QStringLiteral("Y:"), {});
  Edit2 = MakeEdit(TabSheet1, "Edit2", QString(), {});
  Edit2->setReadOnly(true);
  Edit2->setStyleSheet(QStringLiteral("color: blue"));
  edits->addWidget(Label1);
  edits->addWidget(Edit1, 1);
  edits->addWidget(Label2);
  edits->addWidget(Edit2, 1);
  left->addLayout(edits);

  auto* buttons = new QVBoxLayout();
  BitBtReiniciar = MakeButton(TabSheet1, "BitBtReiniciar", QStringLiteral("Reset Fields"), {});
  BitBtn2 = MakeButton(TabSheet1, "BitBtn2", QStringLiteral("See Table"), {});
  BitBtn3 = MakeButton(TabSheet1, "BitBtn3", QStringLiteral("&HELP"), {});
  BitBtn1 = new QPushButton(ButtonIcon(ButtonPicture::Close), QStringLiteral("&Close"), TabSheet1);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  for (QPushButton* b : {BitBtReiniciar, BitBtn2, BitBtn3, BitBtn1}) {
    b->setMinimumWidth(100);
    buttons->addWidget(b);
  }
  buttons->addStretch(1);
  columns->addLayout(buttons);
}

void TFormTabCont::BuildTableTab() {
  TabSheet2 = new QWidget();
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet2, QStringLiteral("Table"));
  auto* column = new QVBoxLayout(TabSheet2);
  column->setContentsMargins(0, 0, 0, 0);
  ToolBar1 = new QToolBar(TabSheet2);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  BitBtnFrqAbs = ToolButton(ToolBar1, "BitBtnFrqAbs", QStringLiteral("Absolute Freq."));
  BitBtnFrqRelat = ToolButton(ToolBar1, "BitBtnFrqRelat", QStringLiteral("Realtive Freq."));
  BitBtnLog = ToolButton(ToolBar1, "BitBtnLog", QStringLiteral("Log( Abs.Freq. )"));
  BitBtnResid = ToolButton(ToolBar1, "BitBtnResid", QStringLiteral("Resid = Oij - Eij"));
  BitBtnTestChi2 = ToolButton(ToolBar1, "BitBtnTestChi2", QStringLiteral("CHI2 Test"));
  GuardaTC = ToolButton(ToolBar1, "GuardaTC", QStringLiteral("Save Table"));
  GuardaTC->setIcon(ButtonIcon(ButtonPicture::SaveGraph));
  column->addWidget(ToolBar1);
  StgrdTabCont = GridView(TabSheet2, "StgrdTabCont");
  column->addWidget(StgrdTabCont, 1);
  // The model is made before the view is bound to it and is kept by the dialog. Later tables are
  // put into this same model with SetGrid, so the binding is done once.
  tableModel_ = std::make_unique<StringGridModel>(EmptyGrid(
      vorn::goRangeSelect | vorn::goRowSizing | vorn::goColSizing | vorn::goRowMoving | vorn::goColMoving));
  BindGridView(*StgrdTabCont, *tableModel_, &prompts_);
  StgrdTabCont->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
}

void TFormTabCont::BuildChi2Tab() {
  TabSheet3 = new QWidget();
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  PageControl1->addTab(TabSheet3, QStringLiteral("Chi2"));
  auto* column = new QVBoxLayout(TabSheet3);
  column->setContentsMargins(0, 0, 0, 0);
  ToolBar2 = new QToolBar(TabSheet3);
  ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
  column->addWidget(ToolBar2);
  StrGrdChi2 = GridView(TabSheet3, "StrGrdChi2");
  column->addWidget(StrGrdChi2, 1);
  chi2Model_ = std::make_unique<StringGridModel>(EmptyGrid(0));
  BindGridView(*StrGrdChi2, *chi2Model_, &prompts_);
}

void TFormTabCont::BuildGraphTab() {
  TbShtGrafCParall = new QWidget();
  TbShtGrafCParall->setObjectName(QStringLiteral("TbShtGrafCParall"));
  PageControl1->addTab(TbShtGrafCParall, QStringLiteral("|| Coord.Graph"));
  auto* column = new QVBoxLayout(TbShtGrafCParall);
  column->setContentsMargins(0, 0, 0, 0);
  Panel2 = Panel(TbShtGrafCParall, "Panel2", QColor(0xC0, 0xDC, 0xC0));
  auto* strip = new QHBoxLayout(Panel2);
  strip->setContentsMargins(4, 2, 4, 2);
  strip->addWidget(MakeLabel(Panel2, "Label5", QStringLiteral("Parallel sets of the table's variables"), {}),
                   1);
  SavePicture = MakeButton(Panel2, "SavePicture", QStringLiteral("Save Picture (PNG / SVG)"), {});
  strip->addWidget(SavePicture);
  column->addWidget(Panel2);
  ScrollBox1 = new QScrollArea(TbShtGrafCParall);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  Image1 = new QLabel();
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(kPictureWidth, kPictureHeight);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The scroll area takes ownership of the label, which was made without a parent. It does not
  // resize its widget by default, so the label keeps its fixed size and scroll bars appear
  // instead.
  ScrollBox1->setWidget(Image1);
  // The picture can be copied, or saved as PNG (1x to 3x) or SVG.
  InstallPictureMenu(*Image1, prompts_, SetsPicture());
  column->addWidget(ScrollBox1, 1);
  StatusBar1 = new QStatusBar(TbShtGrafCParall);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);
  StatusBar1->showMessage(QStringLiteral("See Table draws the table here."));
  column->addWidget(StatusBar1);
}

void TFormTabCont::BuildCellsTab() {
  TbShtSignifCel = new QWidget();
  TbShtSignifCel->setObjectName(QStringLiteral("TbShtSignifCel"));
  PageControl1->addTab(TbShtSignifCel, QStringLiteral("Meaning of Cells"));
  auto* column = new QVBoxLayout(TbShtSignifCel);
  column->setContentsMargins(0, 0, 0, 0);
  Panel3 = Panel(TbShtSignifCel, "Panel3", QColor(0xA6, 0xCA, 0xF0));
  auto* strip = new QHBoxLayout(Panel3);
  strip->setContentsMargins(4, 2, 4, 2);
  CellSummary =
      MakeLabel(Panel3, "CellSummary", QStringLiteral("Run the CHI2 Test to see what each cell means."), {});
  CellSummary->setWordWrap(true);
  strip->addWidget(CellSummary, 1);
  column->addWidget(Panel3);
  StringGrid1 = GridView(TbShtSignifCel, "StringGrid1");
  column->addWidget(StringGrid1, 1);
  cellsModel_ = std::make_unique<StringGridModel>(EmptyGrid(vorn::goColSizing));
  BindGridView(*StringGrid1, *cellsModel_, &prompts_);
}

const vorn::StringGrid& TFormTabCont::TableGrid() const { return tableModel_->Grid(); }
const vorn::StringGrid& TFormTabCont::Chi2Grid() const { return chi2Model_->Grid(); }
const vorn::StringGrid& TFormTabCont::CellsGrid() const { return cellsModel_->Grid(); }

// Runs at the end of the constructor and leaves both lists empty; they are filled by the first
// showEvent, from the node fields that exist then.
void TFormTabCont::FormCreate() {
  LbX->clear();
  LbY->clear();
  Edit1->clear();
  Edit2->clear();
}

void TFormTabCont::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The lists are filled when the window first opens, and again on an
  // opening after new nodes were created (the old lists would name fields
  // that are no longer the node fields); otherwise they keep their selection.
  if (!opened_) {
    opened_ = true;
    // A change of page emits currentChanged, so PaintPendingPicture may run from here; on the
    // first opening no picture is pending and it returns at once.
    PageControl1->setCurrentWidget(TbShtGrafCParall);
    PageControl1Enter();
  } else if (listedFields_ != state_.NodeFieldNames) {
    PageControl1Enter();
  }
  // Done on each showing, not just the first, since rows may have been read or deleted while the
  // window was hidden.
  MarkOldResults();
}

void TFormTabCont::MarkOldResults() {
  // The table, its picture and its test count rows; after a read or a
  // deletion they are figures of rows that are gone, and their tabs say so
  // and what to press.
  const std::string tableNote = vorn::OldTableNote(tables_, state_.Versions);
  const std::string testNote = vorn::OldTestNote(tables_, state_.Versions);
  // The note is held by reference, so the two strings above must stay alive as long as the marks
  // array; as locals declared before it, they do.
  struct TabMark {
    QWidget* tab;
    const char* title;
    const std::string& note;
  };
  const TabMark marks[] = {
      {TabSheet2, "Table", tableNote},
      {TabSheet3, "Chi2", testNote},
      {TbShtGrafCParall, "|| Coord.Graph", tableNote},
      {TbShtSignifCel, "Meaning of Cells", testNote},
  };
  for (const TabMark& mark : marks) {
    // Tabs are found by their page and not by a fixed number, so reordering them does not put a
    // mark on the wrong one.
    const int index = PageControl1->indexOf(mark.tab);
    const bool old = !mark.note.empty();
    // The title is rebuilt from its plain text each time, so \"Table\" becomes \"Table *\" and
    // goes back again, and repeated calls never pile up stars.
    PageControl1->setTabText(index,
                             QString::fromLatin1(mark.title) + (old ? QStringLiteral(" *") : QString()));
    PageControl1->setTabToolTip(index, QString::fromUtf8(mark.note));
  }
}

void TFormTabCont::FillLists(int first, int last) {
  vorn::VectS names, kinds;
  vorn::NodeFieldsInRange(state_, first, last, names, kinds);
  // The blockers last to the end of the function and cover both refills. Without them, clearing a
  // list that has a selection could run its click handler halfway through.
  const QSignalBlocker quietX(LbX);
  const QSignalBlocker quietY(LbY);
  FillListBoxNameKind(*LbX, false, true, names, kinds);
  FillListBoxNameKind(*LbY, false, true, names, kinds);
  // Remembers which fields the lists were made from; showEvent compares this with the current
  // names to decide whether to refill.
  listedFields_ = state_.NodeFieldNames;
}

// The range is narrower than the one Reset Fields offers: with 10 node fields this lists positions
// 3 to 9, and BitBtReiniciarClick lists 1 to 10.
void TFormTabCont::PageControl1Enter() { FillLists(3, state_.NumNodeFields - 1); }

void TFormTabCont::BitBtReiniciarClick() {
  FillLists(1, state_.NumNodeFields);
  Edit1->clear();
  Edit2->clear();
}

// Turns the picks of one list into variables and leaves the other list just the entries not
// picked. With A, B, C, D in X, picking B makes Y offer A, C, D; picking A in Y then makes X offer
// C, D. The row variable B stays in tables_ and in Edit1 although X no longer lists it, because
// the refill is silent.
void TFormTabCont::Recompute(QListWidget& from, QListWidget& other, QLineEdit& edit, vorn::VectI& vars) {
  const vorn::VectS selected = SelectedItems(from);
  std::vector<QString> rest;
  for (int k = 0; k < from.count(); ++k)
    if (!from.item(k)->isSelected()) rest.push_back(from.item(k)->text());
  {
    // Clearing the other list drops its selection; unblocked, that would run its own click
    // handler, which would empty its variables and refill this list while it is being used.
    const QSignalBlocker quiet(&other);
    other.clear();
    for (const QString& text : rest) other.addItem(text);
    // Several entries can be picked in a list, as the variables of one side are concatenated.
    other.setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  std::string shown;
  // The variables are replaced as a whole, not added to, so deselecting an entry removes it too.
  // As vars refers into the shared state, the next See Table uses the new choice directly.
  vars = vorn::VariablesOfEntries(selected, state_.NodeFieldNames, shown);
  edit.setText(ToQString(shown));
}

void TFormTabCont::LbXClick() { Recompute(*LbX, *LbY, *Edit1, tables_.TcRowVars); }
void TFormTabCont::LbYClick() { Recompute(*LbY, *LbX, *Edit2, tables_.TcColVars); }

// Takes the grid by value so that callers can move their working copy in. The default row height
// is set again after the new grid is in place.
void TFormTabCont::ShowTable(vorn::StringGrid grid) {
  tableModel_->SetGrid(std::move(grid));
  StgrdTabCont->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
}

void TFormTabCont::BitBtn2Click() {
  // Counts of atoms of an older table would be drawn as this table's.
  vorn::RequireCurrentAtoms(state_);
  PageControl1->setCurrentWidget(TabSheet2);
  // The build works on a copy. If it throws or is cancelled, the lines after RunStep are skipped
  // and the model, the drawing and the tab marks stay as they were.
  vorn::StringGrid grid = tableModel_->Grid();
  const vorn::TextCollator collator = vorn::TextCollator::ForUser();
  // The lambda captures locals by reference, so it must be finished when RunStep returns. It
  // touches no widget; the grid is shown afterwards, in this handler.
  prompts_.RunStep(this, QStringLiteral("See Table"), [&](vorn::StepProgress& progress) {
    vorn::BuildContingencyTable(tables_, state_, grid, collator, &progress);
  });
  ShowTable(std::move(grid));
  shownView_ = vorn::TableView::Build;
  DrawPicture();
  MarkOldResults();
}

// Needs a built table, since tables_.Table is dereferenced unchecked; BitBtn2Click calls it after
// a successful build. A picture of 1000 bands is painted here, while one of 1001 waits unless the
// graph page is already open.
void TFormTabCont::DrawPicture() {
  // The layout is replaced at once even when painting is put off, so copying or saving the picture
  // already works from the new table.
  drawing_ = vorn::LayOutParallelSets(tables_.Table->Picture, kPictureWidth, kPictureHeight);
  hasPicture_ = true;
  // A large table's picture (hundreds of thousands of bands) takes seconds
  // to paint: it waits until its page is opened, so the table shows at once.
  if (drawing_.bands.size() <= kBandsPaintedAtOnce || PageControl1->currentWidget() == TbShtGrafCParall) {
    picturePending_ = false;
    Image1->setPixmap(QPixmap::fromImage(Paint(drawing_)));
    StatusBar1->showMessage(QStringLiteral("%1 axes, %2 individuals")
                                .arg(tables_.Table->Picture.Axes.size())
                                .arg(tables_.Table->Picture.Total));
  } else {
    picturePending_ = true;
    // Removes the previous table's picture, which would otherwise stay beside the new table's
    // status text.
    Image1->clear();
    StatusBar1->showMessage(
        QStringLiteral("%1 axes, %2 individuals: the picture is painted when this page opens")
            .arg(tables_.Table->Picture.Axes.size())
            .arg(tables_.Table->Picture.Total));
  }
}

// Does nothing unless DrawPicture has put the painting off, so it can be called on any opening of
// the page.
void TFormTabCont::PaintPendingPicture() {
  if (!picturePending_) return;
  QImage painted;
  const vorn::ParallelSetsDrawing& drawing = drawing_;
  try {
    // The step paints into a local QImage from the layout it reads by reference, so drawing_ must
    // not change while it runs. The pixmap is made after RunStep returns, as pixmaps belong to the
    // GUI thread.
    prompts_.RunStep(this, QStringLiteral("Parallel sets"),
                     [&](vorn::StepProgress& progress) { painted = Paint(drawing, &progress); });
  } catch (const vorn::StepCancelled&) {
    // picturePending_ is still true at this point, which is why opening the page again makes
    // another attempt. The rethrow passes the cancellation on to the caller's RunHandler.
    StatusBar1->showMessage(
        QStringLiteral("The picture was not painted (cancelled): open this page again to paint it."));
    throw;
  }
  picturePending_ = false;
  Image1->setPixmap(QPixmap::fromImage(std::move(painted)));
  StatusBar1->showMessage(QStringLiteral("%1 axes, %2 individuals")
                              .arg(tables_.Table->Picture.Axes.size())
                              .arg(tables_.Table->Picture.Total));
}

// Help topic 59: the page of this window in the user guide.
void TFormTabCont::BitBtn3Click() { ShowHelpTopic(prompts_, this, 59); }

void TFormTabCont::ShowView(vorn::TableView view) {
  // The view is made on a copy, so when the call below throws, neither the shown grid nor
  // shownView_ changes. The vorn:: is needed there: without it the name would find this member
  // function instead of the free one.
  vorn::StringGrid grid = tableModel_->Grid();
  vorn::ShowView(tables_, grid, view);
  ShowTable(std::move(grid));
  shownView_ = view;
}

void TFormTabCont::BitBtnFrqAbsClick() { ShowView(vorn::TableView::Absolute); }
void TFormTabCont::BitBtnFrqRelatClick() { ShowView(vorn::TableView::Relative); }
void TFormTabCont::BitBtnLogClick() { ShowView(vorn::TableView::Logarithm); }
void TFormTabCont::BitBtnResidClick() { ShowView(vorn::TableView::Residuals); }

void TFormTabCont::BitBtnTestChi2Click() {
  // A test of rows that are gone would read as one of the table on screen.
  vorn::NeedCurrentTable(tables_, state_.Versions);
  // RunChiSquareTest below is handed the displayed grid rather than the stored table, so what the
  // Table tab shows at this moment matters and is checked before any work starts.
  vorn::NeedCounts(tableModel_->Grid());
  // The Monte Carlo p of a sparse table draws ten thousand tables: on a
  // worker, with progress and Cancel when it takes long, and first, so that
  // a cancelled test leaves the last test's results as they were.
  vorn::CellMeanings meanings;
  // A copy of the shared pointer keeps this table alive through the step. NeedCurrentTable has
  // already refused the case where there is none.
  const auto table = tables_.Table;
  prompts_.RunStep(this, QStringLiteral("CHI2 Test"), [&](vorn::StepProgress& progress) {
    meanings = vorn::MeaningOfCells(*table, vorn::kMonteCarloTables, &progress, false);
  });

  // From here on results are replaced. The Chi2 grid is again a copy, put into its model after the
  // test has returned.
  vorn::StringGrid chi2 = chi2Model_->Grid();
  DialogMessages messages(prompts_);
  vorn::RunChiSquareTest(tables_, tableModel_->Grid(), chi2, messages);
  PageControl1->setCurrentWidget(TabSheet3);
  chi2Model_->SetGrid(std::move(chi2));

  vorn::StringGrid cells = cellsModel_->Grid();
  // The grid and the summary line are both made from the same meanings, so the two cannot
  // disagree.
  vorn::ShowCellMeanings(cells, tables_.Table, meanings);
  cellsModel_->SetGrid(std::move(cells));
  CellSummary->setText(ToQString(vorn::CellMeaningsSummary(meanings)));
  MarkOldResults();
}

void TFormTabCont::GuardaTCClick() {
  vorn::NeedCurrentTable(tables_, state_.Versions);
  const QString name = prompts_.SaveFileName(this, lastSaveName_);
  if (name.isEmpty()) return;  // a cancelled dialog saves nothing
  // The name is kept before the confirmation, so it is offered again next time even if the user
  // then declines.
  lastSaveName_ = name;
  // The confirmation names the files that are written, not the name typed.
  const std::string path = vorn::MakeDbfFileName(PathFromQString(name), "TC");
  const std::string columns = vorn::ColumnsListPath(tableModel_->Grid(), path);
  QString question = QStringLiteral("Save") + QString::fromLocal8Bit(path) + QStringLiteral("?");
  // An empty path means there is no separate list of columns to mention. Otherwise a table of 12
  // column categories is announced as having fields C1 to C12.
  if (!columns.empty())
    question += QStringLiteral(
                    "\n\nThe column fields are named C1 to C%1; the category of each column is "
                    "written beside the table in %2.")
                    .arg(tables_.TcNumCols)
                    .arg(QString::fromLocal8Bit(columns));
  if (!prompts_.Confirm(this, question)) return;
  try {
    // The grid is passed as it is displayed, so the view chosen last is the one handed over for
    // saving; the row and column counts come from the built table.
    vorn::SaveTableAsDbf(tableModel_->Grid(), tables_.TcNumRows, tables_.TcNumCols, path);
  } catch (const vorn::VornError& error) {
    // A VornError raised while writing is shown here under its own heading; other exceptions go on
    // to the handler that wraps the click.
    prompts_.ShowError(this, QStringLiteral("Erro de ficheros\n\n") + ToQString(error.what()));
  }
}

// The functions capture this and read drawing_ when they are called, so the source can be
// installed on the label before a table exists and always gives the latest layout. Until the first
// table the size is empty. Painting starts from the layout, not the label's pixmap, so it works
// while the screen picture is still pending. The last function refuses a table whose rows are
// gone.
PictureSource TFormTabCont::SetsPicture() {
  return {[this](QPainter& painter, const QRect&) { PaintOn(painter, drawing_); },
          [this] { return hasPicture_ ? QSize(kPictureWidth, kPictureHeight) : QSize(); },
          {},
          [this] { return vorn::ParallelSetsSvg(drawing_); },
          [this] { vorn::NeedCurrentTable(tables_, state_.Versions); }};
}

void TFormTabCont::SavePictureClick() {
  // The picture is of the table on the tab: of an older table it is refused
  // as saving the table itself is.
  vorn::NeedCurrentTable(tables_, state_.Versions);
  const QString name = prompts_.SaveFileName(this, lastPictureName_);
  if (name.isEmpty()) return;
  // Kept apart from lastSaveName_, so saving a picture does not change the name offered for the
  // table.
  lastPictureName_ = name;
  SavePictureFile(SetsPicture(), name, windowTitle());
}

}  // namespace vorn::ui

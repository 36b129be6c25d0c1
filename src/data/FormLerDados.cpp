/*
 * Runs a window that shows the working table in a grid, sorts it by a key and summarises one field
 * as a frequency table and bar chart. For a sort, the chooser's selection becomes text in the key
 * box, and a double-click there replaces the table in state_ and binds the grid to it. For a
 * summary, the counts, their field and the table version are kept in members, from which the chart
 * can be redrawn without the table. MarkOldResults compares that version with the current one
 * after each change of rows. SetFieldChooser has to be called before fields can be asked for.
 */
#include "data/FormLerDados.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Collation.h"
#include "core/Errors.h"
#include "data/FieldFreqs.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"
#include "data/WorkTableModel.h"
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

QPushButton* StripButton(QWidget* parent, const char* name, ButtonPicture picture, const QString& hint) {
  QPushButton* button = PictureButton(parent, name, picture, hint, QSize(28, 28));
  button->setFixedSize(38, 38);
  return button;
}

}  // namespace

// Pairs distinct[i] with counts[i + 1] and stops at the shorter of the two lists. All pairs are
// handed to FillBarChart, and the limit on bars travels in the style.
void FreqChartInOrder(QChartView& view, const QStringList& title, QHorizontalBarSeries& series,
                      const vorn::VectI& counts, const std::vector<std::string>& distinct) {
  const int m = std::min(static_cast<int>(distinct.size()), vorn::UsableCount(counts));
  std::vector<ChartBar> bars;
  // A negative m cast to size_t would become a huge reservation, hence the floor of 0.
  bars.reserve(static_cast<size_t>(std::max(m, 0)));
  for (int i = 0; i < m; ++i)
    bars.push_back(
        ChartBar{distinct[static_cast<size_t>(i)], static_cast<double>(counts[static_cast<size_t>(i) + 1])});
  BarChartStyle style;
  style.Border = QColor(160, 0, 0);
  style.ShadeFrom = QColor(255, 150, 150);
  style.MaxBars = kMaxChartBars;
  // The chart stands in a scroll box: it grows so that every value has its line.
  style.GrowToLabels = true;
  FillBarChart(view, series, title, bars, style);
}

// browser_ starts out pointing at the window's own state, so it is valid even if SetBrowserState
// is not called. ownBrowser_ is declared before browser_ in the class and is therefore built
// first, which this initialiser depends on.
TFormLerDados::TFormLerDados(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ownBrowser_(std::make_unique<vorn::BrowserState>()),
      browser_(ownBrowser_.get()),
      state_(state),
      prompts_(prompts) {
  setObjectName(QStringLiteral("FormLerDados"));
  CloseOnEscape(*this);
  setWindowTitle(QStringLiteral("Vorn - Tessaly - Read Data"));
  InstallCloseKeys(*this, true);
  setWindowIcon(QIcon(ProgramPicture(64)));
  resize(1040, 640);

  // --- top strip: instruction, statistics and the sort key -------------------
  auto* top = new QWidget(this);
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(6, 4, 6, 4);

  Label1 =
      new QLabel(QStringLiteral("If Necessary Change Fields Position. After that Double Click to Sort"), top);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->setAutoFillBackground(true);
  QPalette instruction = Label1->palette();
  instruction.setColor(QPalette::Window, Qt::yellow);
  instruction.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(instruction);
  Label1->setContentsMargins(6, 4, 6, 4);

  BitBtn1 = StripButton(top, "BitBtn1", ButtonPicture::BasicStatistics, QStringLiteral("Basic statistics"));
  BtSelDados = StripButton(top, "BtSelDados", ButtonPicture::BrowseData, QString());
  BtSelDados->hide();
  BitBtOrdenar = StripButton(top, "BitBtOrdenar", ButtonPicture::SortData,
                             QStringLiteral("Sort data using an editable  list of fields"));
  EditNomCamps = new QLineEdit(top);
  EditNomCamps->setObjectName(QStringLiteral("EditNomCamps"));
  EditNomCamps->setToolTip(QStringLiteral("Edit key using mark, copy cut, paste"));
  EditNomCamps->setMinimumWidth(260);
  // A double-click sorts; the box keeps every other mouse gesture of an edit.
  EditNomCamps->installEventFilter(this);
  GiveShortcut(*BitBtn1, QKeySequence(Qt::ALT | Qt::Key_S), QStringLiteral("Basic statistics"));
  GiveShortcut(*BitBtOrdenar, QKeySequence(Qt::ALT | Qt::Key_K), QStringLiteral("Sort key"));
  BtSaveChart = MakeButton(top, "BtSaveChart", QStringLiteral("Save Chart..."), QRect());
  BtSaveChart->setToolTip(QStringLiteral("Save the bar chart as a PNG or SVG picture"));

  topRow->addWidget(BitBtn1);
  topRow->addWidget(BtSelDados);
  topRow->addSpacing(12);
  topRow->addWidget(BitBtOrdenar);
  topRow->addWidget(EditNomCamps, 1);
  topRow->addSpacing(12);
  topRow->addWidget(Label1);
  topRow->addStretch(1);
  topRow->addWidget(BtSaveChart);

  // --- left panel: the tabs; right panel: the chart area ----------------------
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);

  Panel2 = new QFrame(Splitter1);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* leftColumn = new QVBoxLayout(Panel2);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  PgCtrlDados = new QTabWidget(Panel2);
  PgCtrlDados->setObjectName(QStringLiteral("PgCtrlDados"));
  leftColumn->addWidget(PgCtrlDados);

  TbshtDados = new QWidget();
  TbshtDados->setObjectName(QStringLiteral("TbshtDados"));
  auto* dataColumn = new QVBoxLayout(TbshtDados);
  dataColumn->setContentsMargins(2, 2, 2, 2);
  DBGrid1 = new QTableView(TbshtDados);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  PrepareGridView(*DBGrid1);
  DataGridModel = new WorkTableModel(this);
  DataGridModel->SetReadOnly(true);
  DBGrid1->setModel(DataGridModel);
  InstallDataGridCopy(*DBGrid1, &prompts_);
  InstallDeleteKey(*DBGrid1, prompts_, [this] { DeleteRecords(); });
  // Whole rows are selected, several at a time if wanted, since deletion works on the records
  // selected in this grid.
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UseFixedRowHeights(*DBGrid1);
  DBNavigator1 = new DataNavigator(*DBGrid1, false, TbshtDados);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  ConnectClick(DBNavigator1->AddDeleteButton(), this, prompts_, &TFormLerDados::DeleteRecords);
  dataColumn->addWidget(DBNavigator1, 0, Qt::AlignLeft);
  dataColumn->addWidget(DBGrid1, 1);
  PgCtrlDados->addTab(TbshtDados, QStringLiteral("Data"));

  TbShtTabFreqs = new QWidget();
  TbShtTabFreqs->setObjectName(QStringLiteral("TbShtTabFreqs"));
  auto* freqColumn = new QVBoxLayout(TbShtTabFreqs);
  freqColumn->setContentsMargins(2, 2, 2, 2);
  GradeFreqs = new QTableView(TbShtTabFreqs);
  GradeFreqs->setObjectName(QStringLiteral("GradeFreqs"));
  vorn::StringGrid frequencies;
  frequencies.ClearSelection();  // nothing is highlighted before the user picks it
  // The window owns this model through a unique_ptr and keeps it for its whole life; later
  // summaries replace the grid inside it, so the view stays bound to the same model.
  freqGridModel_ = std::make_unique<StringGridModel>(std::move(frequencies));
  BindGridView(*GradeFreqs, *freqGridModel_, &prompts_);
  freqColumn->addWidget(GradeFreqs);
  PgCtrlDados->addTab(TbShtTabFreqs, QStringLiteral("Frequency Table"));

  Panel3 = new QFrame(Splitter1);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* rightColumn = new QVBoxLayout(Panel3);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(Panel3);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setBackgroundRole(QPalette::Base);
  // A resizable widget is stretched to fill the scroll area, and scroll bars appear once its
  // minimum size exceeds the visible space.
  ScrollBox1->setWidgetResizable(true);
  rightColumn->addWidget(ScrollBox1);
  auto* chart = new QChart();
  chart->legend()->hide();
  Series1 = new QHorizontalBarSeries(chart);
  Series1->setObjectName(QStringLiteral("Series1"));
  Series1->setLabelsVisible(false);
  chart->addSeries(Series1);
  GarfBarras = new QChartView(chart);  // the view owns the chart
  GarfBarras->setObjectName(QStringLiteral("GarfBarras"));
  GarfBarras->setRenderHint(QPainter::Antialiasing);
  GarfBarras->setMinimumSize(300, 240);
  // The chart can be copied, or saved as PNG (1x to 3x) or SVG.
  InstallPictureMenu(*GarfBarras, prompts_,
                     {[this](QPainter& painter, const QRect& place) { GarfBarras->render(&painter, place); },
                      [this] { return GarfBarras->isHidden() ? QSize() : GarfBarras->size(); }});
  ScrollBox1->setWidget(GarfBarras);
  GarfBarras->hide();  // shown by the first summary

  // Panel2 must be index 0 and Panel3 index 1: the stretch factors below and the sizes in
  // SetPanel2Width go by position.
  Splitter1->addWidget(Panel2);
  Splitter1->addWidget(Panel3);
  // The left panel keeps its width when the window grows; the chart takes the rest.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(top);
  column->addWidget(Splitter1, 1);
  column->addWidget(StatusBar1);

  // This has to follow the creation of the window's layout, because SetPanel2Width activates that
  // layout and then reads the splitter's width.
  SetPanel2Width(640);

  ConnectClick(BitBtOrdenar, this, prompts_, &TFormLerDados::BitBtOrdenarClick);
  ConnectClick(BitBtn1, this, prompts_, &TFormLerDados::BitBtn1Click);
  ConnectClick(BtSelDados, this, prompts_, &TFormLerDados::BtSelDadosClick);
  ConnectClick(BtSaveChart, this, prompts_, &TFormLerDados::SaveChart);
}

// Defaulted here rather than in the header, because the unique_ptr members need the complete types
// of BrowserState and StringGridModel to delete them.
TFormLerDados::~TFormLerDados() = default;

// Fields are compared only when one table replaces a different one; binding null or the same table
// again clears neither the key nor the summary. The comparison has to come before SetTable, which
// takes over the pointer in table, and the local copy in before keeps the former table alive
// meanwhile.
void TFormLerDados::BindTable(std::shared_ptr<vorn::WorkTable> table) {
  const std::shared_ptr<vorn::WorkTable> before = DataGridModel->Table();
  if (before && table && before != table) {
    // A key or a summary of fields the new table lacks would name fields
    // that are not there.
    const std::string key = FromQString(EditNomCamps->text());
    if (!vorn::KeyFieldsKept(*before, *table, key)) EditNomCamps->clear();
    if (freqBuiltOn_ != 0 && !vorn::HasSameField(*table, freqField_)) ClearFrequencies();
  }
  DataGridModel->SetTable(std::move(table));
  MarkOldResults();
}

// Returns the frequency tab and chart to the state before the first summary. With freqBuiltOn_
// back at 0, a following MarkOldResults finds nothing old and does not redraw the chart.
void TFormLerDados::ClearFrequencies() {
  vorn::StringGrid empty;
  empty.ClearSelection();
  freqGridModel_->SetGrid(std::move(empty));
  Series1->clear();
  GarfBarras->chart()->setTitle(QString());
  GarfBarras->hide();
  freqs_ = vorn::ValueFreqs{};
  freqField_ = vorn::FieldDef{};
  freqBuiltOn_ = 0;
  chartMarked_ = false;
}

// Can be called at any time and as often as needed: the tab text is rebuilt from its plain form,
// so the star does not pile up, and an empty note removes earlier tool tips.
void TFormLerDados::MarkOldResults() {
  const bool old = freqBuiltOn_ != 0 && !state_.Versions.SameRows(freqBuiltOn_);
  const QString note = old ? QString::fromUtf8(state_.Versions.OldNote(
                                 state_.Versions.LastWithSameRows(freqBuiltOn_), "Basic statistics"))
                           : QString();
  const int index = PgCtrlDados->indexOf(TbShtTabFreqs);
  PgCtrlDados->setTabText(index,
                          QStringLiteral("Frequency Table") + (old ? QStringLiteral(" *") : QString()));
  PgCtrlDados->setTabToolTip(index, note);
  GradeFreqs->setToolTip(note);
  GarfBarras->setToolTip(note);
  // Redraws only when the mark has to change. After a deletion old is true and chartMarked_ false,
  // so the chart is drawn once with the star; the next call finds both true and leaves it alone.
  if (freqBuiltOn_ != 0 && old != chartMarked_) DrawChart(old);
}

// Reads only freqs_ and freqField_, never the table, so a summary can be drawn again after the
// rows it counted are gone. Both must be set before the call.
void TFormLerDados::DrawChart(bool old) {
  // The title carries the mark, so that a saved or copied chart has it too.
  QStringList title{ToQString(freqField_.Name) + (old ? QStringLiteral(" *") : QString())};
  const auto values = static_cast<int>(freqs_.distinct.size());
  // With 2001 values a second title line tells that bars are left out; with exactly 2000 all are
  // drawn and the line is not added.
  if (values > kMaxChartBars)
    title << QStringLiteral("(the first %1 of %2 values; the table lists them all)")
                 .arg(kMaxChartBars)
                 .arg(values);
  FreqChartInOrder(*GarfBarras, title, *Series1, freqs_.counts, freqs_.distinct);
  chartMarked_ = old;
}

void TFormLerDados::SetPanel2Width(int width) {
  // Lay the window out first, so that the splitter knows its own width even
  // before the window has been shown.
  layout()->activate();
  // The handle takes part of the width. If the splitter is 1040 wide and its handle 5, a width of
  // 400 leaves 635 for the chart; a panel wider than the splitter still leaves the chart 1.
  const int total = Splitter1->width() - Splitter1->handleWidth();
  Splitter1->setSizes({width, std::max(total - width, 1)});
}

const vorn::StringGrid& TFormLerDados::FreqGrid() const { return freqGridModel_->Grid(); }

void TFormLerDados::ShowDataTab() { PgCtrlDados->setCurrentWidget(TbshtDados); }

// Returning true ends the event here, so the edit box does not also select the word under the
// mouse. The sort can throw, and Qt does not support exceptions leaving an event handler, so it is
// started through RunHandler.
bool TFormLerDados::eventFilter(QObject* object, QEvent* event) {
  if (object == EditNomCamps && event->type() == QEvent::MouseButtonDblClick) {
    RunHandler(prompts_, this, [this] { EditNomCampsDblClick(); });
    return true;
  }
  return QWidget::eventFilter(object, event);
}

// Guards the handlers that dereference state_.WorkDataSet: on false the user has already been told
// why, and the caller just returns.
bool TFormLerDados::HaveTable() {
  if (state_.WorkDataSet) return true;
  std::string reply;
  MsgDialog(prompts_, "No table has been read yet: press Read Data in the main window first.",
            MessageKind::Information, MessageButtons::Ok, reply, this);
  return false;
}

// Needs a table, so callers check HaveTable first. The list is filled anew each time and thus
// follows the fields of the current table. The dialog's result is not passed on; callers look at
// the selection alone.
void TFormLerDados::AskFields(bool multiple) {
  if (!chooser_) throw vorn::VornError("The field chooser of the data browser is missing.");
  std::vector<std::string> fieldNames;
  vorn::FieldNamesToList(*state_.WorkDataSet, fieldNames);
  FillListBoxFromList(*chooser_->ListBox1, false, multiple, fieldNames);
  prompts_.Exec(*chooser_);
}

// Only writes the key, replacing what the box held. The order of the table stays as it is until
// the box is double-clicked, which leaves room to edit the key.
void TFormLerDados::BitBtOrdenarClick() {
  ShowDataTab();
  if (!HaveTable()) return;
  // However the chooser is closed, the key is built from its selection.
  AskFields(true);
  EditNomCamps->setText(ToQString(vorn::SortKeyText(vorn::MembersOf(SelectedItems(*chooser_->ListBox1)))));
}

void TFormLerDados::EditNomCampsDblClick() {
  if (!HaveTable()) return;
  // Checked whole before the order changes: a refused key leaves it as it was.
  const std::string key = FromQString(EditNomCamps->text());
  // A key of no field asks for the steps that make one, named as the
  // window shows them.
  if (key.find_first_not_of("; ") == std::string::npos) {
    throw vorn::VornError(
        "Choose the key fields first: press the sort button beside the key box, click the fields in the "
        "list, then double-click the key box.");
  }
  const vorn::TextCollator collator = vorn::TextCollator::ForUser();
  // The sorted table is built aside and applied after the step has returned. An exception leaving
  // the step therefore skips the replacement, the grid update and the signal together.
  vorn::SortedTable sorted;
  prompts_.RunStep(this, QStringLiteral("Sort"), [&](vorn::StepProgress& progress) {
    sorted = vorn::SortTable(state_, key, collator, &progress);
  });
  vorn::ApplySortedTable(state_, *browser_, std::move(sorted));
  // The grid model holds its own pointer to a table, so it has to be given the one state_ now
  // refers to.
  DataGridModel->SetTable(state_.WorkDataSet);
  DBGrid1->setVisible(true);
  emit OrderChanged();
}

// Counts the chosen field, then fills the table, the stored summary and the chart in that order.
// If the counting throws, the former summary is still whole, since nothing but the front tab has
// changed by then.
void TFormLerDados::BitBtn1Click() {
  PgCtrlDados->setCurrentWidget(TbShtTabFreqs);
  if (!HaveTable()) return;
  AskFields(false);
  int32_t position = 0;
  const std::string field = FirstSelectedItem(*chooser_->ListBox1, position);
  if (position == 0) return;  // a table without fields has nothing to summarise

  vorn::ValueFreqs freqs = vorn::FieldValueFreqs(*state_.WorkDataSet, field, vorn::TextCollator::ForUser());
  SetPanel2Width(400);
  // Works on a copy and puts it back in one piece, so the view does not see a half-filled table.
  vorn::StringGrid grid = freqGridModel_->Grid();
  vorn::FreqTableInOrder(freqs.distinct, freqs.counts, grid, vorn::UserDecimalSeparatorText());
  freqGridModel_->SetGrid(std::move(grid));
  SetSaveName(*GradeFreqs, QStringLiteral("frequencies-") + ToQString(field));
  SetSaveName(*GarfBarras, QStringLiteral("frequencies-") + ToQString(field));
  // Moved only now, because FreqTableInOrder above still reads freqs.
  freqs_ = std::move(freqs);
  // Looked up by the same name as the counting used, so the stored definition belongs to the
  // column that was counted, even if two fields share the name.
  freqField_ = state_.WorkDataSet->Field(state_.WorkDataSet->FieldIndex(field));
  freqBuiltOn_ = state_.Versions.Current();
  GarfBarras->show();
  // Draws without the star and resets chartMarked_; MarkOldResults then removes a star and tool
  // tips left on the tab by an earlier, outdated summary.
  DrawChart(false);
  MarkOldResults();
}

void TFormLerDados::BtSelDadosClick() { ShowDataTab(); }

// When no record was deleted, the summary keeps its state and listeners get no signal.
void TFormLerDados::DeleteRecords() {
  if (DeleteSelectedRecords(*DBGrid1, state_, prompts_, this) == 0) return;
  MarkOldResults();
  emit RowsDeleted();
}

// Unlike BindTable, this does not compare fields: the key and the summary stay, and the summary is
// at most marked as old.
void TFormLerDados::TableChanged() {
  DataGridModel->SetTable(state_.WorkDataSet);
  MarkOldResults();
}

void TFormLerDados::SaveChart() {
  QString path = prompts_.SaveFileName(this, QStringLiteral("chart.png"));
  if (path.isEmpty()) return;
  // Only the part after the last dot counts, in lower case: "Chart.SVG" is saved as SVG, "chart"
  // becomes "chart.png", and "chart.final" is refused.
  QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix.isEmpty()) {
    path += QStringLiteral(".png");
    suffix = QStringLiteral("png");
  }
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg"))
    throw vorn::VornError("The chart is saved as a .png or a .svg picture, not as ." + FromQString(suffix) +
                          ".");
  // Drawn at its size on screen, or a readable size while it is hidden.
  const QSize size = GarfBarras->isVisible() ? GarfBarras->size() : QSize(640, 480);
  // A view that is not visible is given the size the picture will have, so that it is rendered at
  // the dimensions reported to SavePictureFile.
  if (!GarfBarras->isVisible()) GarfBarras->resize(size);
  SavePictureFile({[this](QPainter& painter, const QRect& place) { GarfBarras->render(&painter, place); },
                   [size] { return size; }},
                  path, GarfBarras->chart()->title());
}

}  // namespace vorn::ui

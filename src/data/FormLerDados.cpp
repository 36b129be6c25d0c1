#include "data/FormLerDados.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "data/WorkTableModel.h"
#include "ui/ButtonPictures.h"
#include "ui/Controls.h"
#include "ui/DataNavigator.h"
#include "ui/GridModel.h"
#include "ui/Prompts.h"

namespace vorn::ui {

namespace {

QPushButton* StripButton(QWidget* parent, const char* name, ButtonPicture picture, const QString& hint) {
  QPushButton* button = PictureButton(parent, name, picture, hint, QSize(28, 28));
  button->setFixedSize(38, 38);
  return button;
}

}  // namespace

TFormLerDados::TFormLerDados(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), prompts_(prompts) {
  setObjectName(QStringLiteral("FormLerDados"));
  setWindowTitle(QStringLiteral("Vorn - Tessaly - Read Data"));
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

  topRow->addWidget(BitBtn1);
  topRow->addWidget(BtSelDados);
  topRow->addSpacing(12);
  topRow->addWidget(BitBtOrdenar);
  topRow->addWidget(EditNomCamps, 1);
  topRow->addSpacing(12);
  topRow->addWidget(Label1);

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
  DataGridModel = new WorkTableModel(this);
  DataGridModel->SetReadOnly(true);
  DBGrid1->setModel(DataGridModel);
  InstallDataGridCopy(*DBGrid1, &prompts_);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UseFixedRowHeights(*DBGrid1);
  DBNavigator1 = new DataNavigator(*DBGrid1, false, TbshtDados);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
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
  rightColumn->addWidget(ScrollBox1);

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

  SetPanel2Width(640);
}

TFormLerDados::~TFormLerDados() = default;

void TFormLerDados::BindTable(std::shared_ptr<vorn::WorkTable> table) {
  DataGridModel->SetTable(std::move(table));
}

void TFormLerDados::SetPanel2Width(int width) {
  // Lay the window out first, so that the splitter knows its own width even
  // before the window has been shown.
  layout()->activate();
  const int total = Splitter1->width() - Splitter1->handleWidth();
  Splitter1->setSizes({width, std::max(total - width, 1)});
}

const vorn::StringGrid& TFormLerDados::FreqGrid() const { return freqGridModel_->Grid(); }

void TFormLerDados::ShowDataTab() { PgCtrlDados->setCurrentWidget(TbshtDados); }

}  // namespace vorn::ui

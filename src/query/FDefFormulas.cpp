/*
 * Lays out the query window and connects its controls to handlers that change the shared query and
 * then redraw the result. A term takes three steps: picking a variable lists its values, the arrow
 * button applies the selected ones, and the new support goes to the grid and the size label. The
 * expression lives in query_, not in the widgets, so the lists can be emptied without losing it.
 * Each grid is redrawn by copying it out of its model, changing the copy and setting it back.
 */
#include "query/FDefFormulas.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ClasFund.h"
#include "core/Errors.h"
#include "query/Query.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/GridModel.h"
#include "ui/HelpWindow.h"
#include "ui/ListBoxes.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

TFDefQuery::TFDefQuery(vorn::AnalysisState& state, vorn::QueryState& query, Prompts& prompts, QWidget* parent)
    : QDialog(parent), state_(state), query_(query), prompts_(prompts) {
  setObjectName(QStringLiteral("FDefQuery"));
  setWindowTitle(QStringLiteral("Vorn - Tessaly - k-Way Tables"));
  setFixedSize(620, 440);

  Label1 = MakeLabel(this, "Label1", QStringLiteral(" Variable:"), QRect(8, 8, 180, 18));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(8, 28, 180, 300);
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Variable Values:"), QRect(196, 8, 150, 18));
  ListBox2 = new QListWidget(this);
  ListBox2->setObjectName(QStringLiteral("ListBox2"));
  ListBox2->setGeometry(196, 28, 150, 300);
  // A term may take several values of its variable, so this list allows a multiple selection;
  // ListBox1 keeps the single selection Qt gives by default.
  ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
  BitBtnActualiza = MakeButton(this, "BitBtnActualiza", QStringLiteral("--->"), QRect(354, 150, 50, 30));
  Label3 = MakeLabel(this, "Label3", QStringLiteral("Expression Data Support"), QRect(412, 8, 200, 18));

  StrGrdResult = new QTableView(this);
  StrGrdResult->setObjectName(QStringLiteral("StrGrdResult"));
  StrGrdResult->setGeometry(412, 28, 200, 300);
  QFont bold = StrGrdResult->font();
  bold.setBold(true);
  StrGrdResult->setFont(bold);
  StrGrdResult->verticalHeader()->setDefaultSectionSize(24);
  vorn::StringGrid result(3, 5, 1, 1);
  result.ClearSelection();  // nothing is highlighted before a term is applied
  resultModel_ = std::make_unique<StringGridModel>(std::move(result));
  BindGridView(*StrGrdResult, *resultModel_, &prompts_);
  LabelResultSize = MakeLabel(this, "LabelResultSize", QString(), QRect(8, 376, 604, 40));
  LabelResultSize->setWordWrap(true);
  LabelResultSize->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // Writes to Label3, StrGrdResult and LabelResultSize, so it can run only once all three exist.
  ShowResultSize();

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("New Expression"), QRect(8, 340, 180, 30));
  BitBtn3 =
      MakeButton(this, "BitBtn3", QStringLiteral("Expand Current  Expression"), QRect(196, 340, 208, 30));
  BitBtTerminar = MakeButton(this, "BitBtTerminar", QStringLiteral("OK"), QRect(412, 340, 96, 30));
  BitBtTerminar->setIcon(ButtonIcon(ButtonPicture::Ok));
  BitBtnExplicar = MakeButton(this, "BitBtnExplicar", QStringLiteral("&HELP"), QRect(516, 340, 96, 30));

  // The popup of the window and of the variables list, its one entry the
  // default; Ctrl+E works anywhere in the window.
  PMEstBas = new QMenu(this);
  PMEstBas->setObjectName(QStringLiteral("PMEstBas"));
  EstBas = PMEstBas->addAction(QStringLiteral("Basic Statistics"));
  EstBas->setObjectName(QStringLiteral("EstBas"));
  EstBas->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  EstBas->setShortcutContext(Qt::WindowShortcut);
  EstBas->setCheckable(true);
  EstBas->setChecked(true);
  PMEstBas->setDefaultAction(EstBas);
  // A window-wide shortcut works through the window of a widget that holds the action. The popup
  // is a window of its own, so the dialog must hold the action too for Ctrl+E to work while the
  // menu is closed.
  addAction(EstBas);
  for (QWidget* owner : {static_cast<QWidget*>(this), static_cast<QWidget*>(ListBox1)}) {
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(owner, &QWidget::customContextMenuRequested, this,
            [this, owner](const QPoint& at) { PMEstBas->popup(owner->mapToGlobal(at)); });
  }
  // Triggering a checkable action flips its mark before this runs. Setting the mark again emits
  // toggled, not triggered, so the handler does not start a second time.
  connect(EstBas, &QAction::triggered, this, [this] {
    EstBas->setChecked(true);  // the entry keeps its mark: it is a command
    RunHandler(prompts_, this, [this] { EstBasClick(); });
  });

  EstBasWindow = new QDialog(this);
  EstBasWindow->setObjectName(QStringLiteral("EstBasWindow"));
  EstBasWindow->setWindowTitle(QStringLiteral("Vorn - Basic Statistics"));
  EstBasWindow->resize(380, 320);
  StrGrdEstBas = new QTableView(EstBasWindow);
  StrGrdEstBas->setObjectName(QStringLiteral("StrGrdEstBas"));
  auto* statsColumn = new QVBoxLayout(EstBasWindow);
  statsColumn->addWidget(StrGrdEstBas);
  statsModel_ = std::make_unique<StringGridModel>(vorn::StringGrid(3, 2, 0, 1));
  BindGridView(*StrGrdEstBas, *statsModel_, &prompts_);

  connect(ListBox1, &QListWidget::itemSelectionChanged, this,
          [this] { RunHandler(prompts_, this, [this] { ListBox1Click(); }); });
  ConnectClick(BitBtnActualiza, this, prompts_, &TFDefQuery::BitBtnActualizaClick);
  ConnectClick(BitBtn1, this, prompts_, &TFDefQuery::BitBtn1Click);
  ConnectClick(BitBtn3, this, prompts_, &TFDefQuery::BitBtn3Click);
  ConnectClick(BitBtTerminar, this, prompts_, &TFDefQuery::BitBtTerminarClick);
  ConnectClick(BitBtnExplicar, this, prompts_, &TFDefQuery::BitBtnExplicarClick);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
  // one of them. The loop must follow the creation of the last button, since it reaches only those
  // that exist.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

// Defined here, where StringGridModel is a complete type: the unique_ptr members need that to
// delete their models, and the header only declares the class.
TFDefQuery::~TFDefQuery() = default;

const vorn::StringGrid& TFDefQuery::ResultGrid() const { return resultModel_->Grid(); }
const vorn::StringGrid& TFDefQuery::BasicStatisticsGrid() const { return statsModel_->Grid(); }

// Runs at every activation, not just the first, so coming back from another window also empties
// the lists and checks the result against the table.
bool TFDefQuery::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TFDefQuery::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first time, beside the graph window (which sits at the top left):
  // at the right edge of the screen.
  if (placed_) return;
  // Set once, so a later show leaves the window where the user moved it. On a screen whose free
  // area spans 0 to 1919, a frame 630 wide goes to x = 1289; the max keeps the left edge visible
  // when the screen is narrower than the frame.
  placed_ = true;
  if (const QScreen* shown = screen()) {
    const QRect free = shown->availableGeometry();
    move(std::max(free.left(), free.right() - frameGeometry().width()), free.top() + 80);
  }
}

void TFDefQuery::FormActivate() {
  // Back in the window, the user starts again from "New Expression" or
  // "Expand Current  Expression"; the expression and its grid stay.
  const QSignalBlocker quietVariables(ListBox1);
  const QSignalBlocker quietValues(ListBox2);
  ListBox1->clear();
  ListBox2->clear();
  TableChanged();
}

void TFDefQuery::TableChanged() {
  // A changed SupportBuiltOn is the sign that the support was carried over, and only then is the
  // grid redrawn. The size text is refreshed in both cases, because a result that was not carried
  // may now belong to an older table.
  const vorn::TableVersion before = query_.SupportBuiltOn;
  vorn::CarryQuerySupport(query_, state_.Versions);
  if (query_.SupportBuiltOn != before) {
    // Carried to new row numbers: the grid lists them.
    vorn::StringGrid grid = resultModel_->Grid();
    vorn::ShowQuerySupport(query_.QuerySupport, grid);
    resultModel_->SetGrid(std::move(grid));
  }
  ShowResultSize();
}

void TFDefQuery::ShowResultSize() {
  const QString text = QString::fromUtf8(vorn::QueryResultSizeText(query_, state_.Versions));
  LabelResultSize->setText(text);
  // Version 0 is never marked as old. A support built on version 3 while the table is at 4 gets
  // the asterisk and the tooltip; at equal versions both are removed.
  const bool old = query_.SupportBuiltOn != 0 && query_.SupportBuiltOn != state_.Versions.Current();
  Label3->setText(QStringLiteral("Expression Data Support") + (old ? QStringLiteral(" *") : QString()));
  StrGrdResult->setToolTip(old ? text : QString());
}

void TFDefQuery::ListVariables() {
  raise();
  activateWindow();
  // Keeps the refill from being taken for a pick by the user, which would change the variable held
  // in query_.
  const QSignalBlocker quiet(ListBox1);
  FillListBoxNameKind(*ListBox1, false, false, state_.NodeFieldNames, state_.NodeFieldKinds);
}

void TFDefQuery::BitBtn1Click() {
  ListVariables();
  // The query is reset before ShowResultSize reads it; the other order would show the size of the
  // expression just dropped.
  vorn::NewQueryExpression(query_);
  vorn::StringGrid grid = resultModel_->Grid();
  vorn::ClearGridColumns(grid);
  resultModel_->SetGrid(std::move(grid));
  ShowResultSize();
}

// Leaves query_ and the result grid as they are, so the next term applies to the current
// expression instead of a new one.
void TFDefQuery::BitBtn3Click() { ListVariables(); }

void TFDefQuery::ListBox1Click() {
  int32_t position = 0;
  // Positions count from 1, and 0 stands for no selection. The position goes unchanged to
  // PickQueryVariable, so the rows of the list must keep the order of the node fields.
  FirstSelectedItem(*ListBox1, position);
  if (position == 0) return;  // an emptied list picks nothing
  vorn::PickQueryVariable(query_, position, state_.AtomVec);
  const QSignalBlocker quiet(ListBox2);
  FillListBoxFromVectS(*ListBox2, true, true, query_.QueryValues);
}

void TFDefQuery::BitBtnActualizaClick() {
  if (vorn::CountOf(state_.AtomVec) <= 0) {
    std::string reply;
    MsgDialog(prompts_, "There are no nodes yet: press IG- Create Nodes in the graph window first.",
              MessageKind::Information, MessageButtons::Ok, reply, this);
    return;
  }
  // The variable comes from query_ and the values from ListBox2. ListBox1Click refreshes both in
  // one step, which keeps the values matched to their variable.
  vorn::ApplyQueryTerm(query_, query_.QueryVarPos, SelectedItems(*ListBox2), state_);
  vorn::StringGrid grid = resultModel_->Grid();
  vorn::ShowQuerySupport(query_.QuerySupport, grid);
  resultModel_->SetGrid(std::move(grid));
  ShowResultSize();
}

void TFDefQuery::BitBtTerminarClick() {
  // A result of an older table is refused and the window stays open.
  vorn::QueryToGroup(query_, state_);
  // Hides rather than destroys the window, so its expression, grid and position are still there
  // when it is shown again.
  hide();
}

// Help topic 153: this window's page of the guide.
void TFDefQuery::BitBtnExplicarClick() { ShowHelpTopic(prompts_, this, 153); }

void TFDefQuery::EstBasClick() {
  // Tests query_ rather than the selection in ListBox1, which is emptied at each activation
  // although the last pick may still hold.
  if (query_.QueryVarPos <= 0 || vorn::CountOf(state_.AtomVec) <= 0)
    throw vorn::VornError("Basic Statistics: pick a variable in the list of variables first.");
  vorn::StringGrid grid = statsModel_->Grid();
  vorn::ShowQueryValueCounts(query_.QuerySupport, query_.QueryVarPos, state_.AtomVec, grid);
  statsModel_->SetGrid(std::move(grid));
  // The same window serves every call: its grid is overwritten, and raise brings it forward if it
  // was already open behind another.
  EstBasWindow->show();
  EstBasWindow->raise();
}

}  // namespace vorn::ui

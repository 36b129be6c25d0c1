/*
 * Lets the user edit the objects of both samples in a grid and tells the caller whether there is
 * anything to take over. Load copies the state into grid items, edits then live only in the grid
 * and its headers, and Rows and Header give them back. Two flags carry the bookkeeping: loading_
 * masks item changes made by the code itself, and changed_ records that something differs since
 * Load. The dialog closes as accepted only when the values pass the check and changed_ is set.
 */
#include "workbench/F_Verdados.h"

#include <QAbstractItemDelegate>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "ui/Controls.h"
#include "ui/Keyboard.h"
#include "ui/Prompts.h"
#include "ui/Text.h"
#include "workbench/WbMessage.h"

namespace vorn::ui {

namespace {

constexpr int kColumns = 5;

QTableWidgetItem* NumberItem(int row) {
  auto* item = new QTableWidgetItem(ToQString(vorn::RowNumberText(row + 1)));
  // Enabled alone, without the selectable and editable flags, keeps the user from typing over a
  // row number.
  item->setFlags(Qt::ItemIsEnabled);
  item->setBackground(QColor(0xF0, 0xF0, 0xF0));
  item->setForeground(ReadableTextOn(QColor(0xF0, 0xF0, 0xF0)));
  return item;
}

QString CellText(const QTableWidget& grid, int row, int col) {
  const QTableWidgetItem* item = grid.item(row, col);
  // A cell that was never given an item yields a null pointer, which reads as empty text.
  return item ? item->text() : QString();
}

}  // namespace

TF_Verdados::TF_Verdados(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setWindowTitle(QStringLiteral("Ver dados"));
  resize(480, 420);
  G = new QTableWidget(this);
  G->setObjectName(QStringLiteral("G"));
  PrepareGridView(*G);
  // Tab leaves the grid from an open cell editor too, keeping the edit.
  G->setItemDelegate(new TabLeavingDelegate(*G));
  G->setColumnCount(kColumns);
  G->setGeometry(8, 8, 360, 404);
  G->verticalHeader()->hide();
  G->verticalHeader()->setDefaultSectionSize(20);
  G->setColumnWidth(0, 40);
  G->setColumnWidth(1, 96);
  G->setColumnWidth(2, 48);
  G->setColumnWidth(3, 80);
  G->setColumnWidth(4, 80);
  // The filter sees keys sent to the grid itself. While a cell is being edited the editor has the
  // focus, so Enter there is picked up through closeEditor below.
  G->installEventFilter(this);
  // Enter in a cell being edited ends the edit there; it then moves on as an
  // Enter outside an edit does.
  connect(G->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            // SubmitModelCache is the hint Qt's delegate gives when Enter ends an edit; Tab and
            // Esc close the editor with other hints. The call is queued so that the editor has
            // finished closing before the current cell moves.
            if (hint == QAbstractItemDelegate::SubmitModelCache) {
              QMetaObject::invokeMethod(
                  this, [this] { RunHandler(prompts_, this, [this] { EnterPressed(); }); },
                  Qt::QueuedConnection);
            }
          });
  connect(G, &QTableWidget::itemChanged, this, [this] {
    // itemChanged also fires when code sets an item or its text, so filling the grid must run with
    // loading_ set or it would count as an edit.
    if (!loading_) changed_ = true;
  });

  B_Ok = MakeButton(this, "B_Ok", QStringLiteral("OK"), QRect(376, 8, 96, 27));
  B_Cancel = MakeButton(this, "B_Cancel", QStringLiteral("Cancelar"), QRect(376, 40, 96, 27));
  B_inserir = MakeButton(this, "B_inserir", QStringLiteral("&Inserir"), QRect(376, 90, 96, 27));
  B_apagar = MakeButton(this, "B_apagar", QStringLiteral("&Apagar"), QRect(376, 122, 96, 27));
  B_mudarN = MakeButton(this, "B_mudarN", QStringLiteral("Nome variável"), QRect(376, 170, 96, 27));
  B_mudarN->setToolTip(QStringLiteral("Mudar nome das variáveis"));
  PSentidoB = MakeButton(this, "PSentidoB", QStringLiteral("↓"), QRect(376, 380, 32, 27));
  PSentidoB->setToolTip(QStringLiteral("Sentido da tecla Enter (Ctrl+S)"));
  // Without this, an Enter could press one of these buttons and close the dialog while data are
  // being typed.
  B_Ok->setAutoDefault(false);
  B_Cancel->setAutoDefault(false);

  PainelNome = new QFrame(this);
  PainelNome->setObjectName(QStringLiteral("PainelNome"));
  PainelNome->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PainelNome->setGeometry(376, 200, 86, 60);
  EditVar1 = MakeEdit(PainelNome, "EditVar1", QString(), QRect(4, 4, 78, 24));
  EditVar2 = MakeEdit(PainelNome, "EditVar2", QString(), QRect(4, 32, 78, 24));
  PainelConfirma = new QFrame(this);
  PainelConfirma->setObjectName(QStringLiteral("PainelConfirma"));
  PainelConfirma->setGeometry(376, 262, 86, 30);
  B_okN = MakeButton(PainelConfirma, "B_okN", QStringLiteral("✓"), QRect(4, 2, 38, 26));
  B_okN->setToolTip(QStringLiteral("Confirmar"));
  B_cancelarN = MakeButton(PainelConfirma, "B_cancelarN", QStringLiteral("✗"), QRect(44, 2, 38, 26));
  B_cancelarN->setToolTip(QStringLiteral("Cancelar"));
  ShowNamesPanel(false);

  ConnectClick(B_Ok, this, prompts_, &TF_Verdados::B_OkClick);
  connect(B_Cancel, &QPushButton::clicked, this, &TF_Verdados::reject);
  ConnectClick(B_inserir, this, prompts_, &TF_Verdados::B_inserirClick);
  ConnectClick(B_apagar, this, prompts_, &TF_Verdados::B_apagarClick);
  ConnectClick(B_mudarN, this, prompts_, &TF_Verdados::B_mudarNClick);
  ConnectClick(B_okN, this, prompts_, &TF_Verdados::B_okNClick);
  ConnectClick(B_cancelarN, this, prompts_, &TF_Verdados::B_cancelarNClick);
  ConnectClick(PSentidoB, this, prompts_, &TF_Verdados::PSentidoBClick);
}

void TF_Verdados::Load(const vorn::WorkbenchState& state) {
  loading_ = true;
  ShowNamesPanel(false);
  const std::vector<vorn::DataViewRow> rows = vorn::DataViewRows(state);
  G->clearContents();
  G->setRowCount(static_cast<int>(rows.size()));
  G->setHorizontalHeaderLabels({QString(), QStringLiteral(" Objecto"), QStringLiteral(" Símb."),
                                QLatin1Char(' ') + ToQString(state.Sample1Name),
                                QLatin1Char(' ') + ToQString(state.Sample2Name)});
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) SetRow(r, rows[r]);
  EditVar1->setText(ToQString(state.Sample1Name));
  EditVar2->setText(ToQString(state.Sample2Name));
  // Column 0 holds only the row number, so the first cell to work in is the name in column 1.
  G->setCurrentCell(0, 1);
  changed_ = false;
  loading_ = false;
}

void TF_Verdados::SetRow(int row, const vorn::DataViewRow& values) {
  // The flag is restored, not cleared, because Load calls this with loading_ already set and must
  // stay masked until its end.
  const bool wasLoading = loading_;
  loading_ = true;
  G->setItem(row, 0, NumberItem(row));
  G->setItem(row, 1, new QTableWidgetItem(ToQString(values.Name)));
  G->setItem(row, 2, new QTableWidgetItem(ToQString(values.Mark)));
  G->setItem(row, 3, new QTableWidgetItem(ToQString(values.Value1)));
  G->setItem(row, 4, new QTableWidgetItem(ToQString(values.Value2)));
  loading_ = wasLoading;
}

QString TF_Verdados::Header(int column) const {
  const QTableWidgetItem* item = G->horizontalHeaderItem(column);
  return item ? item->text() : QString();
}

std::vector<vorn::DataViewRow> TF_Verdados::Rows() const {
  std::vector<vorn::DataViewRow> rows;
  for (int r = 0; r < G->rowCount(); ++r) {
    rows.push_back({FromQString(CellText(*G, r, 1)), FromQString(CellText(*G, r, 2)),
                    FromQString(CellText(*G, r, 3)), FromQString(CellText(*G, r, 4))});
  }
  return rows;
}

// Adds a row at the bottom, filled with the defaults for its 1-based number: with 10 rows the new
// index is 10 and the defaults are those for number 11. SetRow masks its own item changes, so
// changed_ has to be set here.
void TF_Verdados::AppendRow() {
  const int row = G->rowCount();
  G->insertRow(row);
  SetRow(row, vorn::NewDataViewRow(row + 1));
  changed_ = true;
}

void TF_Verdados::Renumber() {
  const bool wasLoading = loading_;
  loading_ = true;
  for (int r = 0; r < G->rowCount(); ++r) G->setItem(r, 0, NumberItem(r));
  loading_ = wasLoading;
}

// Moves the current cell one step in the chosen direction, adding a row when the step would leave
// the last one. With 10 rows and the cell at row 9, column 4, both directions append row 10;
// downward stays in column 4, while across goes back to column 1.
void TF_Verdados::EnterPressed() {
  // Qt reports -1 when there is no current cell; the lower limit of 1 for the column also steps
  // over the row numbers.
  int row = std::max(0, G->currentRow());
  int col = std::max(1, G->currentColumn());
  if (downward_) {
    if (row == G->rowCount() - 1) AppendRow();
    ++row;
  } else if (col < kColumns - 1) {
    ++col;
  } else {
    if (row == G->rowCount() - 1) AppendRow();
    ++row;
    col = 1;
  }
  G->setCurrentCell(row, col);
}

bool TF_Verdados::eventFilter(QObject* watched, QEvent* event) {
  if (watched == G && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      RunHandler(prompts_, this, [this] { EnterPressed(); });
      // Returning true ends the handling here, so neither the grid nor the dialog acts on the same
      // Enter.
      return true;
    }
    if (key->key() == Qt::Key_S && key->modifiers() == Qt::ControlModifier) {
      PSentidoBClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TF_Verdados::PSentidoBClick() {
  downward_ = !downward_;
  PSentidoB->setText(downward_ ? QStringLiteral("↓") : QStringLiteral("→"));
}

void TF_Verdados::B_inserirClick() {
  // Inserting may take the grid one row past the sample limit, but no further; OK cuts it back to
  // the limit.
  if (G->rowCount() >= vorn::kMaxSampleValues + 1) return;
  // The empty row goes above the current one, or to the top when no cell is current. The rows
  // below move down by one, so their number cells must be written anew.
  const int at = std::max(0, G->currentRow());
  G->insertRow(at);
  SetRow(at, vorn::DataViewRow{});
  Renumber();
  changed_ = true;
}

void TF_Verdados::B_apagarClick() {
  // The last remaining row cannot be deleted, so the grid keeps a cell to type in.
  if (G->rowCount() <= 1) return;
  const int at = G->currentRow();
  if (at < 0) return;
  G->removeRow(at);
  Renumber();
  changed_ = true;
}

void TF_Verdados::ShowNamesPanel(bool shown) {
  PainelNome->setVisible(shown);
  PainelConfirma->setVisible(shown);
  B_mudarN->setVisible(!shown);
  // While names are being edited the grid and the closing buttons are disabled, so OK cannot be
  // pressed with a name still unconfirmed.
  for (QWidget* w : std::initializer_list<QWidget*>{G, B_Ok, B_Cancel, B_inserir, B_apagar, PSentidoB}) {
    w->setEnabled(!shown);
  }
}

void TF_Verdados::B_mudarNClick() {
  ShowNamesPanel(true);
  EditVar1->setFocus();
}

void TF_Verdados::B_okNClick() {
  const std::string name1 = vorn::ConfirmedSampleName(FromQString(EditVar1->text()));
  const std::string name2 = vorn::ConfirmedSampleName(FromQString(EditVar2->text()));
  // The names go back into the fields as ConfirmedSampleName returned them, before the empty
  // check, so the user sees what was made of the input. If either is empty, the panel stays open
  // and neither header changes.
  EditVar1->setText(ToQString(name1));
  EditVar2->setText(ToQString(name2));
  if (name1.empty() || name2.empty()) return;
  // The new names are kept only in the header texts, with the same leading blank that Load puts
  // there; the workbench state is not touched here.
  G->horizontalHeaderItem(3)->setText(QLatin1Char(' ') + ToQString(name1));
  G->horizontalHeaderItem(4)->setText(QLatin1Char(' ') + ToQString(name2));
  changed_ = true;
  ShowNamesPanel(false);
}

void TF_Verdados::B_cancelarNClick() { ShowNamesPanel(false); }

void TF_Verdados::B_OkClick() {
  // Rows past the limit are dropped before the check, so a bad value in one of them does not stop
  // OK.
  if (G->rowCount() > vorn::kMaxSampleValues) G->setRowCount(vorn::kMaxSampleValues);
  if (const auto bad = vorn::FirstBadValueCell(Rows())) {
    WbMessage(prompts_, "Introduza valores correctos!", WbWarning, WbOk, this);
    // The pair is used as grid row and grid column, so the bad cell becomes current and can be
    // corrected at once.
    G->setCurrentCell(bad->first, bad->second);
    return;
  }
  // OK without any edit closes as rejected, which spares the caller from rebuilding unchanged
  // data.
  if (!changed_) {
    QDialog::reject();
    return;
  }
  accept();
}

void TF_Verdados::reject() {
  // Esc can arrive with the names panel open. Hiding it first also enables the grid and buttons
  // again for the next use. isVisibleTo looks at the panel's own state, whether or not the dialog
  // is on screen.
  if (PainelNome->isVisibleTo(this)) ShowNamesPanel(false);
  QDialog::reject();
}

}  // namespace vorn::ui

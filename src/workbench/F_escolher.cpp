/*
 * Offers the numeric columns of a table in two lists. Each entry carries its column index as item
 * data, so the accessors return table columns, not list positions. Fill has to run first, since
 * the lists start empty.
 */
#include "workbench/F_escolher.h"

#include <QComboBox>
#include <QPushButton>

#include "data/WorkTable.h"
#include "ui/Controls.h"
#include "ui/Text.h"

namespace vorn::ui {

TF_escolher::TF_escolher(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Escolher variáveis"));
  setFixedSize(330, 130);
  MakeLabel(this, "Label1", QStringLiteral("Variável :"), QRect(10, 16, 90, 16));
  MakeLabel(this, "Label2", QStringLiteral("Amostra 2 :"), QRect(10, 50, 90, 16));
  CBVar1 = new QComboBox(this);
  CBVar1->setObjectName(QStringLiteral("CBVar1"));
  CBVar1->setGeometry(100, 12, 220, 24);
  CBVar2 = new QComboBox(this);
  CBVar2->setObjectName(QStringLiteral("CBVar2"));
  CBVar2->setGeometry(100, 46, 220, 24);
  B_ok = MakeButton(this, "B_ok", QStringLiteral("OK"), QRect(70, 92, 90, 27));
  B_cancel = MakeButton(this, "B_cancel", QStringLiteral("Cancelar"), QRect(170, 92, 90, 27));
  B_ok->setDefault(true);
  connect(B_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TF_escolher::Fill(const vorn::WorkTable& table, bool hasGroup) {
  CBVar1->clear();
  CBVar2->clear();
  // The -1 is what SecondField returns for the group choice; added first, this entry is the one
  // preselected.
  if (hasGroup) CBVar2->addItem(QStringLiteral("Grupo actual / restantes linhas"), -1);
  for (int col = 0; col < table.FieldCount(); ++col) {
    // Skipped columns make list positions and column indexes differ, hence the index stored with
    // each name.
    if (!vorn::HoldsNumbers(table.Field(col))) continue;
    CBVar1->addItem(ToQString(table.Field(col).Name), col);
    CBVar2->addItem(ToQString(table.Field(col).Name), col);
  }
  return CBVar1->count() > 0;
}

int TF_escolher::FirstField() const { return CBVar1->currentData().toInt(); }
// An empty list has no current data, and converting that would give 0, a real column index.
int TF_escolher::SecondField() const { return CBVar2->count() ? CBVar2->currentData().toInt() : -1; }

}  // namespace vorn::ui

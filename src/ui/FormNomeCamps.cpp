#include "ui/FormNomeCamps.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "ui/ButtonPictures.h"

namespace vorn::ui {

TFormNomeCamps::TFormNomeCamps(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormNomeCamps"));
  setWindowTitle(QStringLiteral("Vorn - Available Fields"));
  setFixedSize(260, 380);

  Label1 = new QLabel(QStringLiteral("Select One one Field"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(10, 8, 240, 20);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  // The label keeps its words; how to choose more than one field is told here.
  const QString howToChoose = QStringLiteral(
      "Click a field to choose it; Ctrl+click and Shift+click choose several fields, "
      "Ctrl+A all of them.");
  Label1->setToolTip(howToChoose);

  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(10, 32, 240, 296);
  ListBox1->setToolTip(howToChoose);
  // Long field names are shown whole: the list scrolls sideways to them.
  ListBox1->setTextElideMode(Qt::ElideNone);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ListBox1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  BitBtn1 = new QPushButton(ButtonIcon(ButtonPicture::Ok), QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(90, 338, 80, 32);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormNomeCamps::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog is shown again and again; without this the focus stays on OK
  // from the last time, and Ctrl+A or the arrow keys would not reach the list.
  ListBox1->setFocus(Qt::OtherFocusReason);
}

}  // namespace vorn::ui

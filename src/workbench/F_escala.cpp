/*
 * Asks for the two ends of the scale and closes with OK only when CheckScale accepts them. The
 * constructor fills the fields from the current scale; BitBtn1Click then sends their texts to the
 * check, shows its message on refusal, or keeps the outcome in result_.
 */
#include "workbench/F_escala.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/Format.h"
#include "ui/Controls.h"
#include "ui/Prompts.h"
#include "ui/Text.h"
#include "workbench/WbMessage.h"

namespace vorn::ui {

TF_escala::TF_escala(Prompts& prompts, double scaleMin, double scaleMax, QWidget* parent)
    : QDialog(parent), prompts_(prompts) {
  setWindowTitle(QStringLiteral("Definir escala"));
  setFixedSize(250, 120);
  MakeLabel(this, "Label1", QStringLiteral("Mínimo :"), QRect(16, 18, 70, 16));
  MakeLabel(this, "Label2", QStringLiteral("Máximo :"), QRect(16, 48, 70, 16));
  minimo = MakeEdit(this, "minimo", ToQString(vorn::FormatReal(4, 2, scaleMin)), QRect(96, 14, 130, 24));
  maximo = MakeEdit(this, "maximo", ToQString(vorn::FormatReal(4, 2, scaleMax)), QRect(96, 44, 130, 24));
  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("OK"), QRect(40, 82, 80, 27));
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("Cancelar"), QRect(130, 82, 80, 27));
  BitBtn1->setDefault(true);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  ConnectClick(BitBtn1, this, prompts_, &TF_escala::BitBtn1Click);
}

void TF_escala::BitBtn1Click() {
  vorn::ScaleCheck check = vorn::CheckScale(FromQString(minimo->text()), FromQString(maximo->text()));
  // The fields are rewritten once both ends read as numbers, even when the
  // difference is then refused.
  minimo->setText(ToQString(check.MinText));
  maximo->setText(ToQString(check.MaxText));
  // A refused input leaves the dialog open with the focus on the end to correct: FocusField 0 is
  // the minimum, anything else the maximum.
  if (!check.Ok) {
    WbMessage(prompts_, check.Message, check.MessageIsError ? WbError : WbInformation, WbOk, this);
    (check.FocusField == 0 ? minimo : maximo)->setFocus();
    return;
  }
  // result_ is set only here, so cancelling or a refused input never changes it.
  result_ = check;
  accept();
}

}  // namespace vorn::ui

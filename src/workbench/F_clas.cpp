/*
 * Lets the user choose the number of classes and either see computed bounds or type manual ones.
 * The constructor builds all sixteen bound fields once, and ShowClasses then shows, enables and
 * fills them whenever the count or the kind changes. Nothing is written to the workbench state:
 * B_okClick passes the texts to CheckClasses and keeps the outcome in result_ for the caller.
 */
#include "workbench/F_clas.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/Format.h"
#include "ui/Controls.h"
#include "ui/Prompts.h"
#include "ui/Text.h"
#include "workbench/WbMessage.h"

namespace vorn::ui {

namespace {

constexpr int kFieldWidth = 56;
constexpr int kStep = 128;

// Field i's place: six to a row, the second and third rows starting with the
// repeat of the bound that ends the row above.
QRect FieldPlace(int i) {
  // Field 5 is row 0, column 5, at x = 10 + 5 * 128 = 650. Field 6 is row 1, column 1, at x = 138,
  // which leaves column 0 of that row free for the repeat of bound 5; field 11 does the same in
  // row 2.
  const int row = i <= 5 ? 0 : (i <= 10 ? 1 : 2);
  const int column = row == 0 ? i : i - 5 * row;
  return QRect(10 + column * kStep, 24 + row * 40, kFieldWidth, 24);
}

}  // namespace

TF_clas::TF_clas(Prompts& prompts, const vorn::WorkbenchState& state, QWidget* parent)
    : QDialog(parent), prompts_(prompts), bounds_(state.ClassBounds) {
  setWindowTitle(QStringLiteral("Definir classes"));
  setFixedSize(760, 250);
  auto* kind = new QGroupBox(this);
  kind->setGeometry(10, 6, 250, 50);
  R_Automatico = new QRadioButton(QStringLiteral("Automático"), kind);
  R_Automatico->setObjectName(QStringLiteral("R_Automatico"));
  R_Automatico->setGeometry(10, 16, 110, 24);
  R_Manual = new QRadioButton(QStringLiteral("Manual"), kind);
  R_Manual->setObjectName(QStringLiteral("R_Manual"));
  R_Manual->setGeometry(130, 16, 100, 24);
  (state.ManualClasses ? R_Manual : R_Automatico)->setChecked(true);
  MakeLabel(this, "Label1", QStringLiteral("Número"), QRect(290, 24, 60, 16));
  N_classes = MakeEdit(this, "N_classes", QString::number(state.ClassCount), QRect(350, 20, 50, 24));
  EditMax =
      MakeEdit(this, "EditMax", ToQString(vorn::FormatReal(4, 3, state.ScaleMax)), QRect(420, 20, 10, 10));
  EditMin =
      MakeEdit(this, "EditMin", ToQString(vorn::FormatReal(4, 3, state.ScaleMin)), QRect(440, 20, 10, 10));
  // These hidden fields carry the scale's ends as text. ShowClasses reads them back, so automatic
  // bounds are computed from the ends as formatted, not from the full doubles.
  EditMax->hide();
  EditMin->hide();

  auto* box = new QGroupBox(this);
  box->setGeometry(10, 64, 740, 140);
  for (int i = 0; i <= 15; ++i) {
    Classe[i] = MakeEdit(box, qPrintable(QStringLiteral("Classe%1").arg(i)), QString(), FieldPlace(i));
    if (i >= 1) {
      const QRect field = FieldPlace(i);
      ClassLabel[i] = MakeLabel(
          box, qPrintable(QStringLiteral("LabelClasse%1").arg(i)), QStringLiteral("%1ª Classe").arg(i),
          QRect(field.left() - kStep + kFieldWidth + 2, field.top() + 4, kStep - kFieldWidth - 4, 16));
      ClassLabel[i]->setAlignment(Qt::AlignCenter);
    }
  }
  // Moving field 5's place five steps left and one row down takes it from (650, 24) to (10, 64),
  // the free first column of the second row. Label10b gets the same place in the third row.
  Label5b =
      MakeLabel(box, "Label5b", QString(), FieldPlace(5).translated(-5 * kStep, 40).adjusted(0, 4, 0, -4));
  Label10b =
      MakeLabel(box, "Label10b", QString(), FieldPlace(10).translated(-5 * kStep, 40).adjusted(0, 4, 0, -4));
  connect(Classe[5], &QLineEdit::editingFinished, this, &TF_clas::RefreshRepeats);
  connect(Classe[10], &QLineEdit::editingFinished, this, &TF_clas::RefreshRepeats);

  B_ok = MakeButton(this, "B_ok", QStringLiteral("OK"), QRect(280, 214, 90, 27));
  B_cancel = MakeButton(this, "B_cancel", QStringLiteral("Cancelar"), QRect(380, 214, 90, 27));
  B_ok->setDefault(true);
  connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);
  ConnectClick(B_ok, this, prompts_, &TF_clas::B_okClick);

  // The number of classes typed, or 0 while it is not one the dialog offers.
  auto typedCount = [](const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= vorn::kMinClasses && n <= vorn::kMaxClasses ? n : 0;
  };
  auto reshow = [this, typedCount] {
    // If the count typed so far is not valid, the switch between manual and automatic keeps the
    // number of classes last shown.
    const int n = typedCount(N_classes->text());
    ShowClasses(n > 0 ? n : shown_);
  };
  connect(N_classes, &QLineEdit::textChanged, this, [this, typedCount](const QString& text) {
    // A half-typed or cleared count leaves the fields as they are until the text is a valid number
    // again.
    if (const int n = typedCount(text); n > 0) ShowClasses(n);
  });
  connect(R_Manual, &QRadioButton::clicked, this, reshow);
  connect(R_Automatico, &QRadioButton::clicked, this, reshow);
  ShowClasses(state.ClassCount);
}

bool TF_clas::ManualChosen() const { return R_Manual->isChecked(); }

// n classes have n + 1 bounds, so fields 0 to n and labels 1 to n are visible: with n = 7, eight
// fields and seven labels. Manual texts come from bounds_, the copy taken when the dialog was
// made.
void TF_clas::ShowClasses(int n) {
  shown_ = n;
  const bool manual = ManualChosen();
  const double min = vorn::TextToReal(FromQString(EditMin->text()));
  const double max = vorn::TextToReal(FromQString(EditMax->text()));
  for (int i = 0; i <= 15; ++i) {
    Classe[i]->setVisible(i <= n);
    Classe[i]->setEnabled(manual);
    Classe[i]->setText(
        ToQString(manual ? vorn::BoundText(bounds_[i]) : vorn::AutomaticBoundText(min, max, i, n)));
    if (i >= 1) ClassLabel[i]->setVisible(i <= n);
  }
  RefreshRepeats();
}

void TF_clas::RefreshRepeats() {
  // The repeat is needed only when its row has a field: 5 classes end with bound 5 in the first
  // row, while a sixth puts bound 6 in the second.
  Label5b->setVisible(shown_ > 5);
  Label5b->setText(Classe[5]->text());
  Label10b->setVisible(shown_ > 10);
  Label10b->setText(Classe[10]->text());
}

void TF_clas::B_okClick() {
  const bool manual = ManualChosen();
  std::vector<std::string> texts;
  // All sixteen texts are passed, hidden fields included, so an index in the check's answer is
  // also the index into Classe. A negative FocusField stands for the count field.
  for (QLineEdit* field : Classe) texts.push_back(FromQString(field->text()));
  const vorn::ClassCheck check = vorn::CheckClasses(FromQString(N_classes->text()), manual, texts);
  if (!check.Ok) {
    WbMessage(prompts_, check.Message, WbWarning, WbOk, this);
    (check.FocusField < 0 ? N_classes : Classe[check.FocusField])->setFocus();
    return;
  }
  result_ = check;
  accept();
}

}  // namespace vorn::ui

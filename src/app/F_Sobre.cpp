/*
 * Builds the about box once, at fixed pixel coordinates, and leaves it hidden until a caller shows
 * it. The constructor nests a sunken, disabled panel with the picture and labels inside a raised
 * one, puts the OK button outside both so that it stays clickable, and ends by placing the window.
 */
#include "app/F_Sobre.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "ui/ButtonPictures.h"
#include "ui/Controls.h"

namespace vorn::ui {

namespace {

// A picture that keeps its colours inside the disabled panel: a plain label
// would draw it greyed, as it draws every disabled picture.
class ColourPicture : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Replaces QLabel's own painting, so text, alignment or scaling set on this label has no effect.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPixmap picture = pixmap();
    if (!picture.isNull()) painter.drawPixmap(contentsRect().topLeft(), picture);
  }
};

}  // namespace

// The customised flags leave a title bar without a close button; OK or Esc dismisses the box.
TF_Sobre::TF_Sobre(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("F_Sobre"));
  setWindowTitle(QStringLiteral("Acerca del programa"));
  setFixedSize(382, 311);
  setFont(QFont(QStringLiteral("System"), 10));
  setWindowIcon(QIcon(ProgramPicture(64)));

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(2);
  Panel1->setGeometry(8, 8, 366, 254);

  PainelInfo = new QFrame(Panel1);
  PainelInfo->setObjectName(QStringLiteral("PainelInfo"));
  PainelInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PainelInfo->setLineWidth(2);
  PainelInfo->setGeometry(8, 8, 350, 238);
  // Disabled so that it takes no clicks; its labels and picture keep their
  // colours all the same.
  PainelInfo->setEnabled(false);

  ProgramIcon = new ColourPicture(PainelInfo);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(10, 10, 64, 64);
  // Asked for at the label's own 64 by 64, since ColourPicture draws without scaling.
  ProgramIcon->setPixmap(ProgramPicture(64));

  Label1 = MakeLabel(PainelInfo, "Label1", QStringLiteral("Vorn"), QRect(92, 14, 240, 28));
  QFont nameFont(QStringLiteral("Times New Roman"), 14);
  nameFont.setBold(true);
  Label1->setFont(nameFont);
  KeepColourWhenDisabled(Label1, Qt::black);

  Label7 = MakeLabel(PainelInfo, "Label7", QStringLiteral("Tessaly"), QRect(92, 46, 240, 24));
  QFont longNameFont(QStringLiteral("Arial"), 12);
  longNameFont.setBold(true);
  Label7->setFont(longNameFont);
  KeepColourWhenDisabled(Label7, Qt::blue);

  LabelNomeP = MakeLabel(PainelInfo, "LabelNomeP", QString(), QRect(92, 90, 240, 22));
  Label2 = MakeLabel(PainelInfo, "Label2", QString(), QRect(10, 130, 330, 22));

  B_ok = new QPushButton(QStringLiteral("OK"), this);
  B_ok->setObjectName(QStringLiteral("B_ok"));
  // Centred: (382 - 74) / 2 = 154, and 12 pixels below Panel1, which ends at 8 + 254 = 262.
  B_ok->setGeometry(154, 274, 74, 25);
  QFont okFont(QStringLiteral("MS Sans Serif"), 8);
  okFont.setBold(true);
  B_ok->setFont(okFont);
  B_ok->setDefault(true);
  connect(B_ok, &QPushButton::clicked, this, &TF_Sobre::B_okClick);

  FormCreate();
}

QPoint TF_Sobre::PlaceForScreenWidth(int screenWidth) {
  return screenWidth == 640 ? QPoint(150, 110) : QPoint(349, 135);
}

void TF_Sobre::FormCreate() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the width counts as 0, which gives the usual place.
  move(PlaceForScreenWidth(screen ? screen->geometry().width() : 0));
}

// Hiding, unlike accept(), sets no result code and emits no finished signal.
void TF_Sobre::B_okClick() { hide(); }

}  // namespace vorn::ui

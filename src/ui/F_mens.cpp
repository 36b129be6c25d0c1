/*
 * Builds a small fixed-size message dialog, lays it out for one message, runs it and turns the way
 * it was closed into a reply word. MsgDialog converts its text and passes it to MsgDialogText,
 * which supplies the titles and calls RunMessageWindow. That function creates a new TF_mens, sizes
 * it to the text, sets picture, title and buttons, and only then runs it through Prompts. The
 * dialog closes with a result code held in its two result fields, so the buttons' codes must be
 * set before it runs.
 */
#include "ui/F_mens.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

constexpr int kDesignWidth = 328;
constexpr int kDesignHeight = 94;
constexpr int kMinimumWidth = 200;

// Loads a standard icon into a hidden label that serves only as a store: RunMessageWindow copies
// the chosen one's pixmap into Imagem. The parent owns the label.
QLabel* Picture(QWidget* parent, QStyle::StandardPixmap which) {
  auto* label = new QLabel(parent);
  label->setGeometry(0, 0, 36, 36);
  label->setPixmap(parent->style()->standardIcon(which, nullptr, parent).pixmap(36, 36));
  label->hide();
  return label;
}

// The label shows line breaks as the message has them, CR LF or not.
QString MessageText(QString text) {
  // The pair goes first: if lone CRs were replaced before it, "a\r\nb" would become "a\n\nb" and
  // show an empty line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

TF_mens::TF_mens(QWidget* parent) : QDialog(parent) {
  // Dialog border with a title but no title-bar buttons: no close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(kDesignWidth, kDesignHeight);
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
  setPalette(face);
  setAutoFillBackground(true);

  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  font.setBold(true);

  Imagem = new QLabel(this);
  Imagem->setObjectName(QStringLiteral("Imagem"));
  Imagem->setGeometry(8, 16, 38, 38);
  Imagem->setAlignment(Qt::AlignCenter);

  Label_M = new QLabel(this);
  Label_M->setObjectName(QStringLiteral("Label_M"));
  // Plain text keeps a message containing "<" or a tag from being taken for rich text.
  Label_M->setTextFormat(Qt::PlainText);
  Label_M->setFont(font);
  QPalette ink = Label_M->palette();
  // The window background is fixed to a light grey above, so the text colour is fixed too; a dark
  // theme's light text would be hard to read on it.
  ink.setColor(QPalette::WindowText, Qt::black);
  Label_M->setPalette(ink);
  Label_M->move(56, 28);
  Label_M->adjustSize();

  I_aviso = Picture(this, QStyle::SP_MessageBoxWarning);
  I_erro = Picture(this, QStyle::SP_MessageBoxCritical);
  I_informa = Picture(this, QStyle::SP_MessageBoxInformation);
  I_pergunta = Picture(this, QStyle::SP_MessageBoxQuestion);

  B_1 = new QPushButton(QStringLiteral("OK"), this);
  B_1->setObjectName(QStringLiteral("B_1"));
  B_1->setGeometry(80, 58, 78, 27);
  B_1->setFont(font);
  B_1->setDefault(true);

  B_2 = new QPushButton(QStringLiteral("Cancelar"), this);
  B_2->setObjectName(QStringLiteral("B_2"));
  B_2->setGeometry(168, 58, 78, 27);
  B_2->setFont(font);
  // B_1 stays the default button even while B_2 has the focus, so Enter presses B_1 and Space
  // presses the focused B_2.
  B_2->setAutoDefault(false);

  // The result fields are read at the click, so SetButtonResults takes effect on a dialog already
  // built.
  connect(B_1, &QPushButton::clicked, this, [this] { done(firstResult_); });
  connect(B_2, &QPushButton::clicked, this, [this] { done(secondResult_); });
}

void TF_mens::SetButtonResults(int first, int second) {
  firstResult_ = first;
  secondResult_ = second;
}

// With B_2 hidden, Esc does nothing and the user has to press B_1. Otherwise it gives B_2's
// result, which is ResultNo for a Yes/No message.
void TF_mens::reject() {
  // The dialog may be driven without being shown, so ask whether B_2 is
  // hidden rather than whether it is visible on screen.
  if (B_2->isHidden()) return;
  done(secondResult_);
}

std::optional<std::string> RunMessageWindow(Prompts& prompts, const QString& message, MessageKind kind,
                                            MessageButtons buttons, const MessageTitles& titles,
                                            QWidget* parent) {
  TF_mens dialog(parent);
  dialog.Label_M->setText(MessageText(message));
  // The label must take the size of its new text before its width and height are used below.
  dialog.Label_M->adjustSize();

  // The label starts at x 56, so a text 300 pixels wide gives 56 + 300 + 10 = 366, while one of
  // 100 gives 166 and is raised to 200.
  const int width = std::max(kMinimumWidth, dialog.Label_M->x() + dialog.Label_M->width() + 10);
  dialog.setFixedSize(width, kDesignHeight);
  // A label taller than 18 pixels, such as one of several lines, starts at 21 instead of 28 to
  // leave more room above the buttons at 58.
  if (dialog.Label_M->height() > 18) dialog.Label_M->move(dialog.Label_M->x(), 21);

  const QLabel* picture = nullptr;
  switch (kind) {
    case MessageKind::Error:
      picture = dialog.I_erro;
      dialog.setWindowTitle(titles.Error);
      break;
    case MessageKind::Information:
      picture = dialog.I_informa;
      dialog.setWindowTitle(titles.Information);
      break;
    case MessageKind::Question:
      picture = dialog.I_pergunta;
      dialog.setWindowTitle(titles.Question);
      break;
    case MessageKind::Warning:
      picture = dialog.I_aviso;
      dialog.setWindowTitle(titles.Warning);
      break;
    case MessageKind::Plain:
      break;
  }
  // Plain leaves the picture null, so Imagem stays empty and no title is set.
  if (picture) dialog.Imagem->setPixmap(picture->pixmap());

  const int w = dialog.B_1->width();
  const int top = dialog.B_1->y();
  switch (buttons) {
    case MessageButtons::Ok:
      dialog.B_2->hide();
      dialog.B_1->move((width - w) / 2, top);
      break;
    case MessageButtons::OkCancel:
      // Centres the two buttons and the 10-pixel gap as one block: at width 200, B_1 starts at
      // (200 - 156 - 10) / 2 = 17 and B_2 at 105, ending 17 pixels from the right edge.
      dialog.B_1->move((width - 2 * w - 10) / 2, top);
      dialog.B_2->move(dialog.B_1->x() + w + 10, top);
      break;
    case MessageButtons::YesNo: {
      // The outer width, frame included (the same as the client width until
      // the window is on screen).
      const int outer = dialog.frameGeometry().width();
      dialog.B_1->move((outer - 2 * w - 10) / 2, top);
      dialog.B_2->move(dialog.B_1->x() + w + 10, top);
      dialog.B_1->setText(QStringLiteral("&Sim"));
      dialog.B_2->setText(QStringLiteral("&Não"));
      // Without these codes the buttons would still close with ResultOk and ResultCancel, and the
      // reply would be "Ok" or "Cancelar".
      dialog.SetButtonResults(TF_mens::ResultYes, TF_mens::ResultNo);
      break;
    }
    case MessageButtons::AsDesigned:
      break;
  }

  // Centred on the screen, not over the window that asked: the message
  // belongs to the program. Moving it first keeps the dialog from centring
  // itself on its parent when shown.
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The area's own left and top are added because a screen need not start at 0,0. On a free area
    // of 1920 by 1040 at the origin, a 366-wide window goes to 777, 473.
    dialog.move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - kDesignHeight) / 2);
  }

  switch (prompts.Exec(dialog)) {
    case TF_mens::ResultOk:
      return "Ok";
    case TF_mens::ResultCancel:
      return "Cancelar";
    case TF_mens::ResultYes:
      return "Sim";
    case TF_mens::ResultNo:
      // The reply is spelt without the tilde, unlike the button's caption; callers compare with
      // "Nao".
      return "Nao";
    default:
      return std::nullopt;
  }
}

void MsgDialog(Prompts& prompts, const std::string& message, MessageKind kind, MessageButtons buttons,
               std::string& reply, QWidget* parent) {
  MsgDialogText(prompts, ToQString(message), kind, buttons, reply, parent);
}

void MsgDialogText(Prompts& prompts, const QString& message, MessageKind kind, MessageButtons buttons,
                   std::string& reply, QWidget* parent) {
  const MessageTitles kTitles{QStringLiteral("Error"), QStringLiteral("Informaçión"),
                              QStringLiteral("Confirmación"), QStringLiteral("Atençión")};
  if (std::optional<std::string> answer = RunMessageWindow(prompts, message, kind, buttons, kTitles, parent))
    reply = *answer;
}

void DialogMessages::ShowMessage(const std::string& text) {
  // With only an OK button there is nothing to learn from the reply, so it is dropped.
  std::string reply;
  MsgDialog(prompts_, text, MessageKind::Plain, MessageButtons::Ok, reply);
}

}  // namespace vorn::ui

#include "workbench/WbMessage.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui/F_mens.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

std::string WbMessage(Prompts& prompts, const std::string& text, int type, int buttons, QWidget* parent) {
  TF_mens dialog(parent);
  dialog.Label_M->setText(ToQString(text));
  dialog.Label_M->adjustSize();
  const int height = dialog.height();
  const int width = std::max(200, dialog.Label_M->x() + dialog.Label_M->width() + 10);
  dialog.setFixedSize(width, height);
  if (dialog.Label_M->height() > 18) dialog.Label_M->move(dialog.Label_M->x(), 21);
  const QLabel* picture = nullptr;
  switch (type) {
    case WbError:
      picture = dialog.I_erro;
      dialog.setWindowTitle(QStringLiteral("Erro"));
      break;
    case WbInformation:
      picture = dialog.I_informa;
      dialog.setWindowTitle(QStringLiteral("Informação"));
      break;
    case WbConfirm:
      picture = dialog.I_pergunta;
      dialog.setWindowTitle(QStringLiteral("Confirma"));
      break;
    case WbWarning:
      picture = dialog.I_aviso;
      dialog.setWindowTitle(QStringLiteral("Atenção"));
      break;
    default:
      break;
  }
  if (picture) dialog.Imagem->setPixmap(picture->pixmap());
  const int w = dialog.B_1->width();
  const int top = dialog.B_1->y();
  if (buttons == WbOk) {
    dialog.B_2->hide();
    dialog.B_1->move((width - w) / 2, top);
  } else {
    dialog.B_1->move((width - 2 * w - 10) / 2, top);
    dialog.B_2->move(dialog.B_1->x() + w + 10, top);
    if (buttons == WbYesNo) {
      dialog.B_1->setText(QStringLiteral("&Sim"));
      dialog.B_2->setText(QStringLiteral("&Não"));
      dialog.SetButtonResults(TF_mens::ResultYes, TF_mens::ResultNo);
    }
  }
  if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.move(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2);
  }
  switch (prompts.Exec(dialog)) {
    case TF_mens::ResultYes:
      return "Sim";
    case TF_mens::ResultNo:
      return "Nao";
    case TF_mens::ResultCancel:
      return "Cancelar";
    default:
      return "Ok";
  }
}

}  // namespace vorn::ui

// The program's own message window and MsgDialog, which shows it.
#pragma once

#include <QDialog>
#include <string>

#include "core/Messages.h"

class QLabel;
class QPushButton;

namespace vorn::ui {

class Prompts;

class TF_mens : public QDialog {
  Q_OBJECT
 public:
  // What the window's exec returns for each way of closing it.
  enum Result { ResultCancel = QDialog::Rejected, ResultOk = QDialog::Accepted, ResultYes = 6, ResultNo = 7 };

  explicit TF_mens(QWidget* parent = nullptr);
  // B_1 and B_2 (and Esc, while B_2 is visible) close the window with these.
  void SetButtonResults(int first, int second);
  // Esc and closing: only through a visible cancel button.
  void reject() override;

  QLabel* Imagem;
  QLabel* Label_M;
  QLabel* I_aviso;
  QLabel* I_erro;
  QLabel* I_informa;
  QLabel* I_pergunta;
  QPushButton* B_1;
  QPushButton* B_2;

 private:
  int firstResult_ = ResultOk;
  int secondResult_ = ResultCancel;
};

// Shows message (cp1252) in a new TF_mens with the icon and title of kind
// (11..14) and the buttons of the button code; sets reply to "Ok",
// "Cancelar", "Sim" or "Nao" after how it was closed.
void MsgDialog(Prompts& prompts, const std::string& message, int kind, int buttons, std::string& reply,
               QWidget* parent = nullptr);
// The same for a message that is already a QString (one that names a path).
void MsgDialogText(Prompts& prompts, const QString& message, int kind, int buttons, std::string& reply,
                   QWidget* parent = nullptr);

// The numerical routines' messages, each in the plain message window.
class DialogMessages : public vorn::MessageSink {
 public:
  explicit DialogMessages(Prompts& prompts) : prompts_(prompts) {}
  void ShowMessage(const std::string& text) override;

 private:
  Prompts& prompts_;
};

}  // namespace vorn::ui

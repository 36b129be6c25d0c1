// The program's own message window and MsgDialog, which shows it. It calls
// no logic: its texts and kinds come from core/Messages.h.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>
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

// What a message is: its icon and title. Plain has neither.
enum class MessageKind { Plain = 0, Error = 11, Information = 12, Question = 13, Warning = 14 };
// The buttons of a message. AsDesigned keeps OK and "Cancelar" where the
// window has them.
enum class MessageButtons { AsDesigned = 0, Ok = 1, OkCancel = 2, YesNo = 3 };
// The window titles of the four kinds (the program's and the workbench's
// differ).
struct MessageTitles {
  QString Error, Information, Question, Warning;
};

// Shows message in a new TF_mens laid out for its text, kind and buttons,
// centred on the screen, and returns "Ok", "Cancelar", "Sim" or "Nao" after
// the button that closed it (nothing for any other result).
std::optional<std::string> RunMessageWindow(Prompts& prompts, const QString& message, MessageKind kind,
                                            MessageButtons buttons, const MessageTitles& titles,
                                            QWidget* parent = nullptr);

// The program's message: message (cp1252) with the titles "Error",
// "Informaçión", "Confirmación" and "Atençión"; reply is set after the
// button, and left as it was for any other result.
void MsgDialog(Prompts& prompts, const std::string& message, MessageKind kind, MessageButtons buttons,
               std::string& reply, QWidget* parent = nullptr);
// The same for a message that is already a QString (one that names a path).
void MsgDialogText(Prompts& prompts, const QString& message, MessageKind kind, MessageButtons buttons,
                   std::string& reply, QWidget* parent = nullptr);

// The numerical routines' messages, each in the plain message window.
class DialogMessages : public vorn::MessageSink {
 public:
  explicit DialogMessages(Prompts& prompts) : prompts_(prompts) {}
  void ShowMessage(const std::string& text) override;

 private:
  Prompts& prompts_;
};

}  // namespace vorn::ui

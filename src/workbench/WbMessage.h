// The workbench's own message box: the program's message window with the
// workbench's Portuguese titles.
#pragma once

#include <string>

class QWidget;

namespace vorn::ui {

class Prompts;

// Message types and button sets of WbMessage.
enum WbType { WbError = 11, WbInformation = 12, WbConfirm = 13, WbWarning = 14 };
enum WbButtons { WbOk = 1, WbOkCancel = 2, WbYesNo = 3 };

// Shows the text (cp1252) modally, centred on the screen, and returns "Ok",
// "Cancelar", "Sim" or "Nao" after the button pressed.
std::string WbMessage(Prompts& prompts, const std::string& text, int type, int buttons,
                      QWidget* parent = nullptr);

}  // namespace vorn::ui

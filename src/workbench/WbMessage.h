// The workbench's own message box: the program's message window with the
// workbench's Portuguese titles. It calls no logic of its own: the layout is
// ui/F_mens.h's.
#pragma once

#include <string>

#include "ui/F_mens.h"

class QWidget;

namespace vorn::ui {

// The workbench's names for the message kinds and buttons.
inline constexpr MessageKind WbError = MessageKind::Error;
inline constexpr MessageKind WbInformation = MessageKind::Information;
inline constexpr MessageKind WbConfirm = MessageKind::Question;
inline constexpr MessageKind WbWarning = MessageKind::Warning;
inline constexpr MessageButtons WbOk = MessageButtons::Ok;
inline constexpr MessageButtons WbOkCancel = MessageButtons::OkCancel;
inline constexpr MessageButtons WbYesNo = MessageButtons::YesNo;

// Shows the text (cp1252) modally, centred on the screen, with the titles
// "Erro", "Informação", "Confirma" and "Atenção", and returns "Ok",
// "Cancelar", "Sim" or "Nao" after the button pressed.
std::string WbMessage(Prompts& prompts, const std::string& text, MessageKind type, MessageButtons buttons,
                      QWidget* parent = nullptr);

}  // namespace vorn::ui

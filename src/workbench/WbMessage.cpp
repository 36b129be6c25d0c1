#include "workbench/WbMessage.h"

#include "ui/Text.h"

namespace vorn::ui {

std::string WbMessage(Prompts& prompts, const std::string& text, MessageKind type, MessageButtons buttons,
                      QWidget* parent) {
  const MessageTitles kTitles{QStringLiteral("Erro"), QStringLiteral("Informação"),
                              QStringLiteral("Confirma"), QStringLiteral("Atenção")};
  // Closing by any other way counts as the first button, as it always has.
  return RunMessageWindow(prompts, ToQString(text), type, buttons, kTitles, parent).value_or("Ok");
}

}  // namespace vorn::ui

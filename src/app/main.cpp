// Vorn: start values, the windows, the event loop. The program ends when its
// main window is closed; the windows and the analysis state go with it.
#include <QApplication>
#include <QIcon>

#include "core/ClasFund.h"
#include "data/FormKalimor.h"
#include "ui/AppWindows.h"
#include "ui/ButtonPictures.h"
#include "ui/Prompts.h"

int main(int argc, char** argv) {
  vorn::AnalysisState state;  // the start values of the analysis

  QApplication app(argc, argv);
  // The name the desktop shows for the running program. Only the plain name
  // is set: a display name would be appended to every window's caption.
  QApplication::setApplicationName(QStringLiteral("Quellix"));
  QApplication::setWindowIcon(QIcon(vorn::ui::ProgramPicture(64)));

  vorn::ui::QtPrompts prompts;
  const auto windows = vorn::ui::CreateWindows(state, prompts);
  windows->FormKalimor->show();
  return QApplication::exec();
}

// Vorn: start values, the windows, the event loop; `vorn FILE` opens FILE. The program ends when its
// main window is closed; the windows and the session go with it.
#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include "app/AppWindows.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "ui/ButtonPictures.h"
#include "ui/Keyboard.h"
#include "ui/Prompts.h"

int main(int argc, char** argv) {
  vorn::Session session;  // the start values of the analysis and of every module

  QApplication app(argc, argv);
  // The name the desktop shows for the running program. Only the plain name
  // is set: a display name would be appended to every window's caption.
  QApplication::setApplicationName(vorn::ui::ProgramName());
  QApplication::setWindowIcon(QIcon(vorn::ui::ProgramPicture(64)));
  // The desktop's style (or the one given by -style), with a focus mark
  // that shows on every window.
  QApplication::setStyle(new vorn::ui::FocusMarkStyle(QStyleFactory::create(QApplication::style()->name())));

  vorn::ui::QtPrompts prompts;
  const auto windows = vorn::ui::CreateWindows(session, prompts);
  windows->FormKalimor->show();
  // `vorn FILE`: the file is read (or the study opened) once the window is
  // up. QApplication has taken its own options (-style, ...) out of argv.
  QStringList files;
  for (int i = 1; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
  QTimer::singleShot(0, windows->FormKalimor.get(), [&windows, &prompts, files] {
    vorn::ui::OpenFromCommandLine(*windows, prompts, files);
  });
  return QApplication::exec();
}

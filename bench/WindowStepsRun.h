// What the programs that time steps in the real windows share: their
// arguments (TABLE.dbf [PICTURE_DIR]), the window set on a session of their
// own with scripted prompts, the timing of a step until the window has
// repainted, and pictures of a window after a step.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "app/AppWindows.h"
#include "app/Session.h"
#include "ui/Prompts.h"

namespace vorn::bench {

struct WindowStepsRun {
  QString table;
  QString pictures;  // empty: no pictures
  vorn::Session session;
  vorn::ui::ScriptedPrompts prompts;
  std::unique_ptr<vorn::ui::VornWindows> windows;

  // False, after printing the usage, when the arguments are not TABLE [DIR].
  bool Start(int argc, char** argv, const char* program) {
    if (argc != 2 && argc != 3) {
      std::fprintf(stderr, "usage: %s TABLE.dbf [PICTURE_DIR]\n", program);
      return false;
    }
    table = QString::fromLocal8Bit(argv[1]);
    if (argc == 3) pictures = QString::fromLocal8Bit(argv[2]);
    windows = vorn::ui::CreateWindows(session, prompts);
    return true;
  }

  void Picture(QWidget& window, const char* name) const {
    if (!pictures.isEmpty()) window.grab().save(pictures + QLatin1Char('/') + QLatin1String(name));
  }
};

// Runs a step and prints its wall time once the windows have repainted.
template <typename Step>
void Timed(const char* name, Step step) {
  QElapsedTimer timer;
  timer.start();
  step();
  QApplication::processEvents();
  std::printf("%-34s %8.1f ms\n", name, timer.nsecsElapsed() / 1e6);
}

}  // namespace vorn::bench

// The program's windows, created once at startup and kept until exit, and the
// connection of a button to a handler through the error box.
//
// Windows are only shown and hidden, never recreated, so their grids and boxes
// keep their contents between openings.
#pragma once

#include <QAbstractButton>
#include <memory>

#include "ui/Prompts.h"

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class TFormKalimor;
class TFormNodara;
class TF_mens;
class TFormLerDados;
class TFormNomeCamps;
class TF_Sobre;

// Every window of the program, in the order of creation; destroyed in the
// reverse order, the main window last.
struct VornWindows {
  VornWindows();
  ~VornWindows();
  VornWindows(const VornWindows&) = delete;
  VornWindows& operator=(const VornWindows&) = delete;

  std::unique_ptr<TFormKalimor> FormKalimor;
  std::unique_ptr<TFormNodara> FormNodara;
  std::unique_ptr<TF_mens> F_mens;  // created as the program always did; never shown
  std::unique_ptr<TFormLerDados> FormLerDados;
  std::unique_ptr<TFormNomeCamps> FormNomeCamps;
  std::unique_ptr<TF_Sobre> F_Sobre;
};

// Creates every window, hidden, in the order of creation, and tells each one
// the windows it opens. The main program and the window tests use the same set.
std::unique_ptr<VornWindows> CreateWindows(vorn::AnalysisState& state, Prompts& prompts);

// Connects a button's click to a handler of its window; an exception the
// handler throws is shown in the error box and the program goes on.
template <typename Window>
void ConnectClick(QAbstractButton* button, Window* window, Prompts& prompts, void (Window::*handler)()) {
  QObject::connect(button, &QAbstractButton::clicked, window, [window, &prompts, handler] {
    RunHandler(prompts, window, [window, handler] { (window->*handler)(); });
  });
}

}  // namespace vorn::ui

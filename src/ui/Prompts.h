// Every question a window asks goes through Prompts: the program answers with
// real Qt dialogs, tests with a script. Handlers run through the error box.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

namespace vorn {
class StepProgress;
}

namespace vorn::ui {

class THelpWindow;

class Prompts {
 public:
  virtual ~Prompts() = default;
  // A file to open; the empty text when the user cancels.
  virtual QString OpenFileName(QWidget* parent) = 0;
  // The same, starting in a folder, with a title and a filter ("Name (*.ext)")
  // when given; by default the plain question above.
  virtual QString OpenFileNameIn(QWidget* parent, const QString& /*folder*/, const QString& /*title*/ = {},
                                 const QString& /*filter*/ = {}) {
    return OpenFileName(parent);
  }
  // A file to save to; the empty text when the user cancels.
  virtual QString SaveFileName(QWidget* parent, const QString& suggested) = 0;
  // A file to save to through a dialog with its own title, filter ("Name
  // (*.ext)") and default extension; by default the plain question above.
  virtual QString SaveFileNameAs(QWidget* parent, const QString& suggested, const QString& /*title*/,
                                 const QString& /*filter*/, const QString& /*defaultSuffix*/) {
    return SaveFileName(parent, suggested);
  }
  // The same with file-type filters ("PNG picture (*.png)"); chosenFilter,
  // when given, receives the filter the user left chosen (the first one
  // unless the dialog says otherwise).
  virtual QString SaveFileName(QWidget* parent, const QString& suggested, const QStringList& filters,
                               QString* chosenFilter) {
    if (chosenFilter) *chosenFilter = filters.isEmpty() ? QString() : filters.front();
    return SaveFileName(parent, suggested);
  }
  // Shows a dialog modally (a field chooser, the message window) and returns
  // its result code.
  virtual int Exec(QDialog& dialog) = 0;
  // The application's error box.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // A yes/no question.
  virtual bool Confirm(QWidget* parent, const QString& text) = 0;
  // Opens a page of the user guide ("graph-window.md") in the help window.
  virtual void ShowHelp(QWidget* parent, const QString& page) = 0;
  // Runs a step that may take long on a large table. The program runs it on a
  // worker thread and, once it has taken half a second, shows a modal dialog
  // with what it is doing, a bar and Cancel; no other handler runs meanwhile.
  // Cancel makes the token stop the step (StepCancelled). The work must not
  // touch any state the windows show: it builds, the caller swaps in after.
  // What the work throws is thrown here.
  virtual void RunStep(QWidget* parent, const QString& title,
                       const std::function<void(vorn::StepProgress&)>& work) = 0;
};

// The program's prompts: Qt's own dialogs.
class QtPrompts : public Prompts {
 public:
  QtPrompts();
  ~QtPrompts() override;
  QString OpenFileName(QWidget* parent) override;
  QString OpenFileNameIn(QWidget* parent, const QString& folder, const QString& title,
                         const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& suggested) override;
  QString SaveFileNameAs(QWidget* parent, const QString& suggested, const QString& title,
                         const QString& filter, const QString& defaultSuffix) override;
  QString SaveFileName(QWidget* parent, const QString& suggested, const QStringList& filters,
                       QString* chosenFilter) override;
  int Exec(QDialog& dialog) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  void ShowHelp(QWidget* parent, const QString& page) override;
  void RunStep(QWidget* parent, const QString& title,
               const std::function<void(vorn::StepProgress&)>& work) override;
  // How long a step runs before its dialog shows, in milliseconds.
  int stepDialogDelay = 500;

 private:
  std::unique_ptr<THelpWindow> help_;  // made the first time help is asked for
};

// Scripted answers for tests. Queued answers are used in order; a dialog
// shown through Exec is handed to the next queued action (which may select
// entries, press buttons...) and is never really shown. With a queue run dry:
// no file (cancel), dialogs close at once with QDialog::Accepted, questions
// are answered no.
class ScriptedPrompts : public Prompts {
 public:
  using Prompts::SaveFileName;
  std::vector<QString> openAnswers;  // front first
  std::vector<QString> saveAnswers;
  std::vector<std::function<int(QDialog&)>> dialogActions;  // front first
  std::vector<bool> confirmAnswers;
  std::vector<QString> errors;  // every error box text shown
  std::vector<QString> confirmQuestions;
  std::vector<QString> saveSuggestions;  // the suggested name of every save asked
  std::vector<QString> dialogTitles;     // the title of every dialog shown
  std::vector<QString> helpPages;        // every help page asked for
  std::vector<QString> stepTitles;       // every long step run
  std::vector<QString> openFolders;      // the folder every open dialog started in
  std::vector<bool> cancelSteps;         // front first: true cancels that step at once
  int dialogsShown = 0;

  QString OpenFileName(QWidget* parent) override;
  QString OpenFileNameIn(QWidget* parent, const QString& folder, const QString& title,
                         const QString& filter) override;
  QString SaveFileName(QWidget* parent, const QString& suggested) override;
  int Exec(QDialog& dialog) override;
  void ShowError(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  void ShowHelp(QWidget* parent, const QString& page) override;
  // Runs the work at once on this thread, its token stopped first when the
  // front of cancelSteps says so.
  void RunStep(QWidget* parent, const QString& title,
               const std::function<void(vorn::StepProgress&)>& work) override;
};

// The program's name: the title of its message boxes and the name the
// desktop shows for it.
QString ProgramName();

// Runs a window handler; an exception it throws is shown in the error box
// and the program goes on. What the handler did before it threw stays done.
void RunHandler(Prompts& prompts, QWidget* parent, const std::function<void()>& handler);

// Connects a button's click to a handler of its window through RunHandler.
template <typename Window>
void ConnectClick(QAbstractButton* button, Window* window, Prompts& prompts, void (Window::*handler)()) {
  QObject::connect(button, &QAbstractButton::clicked, window, [window, &prompts, handler] {
    RunHandler(prompts, window, [window, handler] { (window->*handler)(); });
  });
}

}  // namespace vorn::ui

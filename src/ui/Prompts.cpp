#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "core/Errors.h"
#include "core/Progress.h"
#include "ui/Controls.h"
#include "ui/HelpWindow.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

template <typename T>
bool TakeFront(std::vector<T>& queue, T& out) {
  if (queue.empty()) return false;
  out = std::move(queue.front());
  queue.erase(queue.begin());
  return true;
}

}  // namespace

// --- QtPrompts ---------------------------------------------------------------

QString QtPrompts::OpenFileName(QWidget* parent) { return QFileDialog::getOpenFileName(parent); }

QString QtPrompts::OpenFileNameIn(QWidget* parent, const QString& folder, const QString& title,
                                  const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtPrompts::SaveFileName(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(parent, QString(), suggested);
}

QtPrompts::QtPrompts() = default;

void QtPrompts::RunStep(QWidget* parent, const QString& title,
                        const std::function<void(vorn::StepProgress&)>& work) {
  vorn::StepProgress progress;
  std::mutex mutex;
  std::condition_variable ended;
  bool finished = false;
  std::exception_ptr failure;
  auto body = [&] {
    try {
      work(progress);
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    finished = true;
    ended.notify_all();
  };
  std::thread worker;
  try {
    worker = std::thread(body);
  } catch (const std::system_error&) {
    // No thread to be had (a process or memory limit): the step runs here,
    // without a progress box, rather than not at all.
    work(progress);
    return;
  }

  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<QProgressDialog> dialog;
  auto isFinished = [&] {
    const std::lock_guard<std::mutex> lock(mutex);
    return finished;
  };
  while (!isFinished()) {
    if (!dialog && clock.elapsed() >= stepDialogDelay) {
      dialog = std::make_unique<QProgressDialog>(parent);
      dialog->setObjectName(QStringLiteral("StepProgressDialog"));
      dialog->setWindowTitle(title);
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->setAutoClose(false);
      dialog->setAutoReset(false);
      dialog->setMinimumDuration(0);
      QObject::connect(dialog.get(), &QProgressDialog::canceled, [&progress, &dialog] {
        progress.RequestStop();
        dialog->setLabelText(QStringLiteral("Cancelling..."));
      });
      dialog->show();
    }
    if (dialog && !progress.StopRequested()) {
      const uint64_t total = progress.Total();
      dialog->setLabelText(QString::fromStdString(progress.Stage()));
      if (total == 0) {
        dialog->setRange(0, 0);  // a busy bar: the amount of work is not known
      } else {
        dialog->setRange(0, 1000);
        dialog->setValue(static_cast<int>(std::min<uint64_t>(1000, progress.Done() * 1000 / total)));
      }
    }
    // Until the dialog is up, the user's clicks wait: no other handler may
    // run while the step does. Once it is up, it is modal.
    QCoreApplication::processEvents(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished; });
  }
  worker.join();
  dialog.reset();
  if (failure) std::rethrow_exception(failure);
  // A step that finished without looking at the token after Cancel was
  // pressed is cancelled all the same: its caller swaps nothing in.
  if (progress.StopRequested()) throw vorn::StepCancelled();
}
QtPrompts::~QtPrompts() = default;
QString QtPrompts::SaveFileNameAs(QWidget* parent, const QString& suggested, const QString& title,
                                  const QString& filter, const QString& defaultSuffix) {
  QFileDialog dialog(parent, title, suggested, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);  // in a folder that exists; replacing a file is asked
  dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

QString QtPrompts::SaveFileName(QWidget* parent, const QString& suggested, const QStringList& filters,
                                QString* chosenFilter) {
  QString selected = filters.isEmpty() ? QString() : filters.front();
  const QString name = QFileDialog::getSaveFileName(parent, QString(), suggested,
                                                    filters.join(QStringLiteral(";;")), &selected);
  if (chosenFilter) *chosenFilter = selected;
  return name;
}

int QtPrompts::Exec(QDialog& dialog) { return dialog.exec(); }

void QtPrompts::ShowHelp(QWidget* parent, const QString& page) {
  if (!help_) {
    help_ = std::make_unique<THelpWindow>();
    // The first time, in the middle of the screen of the window that asked.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      help_->resize(help_->size().boundedTo(area.size() - QSize(40, 60)));
      help_->move(area.center() - QPoint(help_->width() / 2, help_->height() / 2));
    }
  }
  help_->ShowPage(page);
  ShowInFront(*help_);
}

void QtPrompts::ShowError(QWidget* parent, const QString& text) {
  // The icon says what the box is; the title says which program speaks.
  QMessageBox::critical(parent, ProgramName(), text);
}

bool QtPrompts::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, ProgramName(), text) == QMessageBox::Yes;
}

QString ProgramName() { return QStringLiteral("Vorn"); }

// --- ScriptedPrompts ---------------------------------------------------------

QString ScriptedPrompts::OpenFileName(QWidget*) {
  QString answer;
  TakeFront(openAnswers, answer);
  return answer;
}

QString ScriptedPrompts::OpenFileNameIn(QWidget* parent, const QString& folder, const QString&,
                                        const QString&) {
  openFolders.push_back(folder);
  return OpenFileName(parent);
}

QString ScriptedPrompts::SaveFileName(QWidget*, const QString& suggested) {
  saveSuggestions.push_back(suggested);
  QString answer;
  TakeFront(saveAnswers, answer);
  return answer;
}

int ScriptedPrompts::Exec(QDialog& dialog) {
  ++dialogsShown;
  dialogTitles.push_back(dialog.windowTitle());
  std::function<int(QDialog&)> action;
  if (TakeFront(dialogActions, action) && action) return action(dialog);
  dialog.done(QDialog::Accepted);
  return QDialog::Accepted;
}

void ScriptedPrompts::ShowError(QWidget*, const QString& text) { errors.push_back(text); }

void ScriptedPrompts::ShowHelp(QWidget*, const QString& page) { helpPages.push_back(page); }

void ScriptedPrompts::RunStep(QWidget*, const QString& title,
                              const std::function<void(vorn::StepProgress&)>& work) {
  stepTitles.push_back(title);
  vorn::StepProgress progress;
  bool cancel = false;
  if (TakeFront(cancelSteps, cancel) && cancel) progress.RequestStop();
  work(progress);
  if (progress.StopRequested()) throw vorn::StepCancelled();
}

bool ScriptedPrompts::Confirm(QWidget*, const QString& text) {
  confirmQuestions.push_back(text);
  bool answer = false;
  TakeFront(confirmAnswers, answer);
  return answer;
}

// --- RunHandler --------------------------------------------------------------

void RunHandler(Prompts& prompts, QWidget* parent, const std::function<void()>& handler) {
  // The error box is shown after the catch block so that a handler's
  // exception object (and whatever memory it pinned) is gone first.
  QString text;
  try {
    handler();
    return;
  } catch (const vorn::StepCancelled&) {
    return;  // the user asked for it; nothing was changed, nothing to tell
  } catch (const std::bad_alloc&) {
    text = QStringLiteral("Not enough memory for this step");
  } catch (const std::system_error& e) {
    // A thread refused under a memory or process limit is a lack of memory
    // to the user, whatever errno the system gave.
    text = e.code() == std::errc::resource_unavailable_try_again
               ? QStringLiteral("Not enough memory for this step")
               : ToQString(e.what());
  } catch (const vorn::Utf8Error& e) {
    text = QString::fromUtf8(e.what());  // it names a path: UTF-8, as the file system has it
  } catch (const vorn::VornError& e) {
    text = ToQString(e.what());
  } catch (const std::exception& e) {
    text = ToQString(e.what());
  } catch (...) {
    text = QStringLiteral("Unexpected error");
  }
  prompts.ShowError(parent, text);
}

}  // namespace vorn::ui

#include "ui/Prompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <exception>
#include <new>

#include "core/Errors.h"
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

QString QtPrompts::SaveFileName(QWidget* parent, const QString& suggested) {
  return QFileDialog::getSaveFileName(parent, QString(), suggested);
}

int QtPrompts::Exec(QDialog& dialog) { return dialog.exec(); }

void QtPrompts::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

bool QtPrompts::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QCoreApplication::applicationName(), text) == QMessageBox::Yes;
}

// --- ScriptedPrompts ---------------------------------------------------------

QString ScriptedPrompts::OpenFileName(QWidget*) {
  QString answer;
  TakeFront(openAnswers, answer);
  return answer;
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
  } catch (const std::bad_alloc&) {
    text = QStringLiteral("Not enough memory for this step");
  } catch (const vorn::FileError& e) {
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

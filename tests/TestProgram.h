// The program put together as main() does, for the window tests: one
// session, scripted prompts and every window, with the steps most of those
// tests take (Read Data, the field chooser, Create Edges, a message read and
// answered, a window shown and active).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <memory>

#include "app/AppWindows.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "core/StringGrid.h"
#include "data/FormLerDados.h"
#include "graph/FormNodara.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

inline const QString kTitanic = QStringLiteral(VORN_EXAMPLES_DIR "/titanic.dbf");
inline const QString kHairEye = QStringLiteral(VORN_EXAMPLES_DIR "/haireye.dbf");

struct TestProgram {
  vorn::Session session;
  vorn::AnalysisState& state = session.Analysis;
  ScriptedPrompts prompts;
  std::unique_ptr<VornWindows> windows = CreateWindows(session, prompts);

  TFormKalimor& main() { return *windows->FormKalimor; }
  TFormNodara& graph() { return *windows->FormNodara; }
  TFormLerDados& browser() { return *windows->FormLerDados; }

  // Read Data in the main window, the open dialog answered with this file.
  void ReadData(const QString& path = kTitanic) {
    prompts.openAnswers.push_back(path);
    main().BitBtn1->click();
  }
  // The next field chooser: these fields are clicked, in this order.
  void ChooseFields(const QStringList& clicks) {
    prompts.dialogActions.push_back([clicks](QDialog& dialog) {
      auto& chooser = dynamic_cast<TFormNomeCamps&>(dialog);
      for (const QString& name : clicks) {
        const auto found = chooser.ListBox1->findItems(name, Qt::MatchExactly);
        if (!found.isEmpty()) found.front()->setSelected(true);
      }
      return int(QDialog::Accepted);
    });
  }
  // The next field chooser: every field is chosen.
  void ChooseAllFields() {
    prompts.dialogActions.push_back([](QDialog& dialog) {
      auto& chooser = dynamic_cast<TFormNomeCamps&>(dialog);
      for (int i = 0; i < chooser.ListBox1->count(); ++i) chooser.ListBox1->item(i)->setSelected(true);
      return int(QDialog::Accepted);
    });
  }
  // Create Nodes in the graph window, clicking these fields in the chooser,
  // or choosing every field.
  void CreateNodes(const QStringList& clicks) {
    ChooseFields(clicks);
    graph().BitBtnGeraGrafo->click();
  }
  void CreateNodes() {
    ChooseAllFields();
    graph().BitBtnGeraGrafo->click();
  }
  // Create Edges in the graph window, with this limit typed first (empty:
  // the limit the box holds).
  void CreateEdges(const QString& limit = {}) {
    if (!limit.isEmpty()) graph().Edit5->setText(limit);
    graph().BitBtnGeraArcos->click();
  }
  // The text of the next message window, answered OK.
  void CaptureMessage(QString& told) {
    prompts.dialogActions.push_back([&told](QDialog& dialog) {
      told = dynamic_cast<TF_mens&>(dialog).Label_M->text();
      return int(QDialog::Accepted);
    });
  }
};

// Shows the window and makes it the active one, as a user's click does, so
// that keys typed into it arrive.
inline void ShowActive(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The texts of a list's entries, in order.
inline QStringList Items(const QListWidget* list) {
  QStringList texts;
  for (int k = 0; k < list->count(); ++k) texts << list->item(k)->text();
  return texts;
}

// A cell of a grid behind a window, as text.
inline QString Cell(const vorn::StringGrid& grid, int col, int row) { return ToQString(grid.Cell(col, row)); }

}  // namespace vorn::ui

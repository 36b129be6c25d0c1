// Times the data browser's steps in the real windows: Read Data, sorting by a
// key of three fields (the double-click on the key box) and the frequency
// table and bar chart of one field, each until the window has repainted.
// Run it on a real screen or under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1400x900x24" vorn-browser-steps TABLE.dbf [PICTURE_DIR]
//
// With PICTURE_DIR, a picture of the browser is saved there after each step.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "WindowStepsRun.h"
#include "app/AppWindows.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "data/FormLerDados.h"
#include "data/WorkTable.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

using namespace vorn::ui;
using vorn::bench::Timed;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vorn::bench::WindowStepsRun run;
  if (!run.Start(argc, argv, "vorn-browser-steps")) return 2;
  vorn::Session& session = run.session;
  ScriptedPrompts& prompts = run.prompts;
  auto& windows = run.windows;
  TFormKalimor& main = *windows->FormKalimor;
  TFormLerDados& browser = *windows->FormLerDados;
  auto picture = [&](const char* name) { run.Picture(browser, name); };
  main.show();

  prompts.openAnswers.push_back(run.table);
  Timed("Read Data", [&] { main.BitBtn1->click(); });
  if (!prompts.errors.empty() || !session.Analysis.WorkDataSet) {
    std::fprintf(stderr, "%s\n", prompts.errors.empty() ? "no table" : qPrintable(prompts.errors.front()));
    return 1;
  }
  const vorn::WorkTable& table = *session.Analysis.WorkDataSet;
  picture("browser-1-data.png");

  browser.EditNomCamps->setText(
      ToQString(table.Field(0).Name + ";" + table.Field(1).Name + ";" + table.Field(2).Name + ";"));
  Timed("sort by three fields", [&] { QTest::mouseDClick(browser.EditNomCamps, Qt::LeftButton); });
  picture("browser-2-sorted.png");

  prompts.dialogActions.push_back([](QDialog& dialog) {
    dynamic_cast<TFormNomeCamps&>(dialog).ListBox1->item(0)->setSelected(true);
    return int(QDialog::Accepted);
  });
  Timed("frequency table of the first field", [&] { browser.BitBtn1->click(); });
  picture("browser-3-frequencies.png");
  for (const QString& error : prompts.errors) std::fprintf(stderr, "%s\n", qPrintable(error));
  return prompts.errors.empty() ? 0 : 1;
}

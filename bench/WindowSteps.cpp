// Times the steps of a typical analysis in the real windows: Read Data, Create
// Nodes with every field, Create Edges at limit 1, and scrolling each grid to
// its end and back. Run it on a real screen or under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1400x900x24" vorn-window-steps TABLE.dbf [PICTURE_DIR]
//
// The contingency table is the first node field against the last; with
// VORN_TABLE_ROWS and VORN_TABLE_COLS (field names joined by commas, such as
// F19,F20 and F17,F18) it is those fields instead, and after See Table and
// CHI2 Test the four views and a scroll of the table grid are timed too.
//
// With PICTURE_DIR, a picture of the graph window is saved there after each
// step (graph-1-data.png, ...), to look at the windows as a user sees them.
//
// Each line gives the step's wall time, which is how long the window is busy;
// the last line gives the process's peak memory.
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

#include "WindowStepsRun.h"
#include "app/AppWindows.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "graph/FormNodara.h"
#include "tables/FormTabCont.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"

using namespace vorn::ui;
using vorn::bench::Timed;

namespace {

// Selects the entries of the list whose field name is one of names (comma
// separated); false when one of them is not in the list.
bool SelectFields(QListWidget& list, const char* names) {
  const QStringList wanted = QString::fromLocal8Bit(names).split(QLatin1Char(','), Qt::SkipEmptyParts);
  int found = 0;
  for (int i = 0; i < list.count(); ++i) {
    // Entries read "name ( kind)".
    const QString name = list.item(i)->text().section(QLatin1Char('('), 0, 0).trimmed();
    if (wanted.contains(name)) {
      list.item(i)->setSelected(true);
      ++found;
    }
  }
  return found == wanted.size();
}

void ScrollToEndAndBack(QTableView* view) {
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
  QApplication::processEvents();
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  QApplication::processEvents();
  view->verticalScrollBar()->setValue(0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vorn::bench::WindowStepsRun run;
  if (!run.Start(argc, argv, "vorn-window-steps")) return 2;
  ScriptedPrompts& prompts = run.prompts;
  auto& windows = run.windows;
  TFormKalimor& main = *windows->FormKalimor;
  TFormNodara& graph = *windows->FormNodara;
  auto picture = [&](QWidget& window, const char* name) { run.Picture(window, name); };
  main.show();
  graph.show();  // shown beside the main window instead of modally, so the steps can be driven
  QApplication::processEvents();

  prompts.openAnswers.push_back(run.table);
  Timed("Read Data", [&] { main.BitBtn1->click(); });
  if (!prompts.errors.empty()) {
    std::fprintf(stderr, "%s\n", prompts.errors.front().toLocal8Bit().constData());
    return 1;
  }
  Timed("scroll data grid", [&] { ScrollToEndAndBack(graph.DBGrid1); });
  picture(main, "main.png");
  picture(graph, "graph-1-data.png");

  prompts.dialogActions.push_back([](QDialog& dialog) {
    dynamic_cast<TFormNomeCamps&>(dialog).ListBox1->selectAll();
    return int(QDialog::Accepted);
  });
  Timed("Create Nodes (all fields)", [&] { graph.BitBtnGeraGrafo->click(); });
  Timed("scroll node grid", [&] { ScrollToEndAndBack(graph.StringGrid1); });
  picture(graph, "graph-2-nodes.png");

  graph.Edit5->setText(QStringLiteral("1"));
  Timed("Create Edges (limit 1)", [&] { graph.BitBtnGeraArcos->click(); });
  Timed("scroll edge grid", [&] { ScrollToEndAndBack(graph.StrGrdArcos); });
  picture(graph, "graph-3-edges.png");
  // A contingency table of the first node field against the last, and its test.
  TFormTabCont& tables = *windows->FormTabCont;
  tables.show();
  QApplication::processEvents();
  tables.BitBtReiniciar->click();
  const char* rowFields = std::getenv("VORN_TABLE_ROWS");
  const char* colFields = std::getenv("VORN_TABLE_COLS");
  if (rowFields && colFields) {
    if (!SelectFields(*tables.LbX, rowFields) || !SelectFields(*tables.LbY, colFields)) {
      std::fprintf(stderr, "vorn-window-steps: the fields %s x %s are not all node fields\n", rowFields,
                   colFields);
      return 1;
    }
    Timed("See Table (chosen fields)", [&] { tables.BitBtn2->click(); });
    picture(tables, "tables-1-table.png");
    Timed("scroll table grid", [&] { ScrollToEndAndBack(tables.StgrdTabCont); });
    Timed("CHI2 Test", [&] { tables.BitBtnTestChi2->click(); });
    picture(tables, "tables-2-chi2.png");
    Timed("scroll meaning of cells grid", [&] { ScrollToEndAndBack(tables.StringGrid1); });
    Timed("view: relative frequencies", [&] { tables.BitBtnFrqRelat->click(); });
    Timed("view: logarithms", [&] { tables.BitBtnLog->click(); });
    Timed("view: residuals", [&] { tables.BitBtnResid->click(); });
    Timed("view: absolute frequencies", [&] { tables.BitBtnFrqAbs->click(); });
    Timed("open the picture page (paints it)",
          [&] { tables.PageControl1->setCurrentWidget(tables.TbShtGrafCParall); });
    picture(tables, "tables-3-picture.png");
  } else if (tables.LbX->count() >= 2) {
    tables.LbX->item(0)->setSelected(true);
    tables.LbY->item(tables.LbY->count() - 1)->setSelected(true);
    Timed("See Table (first x last field)", [&] { tables.BitBtn2->click(); });
    picture(tables, "tables-1-table.png");
    Timed("CHI2 Test", [&] { tables.BitBtnTestChi2->click(); });
    picture(tables, "tables-2-chi2.png");
  }
  tables.hide();

  std::printf("%-34s %8s\n", "atoms", graph.Edit4->text().toLocal8Bit().constData());
  std::printf("%-34s %8s\n", "edges", graph.Edit3->text().toLocal8Bit().constData());

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%-34s %8.0f MB\n", "peak memory", usage.ru_maxrss / 1024.0);
  return prompts.errors.empty() ? 0 : 1;
}

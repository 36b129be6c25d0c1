// Times the graph studies in the real windows on a large table: after Read
// Data, Create Nodes with every field and Create Edges at limit 1, the edge
// weights and degrees (table and chart), each edge sort, and the
// neighbourhood of a group of every second row (table and radial picture).
// Run it on a real screen or under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1400x900x24" vorn-graph-study-steps TABLE.dbf [PICTURE_DIR]
//
// Each line gives how long the window is busy with the step, repaint
// included; with PICTURE_DIR a picture of the graph window follows each study.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

#include "WindowStepsRun.h"
#include "app/AppWindows.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "graph/FormNodara.h"
#include "ui/FormNomeCamps.h"
#include "ui/Prompts.h"

using namespace vorn::ui;
using vorn::bench::Timed;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vorn::bench::WindowStepsRun run;
  if (!run.Start(argc, argv, "vorn-graph-study-steps")) return 2;
  vorn::Session& session = run.session;
  ScriptedPrompts& prompts = run.prompts;
  auto& windows = run.windows;
  TFormNodara& graph = *windows->FormNodara;
  auto picture = [&](const char* name) { run.Picture(graph, name); };
  windows->FormKalimor->show();
  graph.show();
  QApplication::processEvents();

  prompts.openAnswers.push_back(run.table);
  windows->FormKalimor->BitBtn1->click();
  prompts.dialogActions.push_back([](QDialog& dialog) {
    dynamic_cast<TFormNomeCamps&>(dialog).ListBox1->selectAll();
    return int(QDialog::Accepted);
  });
  graph.BitBtnGeraGrafo->click();
  graph.Edit5->setText(QStringLiteral("1"));
  graph.BitBtnGeraArcos->click();
  QApplication::processEvents();
  std::printf("%-34s %8s\n", "edges", graph.Edit3->text().toLocal8Bit().constData());

  Timed("IG - Edges Wheigths", [&] { graph.BitBtConect->click(); });
  picture("studies-1-weights.png");
  Timed("IG- Degrees distribution", [&] { graph.BtBtDistGraus->click(); });
  picture("studies-2-degrees.png");
  graph.PageControl1->setCurrentWidget(graph.TabSheet3);
  Timed("Sort by NODE1", [&] { graph.Button1->click(); });
  Timed("Sort By NODE 2", [&] { graph.Button2->click(); });
  Timed("Sort By Edge Weight", [&] { graph.Button3->click(); });
  picture("studies-3-sorted.png");

  vorn::VectI group = vorn::EmptyVectI();
  for (int32_t row = 1; row <= session.Analysis.NumObs; row += 2) vorn::AppendCounted(group, row);
  session.Analysis.ClusterObs = group;
  std::printf("%-34s %8d\n", "group rows", vorn::CountOf(group));
  Timed("IG- Neihbourhood", [&] { graph.BitBtDegree->click(); });
  picture("studies-4-neighbourhood.png");
  return prompts.errors.empty() ? 0 : 1;
}

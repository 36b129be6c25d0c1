#include "app/AppWindows.h"

#include <QPushButton>

#include "app/F_Sobre.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "data/FormLerDados.h"
#include "graph/FormGraphViz.h"
#include "graph/FormNodara.h"
#include "graph/TestaGraphViz.h"
#include "query/FDefFormulas.h"
#include "query/FDiscretiza.h"
#include "query/FormLClust.h"
#include "query/GeraExpDescrit.h"
#include "query/ResEConcl.h"
#include "tables/FormTabCont.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/FormNomeCamps.h"
#include "ui/HelpWindow.h"
#include "ui/Keyboard.h"
#include "ui/Prompts.h"
#include "workbench/F_Hist2.h"

namespace vorn::ui {

VornWindows::VornWindows() = default;

// Members go in reverse order of declaration: the main window, which links to
// the others, is destroyed last and takes the graph window, its child, with it.
VornWindows::~VornWindows() = default;

std::unique_ptr<VornWindows> CreateWindows(vorn::Session& session, Prompts& prompts) {
  vorn::AnalysisState& state = session.Analysis;
  auto windows = std::make_unique<VornWindows>();
  windows->FormKalimor = std::make_unique<TFormKalimor>(state, prompts);
  // The graph window is the main window's child (owned by it), so that its
  // modality blocks the main window and nothing else; the browser and the
  // about box stay windows of their own.
  windows->FormNodara = new TFormNodara(state, prompts, windows->FormKalimor.get());
  windows->F_mens = std::make_unique<TF_mens>();
  windows->FormTabCont = new TFormTabCont(state, session.Tables, prompts, windows->FormKalimor.get());
  windows->FormLerDados = std::make_unique<TFormLerDados>(state, prompts);
  windows->FormNomeCamps = std::make_unique<TFormNomeCamps>();
  windows->FDefQuery = std::make_unique<TFDefQuery>(state, session.Query, prompts);
  windows->F_Hist2 = std::make_unique<TF_Hist2>(session.Workbench, state, prompts);
  windows->ExampleForm = std::make_unique<TExampleForm>(session.Drawing, prompts);
  windows->FormDiscret = std::make_unique<TFormDiscret>(state, session.Discretization, prompts);
  windows->ResEConc = std::make_unique<TResEConc>(prompts);
  windows->FormGeraDesc = std::make_unique<TFormGeraDesc>(state, prompts);
  windows->FGraphViz = std::make_unique<TFGraphViz>(session.Drawing.GraphVizParams, prompts);
  windows->FormLerCluster = std::make_unique<TFormLerCluster>(state, prompts);
  windows->F_Sobre = std::make_unique<TF_Sobre>();

  windows->FormNodara->SetFieldChooser(windows->FormNomeCamps.get());
  // The graph window's interpretation buttons open the query subsystem's
  // windows.
  {
    TFDefQuery* query = windows->FDefQuery.get();
    TFormLerCluster* cluster = windows->FormLerCluster.get();
    TFormGeraDesc* description = windows->FormGeraDesc.get();
    TResEConc* output = windows->ResEConc.get();
    TFormDiscret* discretization = windows->FormDiscret.get();
    InterpretationSteps steps;
    steps.OpenQuery = [query] { ShowInFront(*query); };
    steps.DescribeGroup = [&state, &prompts, cluster, description] {
      cluster->SetGridSize(state.NumObs, 3);
      cluster->ShowGroup();
      // However the dialog is closed, the group as it stands is described.
      prompts.Exec(*cluster);
      // A failed description throws here: the result window is not shown.
      if (vorn::CountOf(state.ClusterObs) > 0) description->DescribeGroup();
      description->show();
      description->raise();
    };
    steps.OpenOutput = [output] { ShowInFront(*output); };
    steps.ChooseVariables = [&prompts, discretization] {
      discretization->FillVariables();
      prompts.Exec(*discretization);
    };
    windows->FormNodara->SetInterpretationSteps(std::move(steps));
  }
  windows->FormGeraDesc->SetOutputWindow(windows->ResEConc.get());
  windows->FormNodara->SetDrawingWindows(session.Drawing, windows->FGraphViz.get(),
                                         windows->ExampleForm.get());
  windows->FormLerDados->SetFieldChooser(windows->FormNomeCamps.get());
  windows->FormLerDados->SetBrowserState(session.Browser);
  // Both data grids show the one working table: what one window does to its
  // rows the other shows at once.
  QObject::connect(windows->FormLerDados.get(), &TFormLerDados::RowsDeleted, windows->FormNodara,
                   &TFormNodara::TableRowsDeleted);
  QObject::connect(windows->FormLerDados.get(), &TFormLerDados::OrderChanged, windows->FormNodara,
                   &TFormNodara::TableReordered);
  QObject::connect(windows->FormNodara, &TFormNodara::RowsDeleted, windows->FormLerDados.get(),
                   &TFormLerDados::TableChanged);
  // The query's result follows the rows through a sort or a deletion.
  for (auto signal : {&TFormLerDados::RowsDeleted, &TFormLerDados::OrderChanged})
    QObject::connect(windows->FormLerDados.get(), signal, windows->FDefQuery.get(),
                     &TFDefQuery::TableChanged);
  QObject::connect(windows->FormNodara, &TFormNodara::RowsDeleted, windows->FDefQuery.get(),
                   &TFDefQuery::TableChanged);
  // Results that count rows say so when the rows they counted are gone.
  const auto markOldResults = [tableWindow = windows->FormTabCont, description = windows->FormGeraDesc.get(),
                               workbench = windows->F_Hist2.get()] {
    tableWindow->MarkOldResults();
    description->MarkOldResult();
    workbench->MarkOldSamples();
  };
  for (auto signal : {&TFormLerDados::RowsDeleted, &TFormLerDados::OrderChanged})
    QObject::connect(windows->FormLerDados.get(), signal, windows->FormTabCont, markOldResults);
  QObject::connect(windows->FormNodara, &TFormNodara::RowsDeleted, windows->FormTabCont, markOldResults);
  // The launcher's buttons. The graph window and the table window are modal
  // for the main window only (their modality is their own): the data browser
  // and the about box can be used beside them.
  {
    TFormNodara* graphWindow = windows->FormNodara;
    TFormTabCont* tableWindow = windows->FormTabCont;
    TF_Sobre* aboutBox = windows->F_Sobre.get();
    LauncherSteps steps;
    steps.OpenGraphWindow = [&prompts, graphWindow] { prompts.Exec(*graphWindow); };
    steps.OpenTableWindow = [&prompts, tableWindow] { prompts.Exec(*tableWindow); };
    steps.ShowAboutBox = [aboutBox] { ShowInFront(*aboutBox); };
    TFDefQuery* query = windows->FDefQuery.get();
    steps.TableRead = [graphWindow, query, markOldResults](int32_t numObs, int32_t numVars) {
      graphWindow->ShowTableSize(numObs, numVars);
      query->TableChanged();
      markOldResults();
    };
    steps.ShowWorkingTable = [graphWindow] { graphWindow->ConnectDataGrid(); };
    windows->FormKalimor->SetSteps(std::move(steps), windows->FormLerDados.get());
  }
  // F1 in any window opens its page of the guide, for as long as the main
  // window lives.
  InstallHelpKey(windows->FormKalimor.get(), prompts);
  // Ctrl+Tab and Ctrl+PageDown switch the tabs of any window, wherever its
  // focus is.
  InstallTabSwitchKeys(windows->FormKalimor.get());
  // The graph window's double-histogram button shows the workbench, modeless.
  TF_Hist2* workbench = windows->F_Hist2.get();
  QObject::connect(windows->FormNodara->BitBtn4, &QPushButton::clicked, workbench,
                   [workbench] { ShowInFront(*workbench); });
  return windows;
}

}  // namespace vorn::ui

#include "app/AppWindows.h"

#include <QPushButton>

#include "app/Session.h"
#include "data/F_Sobre.h"
#include "data/FormKalimor.h"
#include "data/FormLerDados.h"
#include "graph/FormGraphViz.h"
#include "graph/FormNodara.h"
#include "graph/FormNomeCamps.h"
#include "graph/TestaGraphViz.h"
#include "query/FDefFormulas.h"
#include "query/FDiscretiza.h"
#include "query/FormLClust.h"
#include "query/GeraExpDescrit.h"
#include "query/ResEConcl.h"
#include "tables/FormTabCont.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/HelpWindow.h"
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
  windows->FormNodara->SetQueryWindows(windows->FDefQuery.get(), windows->FormLerCluster.get(),
                                       windows->FormGeraDesc.get(), windows->ResEConc.get(),
                                       windows->FormDiscret.get());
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
  windows->FormKalimor->SetWindows(windows->FormNodara, windows->FormLerDados.get(), windows->F_Sobre.get());
  windows->FormKalimor->SetTableWindow(windows->FormTabCont);
  // F1 in any window opens its page of the guide, for as long as the main
  // window lives.
  InstallHelpKey(windows->FormKalimor.get(), prompts);
  // The graph window's double-histogram button shows the workbench, modeless.
  TF_Hist2* workbench = windows->F_Hist2.get();
  QObject::connect(windows->FormNodara->BitBtn4, &QPushButton::clicked, workbench,
                   [workbench] { ShowInFront(*workbench); });
  return windows;
}

}  // namespace vorn::ui

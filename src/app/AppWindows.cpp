#include "app/AppWindows.h"

#include "app/Session.h"
#include "data/F_Sobre.h"
#include "data/FormKalimor.h"
#include "data/FormLerDados.h"
#include "graph/FormNodara.h"
#include "graph/FormNomeCamps.h"
#include "ui/F_mens.h"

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
  windows->FormLerDados = std::make_unique<TFormLerDados>(state, prompts);
  windows->FormNomeCamps = std::make_unique<TFormNomeCamps>();
  windows->F_Sobre = std::make_unique<TF_Sobre>();

  windows->FormNodara->SetFieldChooser(windows->FormNomeCamps.get());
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
  return windows;
}

}  // namespace vorn::ui

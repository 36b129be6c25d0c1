// The program's windows, created once at startup and kept until exit.
//
// Windows are only shown and hidden, never recreated, so their grids and boxes
// keep their contents between openings.
#pragma once

#include <QStringList>
#include <memory>

namespace vorn {
struct Session;
}

namespace vorn::ui {

class Prompts;
class TFormKalimor;
class TFormNodara;
class TFormTabCont;
class TF_mens;
class TFormLerDados;
class TFormNomeCamps;
class TExampleForm;
class TFGraphViz;
class TF_Sobre;
class TF_Hist2;
class TFDefQuery;
class TFormDiscret;
class TResEConc;
class TFormGeraDesc;
class TFormLerCluster;

// Every window of the program, in the order of creation; destroyed in the
// reverse order, the main window last. Each window has one owner: this set,
// except the graph window, which the main window owns as its Qt child.
struct VornWindows {
  VornWindows();
  ~VornWindows();
  VornWindows(const VornWindows&) = delete;
  VornWindows& operator=(const VornWindows&) = delete;

  std::unique_ptr<TFormKalimor> FormKalimor;
  // The main window's child, so that its window modality blocks the main
  // window and nothing else; it goes when the main window goes.
  TFormNodara* FormNodara = nullptr;
  std::unique_ptr<TF_mens> F_mens;  // created as the program always did; never shown
  // Like the graph window, a child of the main window, modal to it alone.
  TFormTabCont* FormTabCont = nullptr;
  std::unique_ptr<TFormLerDados> FormLerDados;
  std::unique_ptr<TFormNomeCamps> FormNomeCamps;
  // The histogram workbench; it makes its class list, data view and
  // statistics window with it.
  std::unique_ptr<TF_Hist2> F_Hist2;
  std::unique_ptr<TFDefQuery> FDefQuery;
  std::unique_ptr<TFormDiscret> FormDiscret;
  std::unique_ptr<TResEConc> ResEConc;
  std::unique_ptr<TFormGeraDesc> FormGeraDesc;
  std::unique_ptr<TFormLerCluster> FormLerCluster;
  std::unique_ptr<TExampleForm> ExampleForm;
  std::unique_ptr<TFGraphViz> FGraphViz;
  std::unique_ptr<TF_Sobre> F_Sobre;
};

// Creates every window, hidden, in the order of creation, on the session's
// state, and tells each one the windows it opens. The main program and the
// window tests use the same set. The session and the prompts must outlive it.
std::unique_ptr<VornWindows> CreateWindows(vorn::Session& session, Prompts& prompts);

// The program's arguments after its name: the one file given is opened as a
// dropped file is (a study, or a table read as Read Data reads it). Errors
// go to the error box; the windows stay as they are.
void OpenFromCommandLine(VornWindows& windows, Prompts& prompts, const QStringList& files);

}  // namespace vorn::ui

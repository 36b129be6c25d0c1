#include "app/AppWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/F_Sobre.h"
#include "app/FormKalimor.h"
#include "app/Session.h"
#include "app/Study.h"
#include "core/Errors.h"
#include "core/Parse.h"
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
#include "ui/Text.h"
#include "workbench/F_Hist2.h"

namespace vorn::ui {

VornWindows::VornWindows() = default;

namespace {

void Warn(Prompts& prompts, QWidget* parent, const QString& text) {
  std::string reply;
  MsgDialogText(prompts, text, MessageKind::Warning, MessageButtons::Ok, reply, parent);
}

// The limit in the graph window's box: a study keeps what the user set.
int32_t LimitInBox(const TFormNodara& graphWindow, bool edgesBuilt) {
  try {
    return vorn::ParseLimit(PathFromQString(graphWindow.Edit5->text()));
  } catch (const vorn::VornError& error) {
    if (edgesBuilt)
      throw vorn::VornError(std::string("The study cannot be saved: Limit (for intersection): ") +
                            error.what());
    return 1;
  }
}

void SaveStudy(vorn::Session& session, Prompts& prompts, VornWindows& windows) {
  QWidget* main = windows.FormKalimor.get();
  const bool edgesBuilt = session.Analysis.ArcVec != nullptr;
  const vorn::CapturedStudy captured = vorn::CaptureStudy(
      session, session.Study, LimitInBox(*windows.FormNodara, edgesBuilt), windows.FormTabCont->ShownView());
  const QFileInfo table(QString::fromStdString(captured.Study.Table.Path));
  const QString suggested =
      table.absoluteDir().filePath(table.completeBaseName() + QString::fromLatin1(vorn::kStudyExtension));
  const QString path =
      prompts.SaveFileNameAs(main, suggested, QStringLiteral("Save Study"),
                             QStringLiteral("Vorn studies (*.vornstudy)"), QStringLiteral("vornstudy"));
  if (path.isEmpty()) return;
  vorn::WriteStudyFile(PathFromQString(path), captured.Study);
  for (const std::string& note : captured.Notes) Warn(prompts, main, ToQString(note));
}

// Selects the list's rows at these 0-based places, and only them.
void SelectRows(QListWidget& list, const std::vector<int>& rows) {
  list.clearSelection();
  for (int row : rows)
    if (row >= 0 && row < list.count()) list.item(row)->setSelected(true);
}

// The 1-based node-field position of a column; 0 when it is no node field.
int32_t NodePositionOf(const vorn::AnalysisState& state, int column) {
  const vorn::VectI columns = vorn::RecordedNodeColumns(state);
  for (int32_t p = 1; p <= vorn::UsableCount(columns); ++p)
    if (columns[static_cast<size_t>(p)] == column) return p;
  return 0;
}

// Reads the study's table and replays its steps through the windows'
// handlers, so that every grid shows what the buttons would have made.
void OpenStudy(vorn::Session& session, Prompts& prompts, VornWindows& windows, const QString& file) {
  vorn::AnalysisState& state = session.Analysis;
  TFormKalimor* main = windows.FormKalimor.get();
  // Nothing changes until the study is read whole and its table found.
  const vorn::StudyFile study = vorn::ReadStudyFile(PathFromQString(file));
  const vorn::TableFileMark now = vorn::MarkOfFile(study.Table.Path);
  if (vorn::TableChanged(study.Table, now) &&
      !prompts.Confirm(main, QString::fromStdString(vorn::TableChangedText(study.Table, now)) +
                                 QStringLiteral("\n\nIts steps may now give other results. Read the table "
                                                "and replay the study anyway?")))
    return;
  if (!study.DatabaseTable.empty() || !study.OrderBy.empty())
    main->ReadDatabaseTable({study.Table.Path, study.DatabaseTable, study.OrderBy});
  else
    main->ReadTableFile(QString::fromStdString(study.Table.Path), study.Sheet);
  vorn::CheckStudyFitsTable(study, *state.WorkDataSet);

  // The browser's sorts first, as its key box makes them: every later step
  // numbers rows in that order.
  TFormLerDados& browser = *windows.FormLerDados;
  for (const std::string& key : study.SortKeys) {
    browser.EditNomCamps->setText(ToQString(key));
    browser.EditNomCampsDblClick();
  }

  TFormNodara& graph = *windows.FormNodara;
  if (!study.NodeFields.empty()) {
    std::vector<int> columns;
    for (const vorn::StudyField& field : study.NodeFields) columns.push_back(field.Column);
    graph.CreateNodesOnColumns(columns);
  }
  graph.Edit5->setText(QString::number(study.Limit));
  if (study.HaveEdges) graph.BitBtnGeraArcosClick();
  if (study.InterpretationColumns) state.NodeFieldIdx = vorn::MakeVectI(*study.InterpretationColumns);

  // The query, term by term, as presses of "--->".
  TFDefQuery& query = *windows.FDefQuery;
  if (!study.QueryTerms.empty()) {
    query.BitBtn1Click();
    for (const vorn::StudyTerm& term : study.QueryTerms) {
      SelectRows(*query.ListBox1, {NodePositionOf(state, term.Field.Column) - 1});
      query.ListBox1Click();
      query.ListBox2->clearSelection();
      for (const std::string& value : term.Values)
        for (QListWidgetItem* item : query.ListBox2->findItems(ToQString(value), Qt::MatchExactly))
          item->setSelected(true);
      query.BitBtnActualizaClick();
    }
  }
  // The group, numbered as the file was read, in the order the sorts made.
  if (study.Group)
    vorn::SetClusterObs(state, vorn::GroupInTableOrder(*state.WorkDataSet, *study.Group),
                        state.Versions.Current());

  // The contingency table: its fields picked in the lists, See Table, the view.
  if (study.HaveTable) {
    TFormTabCont& tables = *windows.FormTabCont;
    tables.BitBtReiniciarClick();
    std::vector<int> rowPlaces;
    std::vector<QString> colEntries;
    for (const vorn::StudyField& field : study.TableRows)
      rowPlaces.push_back(NodePositionOf(state, field.Column) - 1);
    for (const vorn::StudyField& field : study.TableCols) {
      const int place = NodePositionOf(state, field.Column) - 1;
      if (place >= 0 && place < tables.LbX->count()) colEntries.push_back(tables.LbX->item(place)->text());
    }
    SelectRows(*tables.LbX, rowPlaces);
    tables.LbXClick();
    tables.LbY->clearSelection();
    for (const QString& entry : colEntries)
      for (QListWidgetItem* item : tables.LbY->findItems(entry, Qt::MatchExactly)) item->setSelected(true);
    tables.LbYClick();
    tables.BitBtn2Click();
    switch (study.View) {
      case vorn::TableView::Absolute:
        tables.BitBtnFrqAbsClick();
        break;
      case vorn::TableView::Relative:
        tables.BitBtnFrqRelatClick();
        break;
      case vorn::TableView::Logarithm:
        tables.BitBtnLogClick();
        break;
      case vorn::TableView::Residuals:
        tables.BitBtnResidClick();
        break;
      case vorn::TableView::Build:
        break;
    }
  }
  session.Drawing.GraphVizParams = study.Drawing;
  // The dialog shows them, so that its OK keeps them.
  windows.FGraphViz->ShowParams(study.Drawing);
  session.Workbench = study.Workbench;
  windows.F_Hist2->Redraw();
}

}  // namespace

void OpenFromCommandLine(VornWindows& windows, Prompts& prompts, const QStringList& files) {
  if (files.isEmpty()) return;
  TFormKalimor* main = windows.FormKalimor.get();
  RunHandler(prompts, main, [&] {
    if (files.size() > 1)
      throw vorn::VornError("Vorn opens one table at a time: give it one file (it was given " +
                            std::to_string(files.size()) + ").");
    main->OpenFromOutside(files.front());
  });
}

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
  windows->ExampleForm = std::make_unique<TExampleForm>(session.Drawing, state.Versions, prompts);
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
                               workbench = windows->F_Hist2.get(), rendering = windows->ExampleForm.get()] {
    tableWindow->MarkOldResults();
    description->MarkOldResult();
    workbench->MarkOldSamples();
    rendering->MarkOldDrawing();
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
    steps.TableFileRead = [&session](const std::string& path, const std::string& sheet) {
      vorn::StudySource source;
      source.ReadVersion = session.Analysis.Versions.Current();
      source.Sheet = sheet;
      try {
        source.Table = vorn::MarkOfFile(path);
      } catch (const vorn::FileError&) {
        // Read a moment ago and gone already: there is nothing a study could
        // read again.
        source = {};
      }
      session.Study = source;
    };
    steps.TableFromDatabaseRead = [&session](const vorn::DatabaseRequest& request) {
      vorn::StudySource source;
      source.ReadVersion = session.Analysis.Versions.Current();
      source.DatabaseTable = request.table;
      source.OrderBy = request.orderBy;
      try {
        // A PostgreSQL URI is marked by its text without a password.
        source.Table = vorn::MarkOfFile(request.source);
      } catch (const vorn::FileError&) {
        source = {};
      }
      session.Study = source;
    };
    VornWindows* set = windows.get();
    steps.SaveStudy = [&session, &prompts, set] { SaveStudy(session, prompts, *set); };
    steps.OpenStudy = [&session, &prompts, set](const QString& path) {
      OpenStudy(session, prompts, *set, path);
    };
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

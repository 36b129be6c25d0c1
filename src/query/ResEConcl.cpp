/*
 * Builds a dialog whose five tab pages each pair a table view with a model that owns that tab's
 * text grid. One index, 0 to 4, ties tab, view and model together, and the button handlers use the
 * current tab's index to find the grid to copy or save. AddDescription feeds two of those models:
 * it reads their grids, extends copies and hands them back. File names and help go through the
 * Prompts object, held by reference, so it must outlive the dialog.
 */
#include "query/ResEConcl.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "query/Describe.h"
#include "query/Output.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/GridModel.h"
#include "ui/HelpWindow.h"
#include "ui/ListBoxes.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

namespace {

// Returns the page and hands the view back through the reference parameter. The view is a child of
// the page, while the page has no parent until addTab takes it into the tab widget.
QWidget* GridPage(const char* name, QTableView*& view, const char* viewName) {
  auto* page = new QWidget();
  page->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  view = new QTableView(page);
  view->setObjectName(QString::fromLatin1(viewName));
  column->addWidget(view);
  return page;
}

}  // namespace

TResEConc::TResEConc(Prompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("ResEConc"));
  setWindowTitle(QStringLiteral("Vorn - Output"));
  resize(900, 420);

  ResEConc = new QTabWidget(this);
  ResEConc->setObjectName(QStringLiteral("ResEConc"));
  DescritVQ = GridPage("DescritVQ", gEBVQ, "gEBVQ");
  DescritVSB = GridPage("DescritVSB", GEBVSb, "GEBVSb");
  TbShExpConj = GridPage("TbShExpConj", StGrdExpConj, "StGrdExpConj");
  TbShRules = GridPage("TbShRules", StrGrdRules, "StrGrdRules");
  TbShSynthesis = GridPage("TbShSynthesis", StrGrdSintesis, "StrGrdSintesis");
  ResEConc->addTab(DescritVQ, QStringLiteral("Basic Statistics- Qt.Var"));
  ResEConc->addTab(DescritVSB, QStringLiteral("Basic Statistics-Symb.Bar"));
  ResEConc->addTab(TbShExpConj, QStringLiteral("Conjunt.Expression"));
  ResEConc->addTab(TbShRules, QStringLiteral("Trees/Rules"));
  ResEConc->addTab(TbShSynthesis, QStringLiteral("Synthesis"));
  ResEConc->setCurrentIndex(0);

  // Both arrays must follow the addTab order above, because the loop pairs them by position: index
  // 2, for example, is the conjunction grid, StGrdExpConj and the third tab.
  vorn::StringGrid grids[5] = {vorn::OutputQtVarGrid(), vorn::OutputSymbGrid(), vorn::OutputConjGrid(),
                               vorn::OutputRulesGrid(), vorn::OutputSynthesisGrid()};
  QTableView* views[5] = {gEBVQ, GEBVSb, StGrdExpConj, StrGrdRules, StrGrdSintesis};
  for (int t = 0; t < 5; ++t) {
    views[t]->setEditTriggers(QAbstractItemView::NoEditTriggers);
    models_[t] = std::make_unique<StringGridModel>(std::move(grids[t]));
    // The grids start with cell (1, 1) selected, as they are laid out.
    models_[t]->SetSelection(vorn::GridRect{1, 1, 1, 1});
    BindGridView(*views[t], *models_[t], &prompts_);
  }

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("Copy"), QRect());
  BitBtn1->setIcon(ButtonIcon(ButtonPicture::Ok));
  BitBtn1->setDefault(true);
  BitBtn5 = MakeButton(this, "BitBtn5", QStringLiteral("Print"), QRect());
  // Stays disabled, and no click handler is connected to it below.
  BitBtn5->setEnabled(false);
  BitBtn6 = PictureButton(this, "BitBtn6", ButtonPicture::SaveGraph, QStringLiteral("Save"), QSize(24, 24));
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("&Help"), QRect());

  auto* column = new QVBoxLayout(this);
  column->addWidget(ResEConc, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn5);
  bottom->addWidget(BitBtn6);
  bottom->addStretch(1);
  bottom->addWidget(BitBtn2);
  column->addLayout(bottom);

  ConnectClick(BitBtn1, this, prompts_, &TResEConc::BitBtn1Click);
  ConnectClick(BitBtn6, this, prompts_, &TResEConc::BitBtn6Click);
  ConnectClick(BitBtn2, this, prompts_, &TResEConc::BitBtn2Click);
}

// Defined here rather than in the header, where StringGridModel is only declared: destroying the
// unique_ptr members needs the complete type.
TResEConc::~TResEConc() = default;

const vorn::StringGrid& TResEConc::TabGrid(int tab) const { return models_[tab]->Grid(); }

// The group number is read before the conjunction row is added, and both appends use it, so rows
// in the two tabs can be matched. Work is done on copies, so if an append throws, neither model
// has changed.
void TResEConc::AddDescription(const vorn::ConjDescription& description, const vorn::VectI& members,
                               const vorn::AnalysisState& state) {
  vorn::StringGrid conj = models_[2]->Grid();
  const int32_t group = vorn::NextOutputGroup(conj);
  vorn::AppendConjunctionRow(conj, group, description, state.AtomVec);
  vorn::StringGrid modes = models_[1]->Grid();
  vorn::AppendGroupModes(modes, group, members, state);
  models_[2]->SetGrid(std::move(conj));
  models_[1]->SetGrid(std::move(modes));
}

void TResEConc::BitBtn1Click() {
  vorn::ClipboardSettings settings;
  settings.textSize = 12;
  settings.separatorMode = 0;
  settings.courier = false;  // Times New Roman
  settings.selectedRowsOnly = true;
  settings.showText = true;
  CopyGridToClipboard(TabGrid(ResEConc->currentIndex()), settings);
  // Copying also closes the dialog when it is shown modally; a modeless window stays open.
  if (isModal()) accept();
}

void TResEConc::BitBtn6Click() {
  const QString path = prompts_.SaveFileName(this, QString());
  // An empty path means no file was chosen, so nothing is written.
  if (path.isEmpty()) return;
  // The same index picks both the grid and its separator, which can differ by tab.
  const int tab = ResEConc->currentIndex();
  vorn::WriteTextFile(PathFromQString(path),
                      vorn::OutputSaveText(TabGrid(tab), vorn::OutputSaveSeparator(tab)));
}

// Help topic 182: this window's page of the guide.
void TResEConc::BitBtn2Click() { ShowHelpTopic(prompts_, this, 182); }

}  // namespace vorn::ui

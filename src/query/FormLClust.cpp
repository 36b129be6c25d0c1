/*
 * Shows the rows of the group under study in a grid, with a line of text giving their number and
 * whether they belong to an older table. The group itself stays in state_.ClusterObs, and nothing
 * here changes it: the buttons only fill the grid, empty it or close the dialog. ShowGroup brings
 * both grid and text up to date, while the fill and erase buttons touch the grid alone.
 */
#include "query/FormLClust.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/ClasFund.h"
#include "query/Query.h"
#include "ui/Controls.h"
#include "ui/GridModel.h"
#include "ui/HelpWindow.h"
#include "ui/Prompts.h"
#include "ui/Text.h"

namespace vorn::ui {

TFormLerCluster::TFormLerCluster(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent)
    : QDialog(parent), state_(state), prompts_(prompts) {
  setObjectName(QStringLiteral("FormLerCluster"));
  setWindowTitle(QStringLiteral("Vorn-Read Cluster"));
  setFixedSize(300, 470);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 300, 36);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PanelTitle = MakeLabel(Panel1, "PanelTitle", QStringLiteral("Composition of CLUSTER to Interpret"),
                         QRect(4, 4, 292, 28));
  PanelTitle->setAlignment(Qt::AlignCenter);
  QFont title = PanelTitle->font();
  title.setBold(true);
  title.setUnderline(true);
  PanelTitle->setFont(title);

  StringGrid1 = new QTableView(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setGeometry(8, 44, 284, 250);
  vorn::StringGrid grid(2, 5, 1, 1);
  grid.SetColWidth(0, 64);
  grid.SetColWidth(1, 149);
  grid.ClearSelection();
  // The grid is moved into the model, so its widths and cleared selection are set beforehand;
  // later changes have to go through SetGrid.
  model_ = std::make_unique<StringGridModel>(std::move(grid));
  BindGridView(*StringGrid1, *model_, &prompts_);

  BitBtn5 = MakeButton(this, "BitBtn5", QStringLiteral("Read SELECTED  Objects"), QRect(8, 302, 180, 30));
  BitBtn4 = MakeButton(this, "BitBtn4", QStringLiteral("Erase Grid"), QRect(196, 302, 96, 30));
  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("& INTERPRET Current Set"), QRect(8, 340, 284, 34));
  QFont strong = BitBtn2->font();
  strong.setBold(true);
  BitBtn2->setFont(strong);
  BitBtn3 = MakeButton(this, "BitBtn3", QStringLiteral("&Help"), QRect(196, 382, 96, 30));
  LabelGroup = MakeLabel(this, "LabelGroup", QString(), QRect(8, 378, 184, 40));
  LabelGroup->setWordWrap(true);
  Label1 = MakeLabel(this, "Label1", QStringLiteral("NAME:    "), QRect(8, 424, 60, 22));
  EditNomCluster =
      MakeEdit(this, "EditNomCluster", QStringLiteral("Default: Cluster Name"), QRect(70, 422, 222, 26));

  ConnectClick(BitBtn5, this, prompts_, &TFormLerCluster::BitBtn5Click);
  ConnectClick(BitBtn4, this, prompts_, &TFormLerCluster::BitBtn4Click);
  ConnectClick(BitBtn2, this, prompts_, &TFormLerCluster::BitBtn2Click);
  // A help button without a topic: the page of this window.
  connect(BitBtn3, &QPushButton::clicked, this, [this] { ShowWindowHelp(prompts_, this); });
  // Stops Enter, for instance after typing in EditNomCluster, from clicking a button, which
  // QDialog would otherwise arrange.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

// Placed here because deleting model_ needs the full StringGridModel type.
TFormLerCluster::~TFormLerCluster() = default;

const vorn::StringGrid& TFormLerCluster::ClusterGrid() const { return model_->Grid(); }

// Both sizes are changed on a copy and handed over in one SetGrid, so the view never shows the new
// rows with the old columns.
void TFormLerCluster::SetGridSize(int rows, int columns) {
  vorn::StringGrid grid = model_->Grid();
  grid.SetRowCount(rows);
  grid.SetColCount(columns);
  model_->SetGrid(std::move(grid));
}

void TFormLerCluster::ShowGroup() {
  const int32_t count = vorn::UsableCount(state_.ClusterObs);
  vorn::StringGrid grid = model_->Grid();
  if (count > 0) {
    vorn::ShowClusterMembers(state_.ClusterObs, grid);
  } else {
    // An empty group must clear the grid, or the members of the group shown before would remain.
    vorn::ClearGridColumns(grid);
  }
  model_->SetGrid(std::move(grid));
  // A count of 0 gives "The group is empty.", 1 gives "The group: 1 row" and 5 gives "The group: 5
  // rows".
  QString text = count == 0 ? QStringLiteral("The group is empty.")
                            : QStringLiteral("The group: %1 %2").arg(count).arg(count == 1 ? "row" : "rows");
  // An empty group has no rows that could be out of date, so it gets no note whatever version it
  // was built on.
  if (count > 0 && state_.ClusterBuiltOn != state_.Versions.Current())
    text += QStringLiteral(" *, ") +
            QString::fromUtf8(state_.Versions.OldNote(state_.ClusterBuiltOn, vorn::kRebuildGroup));
  LabelGroup->setText(text);
  // The label is only 184 by 40 pixels, so the tooltip repeats the text in case the note about an
  // older table is cut off.
  LabelGroup->setToolTip(text);
}

void TFormLerCluster::BitBtn5Click() {
  // With no group this returns before touching the grid, so whatever it shows stays; ShowGroup
  // clears it in that case.
  if (vorn::CountOf(state_.ClusterObs) <= 0) return;
  vorn::StringGrid grid = model_->Grid();
  vorn::ShowClusterMembers(state_.ClusterObs, grid);
  model_->SetGrid(std::move(grid));
}

// Empties only what is displayed. ClusterObs keeps its rows, so BitBtn5Click can list them again,
// and LabelGroup still gives their number.
void TFormLerCluster::BitBtn4Click() {
  vorn::StringGrid grid = model_->Grid();
  vorn::ClearGridColumns(grid);
  model_->SetGrid(std::move(grid));
}

// Hiding the dialog ends its modal run; the caller goes on however it closed.
void TFormLerCluster::BitBtn2Click() { done(QDialog::Accepted); }

}  // namespace vorn::ui

/*
 * Builds the description window and runs the description of the group under study. DescribeGroup
 * checks that atoms and group belong to the current table, ranks through prompts_, renders the
 * answer into a copy of the model's grid and puts that copy in place, so a throw before then
 * leaves the earlier answer on screen. builtOn_ ties the answer to a table version, which
 * MarkOldResult compares with the current one to mark the title and tip.
 */
#include "query/GeraExpDescrit.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/ClasFund.h"
#include "query/Describe.h"
#include "query/ResEConcl.h"
#include "ui/Controls.h"
#include "ui/GridModel.h"
#include "ui/Prompts.h"

namespace vorn::ui {

namespace {

constexpr unsigned kDescriptionOptions = vorn::goFixedVertLine | vorn::goFixedHorzLine | vorn::goVertLine |
                                         vorn::goHorzLine | vorn::goRowSelect | vorn::goRowSizing |
                                         vorn::goColSizing | vorn::goRowMoving | vorn::goColMoving;

QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

}  // namespace

TFormGeraDesc::TFormGeraDesc(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent)
    : QDialog(parent), state_(state), prompts_(prompts) {
  setObjectName(QStringLiteral("FormGeraDesc"));
  setWindowTitle(QStringLiteral("Vorn - Generate Conjunctive Description "));
  resize(900, 330);

  StrGrdConjDesc = new QTableView(this);
  StrGrdConjDesc->setObjectName(QStringLiteral("StrGrdConjDesc"));
  vorn::StringGrid grid(5, 8, 1, 1);
  grid.SetOptions(kDescriptionOptions);
  grid.ClearSelection();
  model_ = std::make_unique<StringGridModel>(std::move(grid));
  BindGridView(*StrGrdConjDesc, *model_, &prompts_);
  StrGrdConjDesc->horizontalHeader()->setHighlightSections(false);
  // Large text in the button-text colour.
  QFont large = StrGrdConjDesc->font();
  large.setPointSize(12);
  StrGrdConjDesc->setFont(large);
  QPalette colours = StrGrdConjDesc->palette();
  colours.setColor(QPalette::Text, palette().color(QPalette::ButtonText));
  StrGrdConjDesc->setPalette(colours);

  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("OK"), QRect());
  BitBtn1->setIcon(ButtonIcon(ButtonPicture::Ok));
  // Otherwise Enter in the dialog would press OK and hide the window.
  BitBtn1->setAutoDefault(false);
  // The window is hidden, not destroyed, so its grid still holds the last description when it is
  // shown again.
  connect(BitBtn1, &QPushButton::clicked, this, &QWidget::hide);

  auto* column = new QVBoxLayout(this);
  column->addWidget(StrGrdConjDesc, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addStretch(1);
  bottom->addWidget(BitBtn1);
  column->addLayout(bottom);
}

// Defined here because the header only forward-declares StringGridModel, and the unique_ptr needs
// the complete type to delete it.
TFormGeraDesc::~TFormGeraDesc() = default;

const vorn::StringGrid& TFormGeraDesc::DescriptionGrid() const { return model_->Grid(); }

void TFormGeraDesc::DescribeGroup() {
  // A group and atoms of two tables would describe neither.
  vorn::RequireCurrentAtoms(state_);
  vorn::RequireCurrentGroup(state_);
  // A copy, so the ranking and the rows sent to the output window concern the same group even if
  // ClusterObs changes meanwhile.
  const vorn::VectI group = state_.ClusterObs;
  // A group of a million rows is ranked on a worker, with progress and
  // Cancel when it takes long; nothing is shown until it is done.
  vorn::ConjDescription description;
  prompts_.RunStep(this, QStringLiteral("Description of the group"),
                   [&](vorn::StepProgress&) { description = vorn::DescribeGroup(group, state_); });
  vorn::StringGrid grid = model_->Grid();
  vorn::ShowConjDescription(description, state_.AtomVec, grid);
  // Must come before the grid is moved into the model, since the colour is read from it.
  SetBaseColour(StrGrdConjDesc, Rgb(grid.Color()));
  model_->SetGrid(std::move(grid));
  // Set before MarkOldResult, which would otherwise compare the previous answer's version and
  // could leave its asterisk on the new one.
  builtOn_ = state_.Versions.Current();
  MarkOldResult();
  if (output_) output_->AddDescription(description, group, state_);
}

// With builtOn_ at 0 there is no answer yet and nothing is marked. The empty tip and plain title
// also undo an earlier mark.
void TFormGeraDesc::MarkOldResult() {
  // A sort carries the group and the atoms, and keeps every count.
  const bool old = builtOn_ != 0 && !state_.Versions.SameRows(builtOn_);
  setWindowTitle(QStringLiteral("Vorn - Generate Conjunctive Description ") +
                 (old ? QStringLiteral("*") : QString()));
  StrGrdConjDesc->setToolTip(
      old ? QString::fromUtf8(state_.Versions.OldNote(state_.Versions.LastWithSameRows(builtOn_),
                                                      "Describe the group in the graph window"))
          : QString());
}

}  // namespace vorn::ui

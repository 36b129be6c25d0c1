/*
 * Shows the node fields in a list and stores the selected ones as the choice of variables for
 * descriptions. FillVariables must run before the dialog is shown, as the constructor leaves the
 * list empty. From then on each change of selection is copied to choice_, and OK applies that copy
 * to the analysis state.
 */
#include "query/FDiscretiza.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/ClasFund.h"
#include "query/Discretize.h"
#include "ui/Controls.h"
#include "ui/F_mens.h"
#include "ui/HelpWindow.h"
#include "ui/ListBoxes.h"
#include "ui/Prompts.h"

namespace vorn::ui {

TFormDiscret::TFormDiscret(vorn::AnalysisState& state, vorn::DiscretState& choice, Prompts& prompts,
                           QWidget* parent)
    : QDialog(parent), state_(state), choice_(choice), prompts_(prompts) {
  setObjectName(QStringLiteral("FormDiscret"));
  setWindowTitle(QStringLiteral("Discretize Numeric Variables"));
  setFixedSize(560, 430);

  BitBtnSelVars =
      MakeButton(this, "BitBtnSelVars", QStringLiteral("Select the Variables to Use for Interpretation:"),
                 QRect(8, 8, 544, 30));
  // The button acts as the heading of the list: no click is connected to it, and without focus the
  // Tab key passes it by.
  BitBtnSelVars->setFocusPolicy(Qt::NoFocus);
  LBxVars = new QListWidget(this);
  LBxVars->setObjectName(QStringLiteral("LBxVars"));
  LBxVars->setGeometry(8, 44, 544, 200);
  // Two columns of entries, filled top to bottom.
  LBxVars->setFlow(QListView::TopToBottom);
  LBxVars->setWrapping(true);
  LBxVars->setResizeMode(QListView::Adjust);
  // Two cells of 264 take 528 of the 544 pixels, which leaves 16 for the frame. At 20 pixels a
  // row, at most ten entries fit in the height of 200 before the next column starts.
  LBxVars->setGridSize(QSize(264, 20));

  RadioGroup1 = new QGroupBox(QStringLiteral("Discretization Options"), this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  RadioGroup1->setGeometry(8, 252, 544, 110);
  RadioFixed = new QRadioButton(QStringLiteral("- Fixed Number of Categories = 3 (1-Small, 2-Medium, Large)"),
                                RadioGroup1);
  RadioOptimized = new QRadioButton(
      QStringLiteral(". Number of categories optimized by System, chosen in {2, 3, 4 , 5 }"), RadioGroup1);
  RadioNone = new QRadioButton(QStringLiteral(". Do not discretize"), RadioGroup1);
  auto* choices = new QVBoxLayout(RadioGroup1);
  for (QRadioButton* radio : {RadioFixed, RadioOptimized, RadioNone}) choices->addWidget(radio);
  RadioFixed->setChecked(true);

  BitBtn2 = MakeButton(this, "BitBtn2", QStringLiteral("OK"), QRect(8, 380, 100, 34));
  BitBtn2->setIcon(ButtonIcon(ButtonPicture::Ok));
  BitBtn3 = MakeButton(this, "BitBtn3", QStringLiteral("&Help"), QRect(452, 380, 100, 34));

  connect(LBxVars, &QListWidget::itemSelectionChanged, this,
          [this] { RunHandler(prompts_, this, [this] { LBxVarsClick(); }); });
  ConnectClick(BitBtn2, this, prompts_, &TFormDiscret::BitBtn2Click);
  ConnectClick(BitBtn3, this, prompts_, &TFormDiscret::BitBtn3Click);
  for (QPushButton* button : findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

void TFormDiscret::FillVariables() {
  const vorn::VectS entries = vorn::DiscretEntries(state_);
  {
    // Without the blocker each setSelected below could run LBxVarsClick and store a half-built
    // selection. The block ends the silence, and one direct call then stores the finished one.
    const QSignalBlocker quiet(LBxVars);
    FillListBoxFromVectS(*LBxVars, false, true, entries);
    // What the descriptions use now is what the list starts with.
    const std::vector<bool> used = vorn::DiscretEntriesInUse(entries, state_);
    // Row i of the list is entry i + 1 of the counted entries and element i of used, so the first
    // row pairs with used[0].
    for (int i = 0; i < LBxVars->count() && static_cast<size_t>(i) < used.size(); ++i)
      LBxVars->item(i)->setSelected(used[static_cast<size_t>(i)]);
  }
  LBxVarsClick();
}

// Replaces the whole stored selection each time, so an entry the user deselects does not linger in
// choice_.
void TFormDiscret::LBxVarsClick() { choice_.DiscretSelection = SelectedItems(*LBxVars); }

void TFormDiscret::BitBtn2Click() {
  // When an entry is refused this throws before accept is reached, so the dialog stays open with
  // the state unchanged.
  vorn::ApplyDiscretChoice(state_, choice_);
  accept();
}

// Help topic 86: this window's page of the guide.
void TFormDiscret::BitBtn3Click() { ShowHelpTopic(prompts_, this, 86); }

}  // namespace vorn::ui

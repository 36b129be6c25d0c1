// The description window: the conjunction of atoms that describes the group
// under study best, with its counts and its affinity to the group. Modeless;
// each description run fills its grid, which keeps its content until the next.
//
// Its handlers call query/Describe.h.
#pragma once

#include <QDialog>
#include <memory>

#include "core/StringGrid.h"

class QPushButton;
class QTableView;

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class Prompts;
class StringGridModel;
class TResEConc;

class TFormGeraDesc : public QDialog {
  Q_OBJECT
 public:
  TFormGeraDesc(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);
  ~TFormGeraDesc() override;

  // The output window that collects every description.
  void SetOutputWindow(TResEConc* output) { output_ = output; }

  // Describes the group under study (ClusterObs) and shows the answer in the
  // grid; each run also adds its rows to the output window. On failure (no
  // atoms, no candidate) it throws and the grid keeps its content.
  void DescribeGroup();
  // The working table's rows changed: a description of rows that are gone
  // (a read or a deletion since) is marked in the title and the grid's tip.
  void MarkOldResult();

  QTableView* StrGrdConjDesc;
  QPushButton* BitBtn1;

  const vorn::StringGrid& DescriptionGrid() const;

 private:
  vorn::AnalysisState& state_;
  Prompts& prompts_;
  TResEConc* output_ = nullptr;
  std::unique_ptr<StringGridModel> model_;
  uint64_t builtOn_ = 0;  // the table version the grid describes; 0: none yet
};

}  // namespace vorn::ui

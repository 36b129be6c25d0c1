// The class list: the objects of one half bar with their frequency, count,
// mean and standard deviation.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QDialog>
#include <memory>

#include "core/StringGrid.h"
#include "workbench/Workbench.h"

class QTableView;

namespace vorn::ui {

class Prompts;
class StringGridModel;

class TF_mostra : public QDialog {
  Q_OBJECT
 public:
  explicit TF_mostra(Prompts& prompts, QWidget* parent = nullptr);
  ~TF_mostra() override;

  // Lists class i of the sample.
  void ShowClass(const vorn::WorkbenchState& state, const vorn::Histogram& histogram, int sample, int i);

  QTableView* G1;  // the summary
  QTableView* G2;  // the list
  const vorn::StringGrid& SummaryGrid() const;
  const vorn::StringGrid& ListGrid() const;

 private:
  std::unique_ptr<StringGridModel> summaryModel_;
  std::unique_ptr<StringGridModel> listModel_;
};

}  // namespace vorn::ui

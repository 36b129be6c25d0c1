// The output window: five tabbed grids for the results of group analyses,
// with copy to the clipboard and save of the selected rows. Every description
// of a group adds its conjunction to "Conjunt.Expression" and the group's
// modes to "Basic Statistics-Symb.Bar", numbered by group.
//
// Its handlers call query/Output.h.
#pragma once

#include <QDialog>
#include <memory>

#include "core/ClasFund.h"
#include "core/StringGrid.h"

class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace vorn {
struct AnalysisState;
struct ConjDescription;
}  // namespace vorn

namespace vorn::ui {

class Prompts;
class StringGridModel;

class TResEConc : public QDialog {
  Q_OBJECT
 public:
  explicit TResEConc(Prompts& prompts, QWidget* parent = nullptr);
  ~TResEConc() override;

  // The rows of one description of the group `members`.
  void AddDescription(const vorn::ConjDescription& description, const vorn::VectI& members,
                      const vorn::AnalysisState& state);

  QTabWidget* ResEConc;
  QWidget* DescritVQ;
  QWidget* DescritVSB;
  QWidget* TbShExpConj;
  QWidget* TbShRules;
  QWidget* TbShSynthesis;
  QTableView* gEBVQ;
  QTableView* GEBVSb;
  QTableView* StGrdExpConj;
  QTableView* StrGrdRules;
  QTableView* StrGrdSintesis;
  QPushButton* BitBtn1;  // "Copy"
  QPushButton* BitBtn5;  // "Print", disabled
  QPushButton* BitBtn6;  // save
  QPushButton* BitBtn2;  // help

  // The grid of tab 0..4.
  const vorn::StringGrid& TabGrid(int tab) const;

 public Q_SLOTS:
  void BitBtn1Click();
  void BitBtn6Click();
  void BitBtn2Click();

 private:
  Prompts& prompts_;
  std::unique_ptr<StringGridModel> models_[5];
};

}  // namespace vorn::ui

// The data view: the objects as an editable grid (number, name, mark and the
// two values), with insert, delete, the names panel and the direction of the
// Enter key. OK checks the value cells; the workbench rebuilds its data from
// the rows when the view closes with OK.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QDialog>
#include <vector>

#include "workbench/Workbench.h"

class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vorn::ui {

class Prompts;

class TF_Verdados : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Verdados(Prompts& prompts, QWidget* parent = nullptr);

  // Fills the grid from the data and the names; nothing counts as changed.
  void Load(const vorn::WorkbenchState& state);
  // What the grid holds: the header texts of the value columns and the rows.
  QString Header(int column) const;
  std::vector<vorn::DataViewRow> Rows() const;
  bool Changed() const { return changed_; }

  QTableWidget* G;
  QPushButton* B_Ok;
  QPushButton* B_Cancel;
  QPushButton* B_inserir;
  QPushButton* B_apagar;
  QPushButton* B_mudarN;
  QFrame* PainelNome;
  QLineEdit* EditVar1;
  QLineEdit* EditVar2;
  QFrame* PainelConfirma;
  QPushButton* B_okN;
  QPushButton* B_cancelarN;
  QPushButton* PSentidoB;

  void B_OkClick();
  void B_inserirClick();
  void B_apagarClick();
  void B_mudarNClick();
  void B_okNClick();
  void B_cancelarNClick();
  void PSentidoBClick();

  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetRow(int row, const vorn::DataViewRow& values);
  void AppendRow();
  void Renumber();
  void ShowNamesPanel(bool shown);
  void EnterPressed();

  Prompts& prompts_;
  bool changed_ = false;
  bool loading_ = false;
  bool downward_ = true;
};

}  // namespace vorn::ui

// The main window: a small launcher whose picture buttons read a table, open
// the graph study window, the contingency tables, the data browser and the
// about box. Closing it ends the program, whatever other windows are open.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class Prompts;
class TFormLerDados;
class TFormNodara;
class TFormTabCont;
class TF_Sobre;

class TFormKalimor : public QWidget {
  Q_OBJECT
 public:
  TFormKalimor(vorn::AnalysisState& state, Prompts& prompts, QWidget* parent = nullptr);

  // The windows this one opens; they are created after it.
  void SetWindows(TFormNodara* graphWindow, TFormLerDados* browser, TF_Sobre* aboutBox);
  void SetTableWindow(TFormTabCont* tableWindow) { tableWindow_ = tableWindow; }

  QLabel* Image1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn4;
  QPushButton* BitBtEstBas;
  QPushButton* BitBtn3;
  QPushButton* BitBtn5;

 public Q_SLOTS:
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn4Click();
  void BitBtEstBasClick();
  void BitBtn3Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void PlaceBrowserBeside();

  vorn::AnalysisState& state_;
  Prompts& prompts_;
  TFormNodara* graphWindow_ = nullptr;
  TFormTabCont* tableWindow_ = nullptr;
  TFormLerDados* browser_ = nullptr;
  TF_Sobre* aboutBox_ = nullptr;
  bool browserPlaced_ = false;  // the browser is put beside this window once
};

}  // namespace vorn::ui

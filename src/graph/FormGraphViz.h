// The drawing-parameters dialog: the title, size and colours of the styled
// DOT text that the rendering window draws. Created once and never
// recreated, so its texts and choices stay as the user left them.
//
// Its handlers call graph/Dot.h.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn {
struct TGraphViz;
}

namespace vorn::ui {

class Prompts;

class TFGraphViz : public QDialog {
  Q_OBJECT
 public:
  // OK writes the controls into params.
  TFGraphViz(vorn::TGraphViz& params, Prompts& prompts, QWidget* parent = nullptr);

  QLineEdit* Edit1;  // title
  QLineEdit* Edit2;  // size X
  QLineEdit* Edit3;  // size Y
  QListWidget* ListBox1;
  QListWidget* ListBox2;
  QListWidget* ListBox3;
  QListWidget* ListBox4;
  QListWidget* ListBox5;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Help

  // Puts these parameters into the controls (a study opened), so that OK
  // gives them back.
  void ShowParams(const vorn::TGraphViz& params);

 public Q_SLOTS:
  void BitBtn1Click();

 private:
  vorn::TGraphViz& params_;
  Prompts& prompts_;
};

}  // namespace vorn::ui

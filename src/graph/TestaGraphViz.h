// The rendering window: the styled DOT text of the last save, drawn by
// Graphviz as image.gif in the working directory and shown in a scroll box.
// Graphviz runs in a child process: after half a second a progress box
// offers Cancel, and a failed or cancelled drawing keeps the former picture.
//
// Its handlers call graph/Render.h and graph/Dot.h.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vorn {
struct GraphDrawingState;
}

namespace vorn::ui {

class Prompts;

class TExampleForm : public QWidget {
  Q_OBJECT
 public:
  TExampleForm(vorn::GraphDrawingState& drawing, Prompts& prompts, QWidget* parent = nullptr);

  QLineEdit* Edit1;
  QScrollArea* ScrollBox1;
  QLabel* Image1;
  QPushButton* BotDesenhaGrafo;  // "Draw Graph"
  QPushButton* BitBtnSave;       // saves the picture as PNG, SVG or PDF
  QPushButton* BitBtn1;          // Help
  QPushButton* BitBtn2;          // OK

 public Q_SLOTS:
  void BotDesenhaGrafoClick();
  void BitBtnSaveClick();
  void BitBtn2Click();

 private:
  vorn::GraphDrawingState& drawing_;
  Prompts& prompts_;
};

}  // namespace vorn::ui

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
class TableVersions;
}  // namespace vorn

namespace vorn::ui {

class Prompts;

class TExampleForm : public QWidget {
  Q_OBJECT
 public:
  TExampleForm(vorn::GraphDrawingState& drawing, const vorn::TableVersions& versions, Prompts& prompts,
               QWidget* parent = nullptr);

  // Marks the window (" *" in its title, a note on the picture and on Draw
  // Graph) while the text it draws was built on an older version of the
  // table than the one there is: the picture is then of the graph before.
  void MarkOldDrawing();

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
  void showEvent(QShowEvent* event) override;

  vorn::GraphDrawingState& drawing_;
  const vorn::TableVersions& versions_;
  Prompts& prompts_;
};

}  // namespace vorn::ui

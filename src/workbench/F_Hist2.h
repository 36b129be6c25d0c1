// The two-sample histogram workbench: the double histogram over the classes,
// the label strip, the reference strip that shows every value and takes new
// ones by clicks, the side buttons (data, scale, classes, data view,
// statistics, saving) and the bottom panel with the names, counts, current
// sample and colour swatches. The window paints what the workbench logic
// computes; every change of data, scale, classes or colours redraws it.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "workbench/Workbench.h"

class QFrame;
class QLabel;
class QToolButton;

namespace vorn {
struct AnalysisState;
}

namespace vorn::ui {

class Prompts;
class TF_mostra;
class TF_Relat;
class TF_Verdados;

// A widget that paints and takes mouse actions through the window's handlers.
class PaintBox : public QWidget {
 public:
  explicit PaintBox(QWidget* parent, const char* name);
  std::function<void(QPainter&)> onPaint;
  std::function<void(QMouseEvent*)> onPress, onRelease, onMove;
  std::function<void(QPoint, QColor)> onDropColour;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
};

class TF_Hist2 : public QWidget {
  Q_OBJECT
 public:
  TF_Hist2(vorn::WorkbenchState& state, const vorn::AnalysisState& analysis, Prompts& prompts,
           QWidget* parent = nullptr);
  ~TF_Hist2() override;

  PaintBox* Graf;
  QLabel* LabelY4;
  QLabel* LabelY3;
  QLabel* LabelY2;
  QLabel* LabelY1;
  PaintBox* RefC;
  QLabel* L_min;
  QLabel* L_max;
  PaintBox* Ref;
  QToolButton* PainelL;
  QToolButton* B_limpar;
  QToolButton* B_escalas;
  QToolButton* B_classes;
  QToolButton* B_ajusta;
  QToolButton* B_variavel;
  QToolButton* B_verDados;
  QToolButton* B_relat;
  QToolButton* B_gravar;
  QToolButton* B_ajuda;
  QFrame* PainelBaixo;
  QLabel* LabelNome1;
  QLabel* LabelNome2;
  QLabel* LabelAm1;
  QLabel* LabelAm2;
  QToolButton* B_amostra;
  QLabel* LValor;
  QFrame* PainelCor;
  QLabel* LMostra;
  // What the bars measure, above the vertical scale, and how many values
  // are in no bar.
  QLabel* AxisUnit;
  // Why the plot shows no bar, over the plot; hidden while bars show.
  QLabel* PlotNote;

  std::unique_ptr<TF_mostra> F_mostra;
  std::unique_ptr<TF_Verdados> F_Verdados;
  std::unique_ptr<TF_Relat> F_Relat;

  QColor Sample1Color = Qt::red;
  QColor Sample2Color = Qt::blue;
  const vorn::Histogram& CurrentHistogram() const { return histogram_; }
  // Lays out the classes, recomputes the bars and repaints everything.
  void Redraw();
  // The working table's rows changed: samples taken from rows that are gone
  // (a read or a deletion since) are marked in the title and beside n1, n2.
  void MarkOldSamples();

  void B_limparClick();
  void B_escalasClick();
  void B_classesClick();
  void B_ajustaClick();
  void B_variavelClick();
  void B_verDadosClick();
  void B_relatClick();
  void B_gravarClick();
  void B_ajudaClick();
  void B_amostraClick();
  void PainelLClick();
  // The strip's clicks: a value (left) or a manual class bound (right).
  void RefLeftClick(int x, int y);
  void RefRightClick(int x);
  // A left click on a half bar lists its class.
  void GrafLeftClick(int x, int y);
  // A colour dropped at a point of the plot.
  void DropColour(QPoint at, const QColor& colour);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutControls();
  void ShowNotes();
  void PaintPlot(QPainter& painter);
  void PaintLabels(QPainter& painter);
  void PaintStrip(QPainter& painter);
  void ShowSampleButton();
  int RandomHeight();
  void Run(const std::function<void()>& handler);

  vorn::WorkbenchState& state_;
  const vorn::AnalysisState& analysis_;
  Prompts& prompts_;
  vorn::Histogram histogram_;
  int areaWidth_ = 0;
  bool crossMarkers_ = true;
  std::optional<vorn::HalfBar> pressed_;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace vorn::ui

// The statistics of both samples side by side.
//
// Its handlers call workbench/Workbench.h.
#pragma once

#include <QColor>
#include <QDialog>
#include <array>

#include "workbench/Workbench.h"

class QLabel;

namespace vorn::ui {

class TF_Relat : public QDialog {
  Q_OBJECT
 public:
  explicit TF_Relat(QWidget* parent = nullptr);

  // Shows both columns (which puts each sample's values in order).
  void ShowStatistics(vorn::WorkbenchState& state, const QColor& colour1, const QColor& colour2);

  std::array<QLabel*, 2> LabelNome{};
  std::array<std::array<QLabel*, 7>, 2> Valor{};  // per sample: n, mean, variance, sd, max, median, min
};

}  // namespace vorn::ui

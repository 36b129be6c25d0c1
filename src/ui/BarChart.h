// The one horizontal bar chart of the program (the browser's frequency chart
// and the graph window's distributions): red bars in the order given, a
// category axis of labels shortened in the middle to the room the chart has
// (the whole label in the bar's tooltip), whole-number ticks on the axis of
// counts, and a title wrapped rather than cut. Labels and title are fitted
// again whenever the view changes size; nothing is computed but text widths.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QChartView;
class QHorizontalBarSeries;

namespace vorn::ui {

struct ChartBar {
  std::string Label;  // cp1252
  double Value = 0;
};

struct BarChartStyle {
  QColor Color = QColor(255, 0, 0);
  QColor Border = QColor(255, 0, 0);
  // When valid, each bar is shaded from this colour at its left to Color.
  QColor ShadeFrom;
  // Only the first MaxBars bars are drawn (0: all of them).
  int MaxBars = 0;
  // Above this many bars the labels could not be read and would keep the
  // window busy: the bars then stand on a plain axis without labels
  // (0: always labelled).
  int LabelledBars = 0;
  // The axis of counts has at most this many steps.
  int MaxCountIntervals = 5;
  // The view grows taller so that every label has a line of its own (for a
  // chart inside a scroll box).
  bool GrowToLabels = false;
};

// Replaces the chart of `view` (title, bars, axes) with these.
void FillBarChart(QChartView& view, QHorizontalBarSeries& series, const QStringList& title,
                  const std::vector<ChartBar>& bars, const BarChartStyle& style);

}  // namespace vorn::ui

// The radial drawing of a neighbourhood painted into an image: blue lines
// from the centre, red symbols at their ends, "??" at the centre.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class QFontMetrics;
class QPainter;

#include "graph/Neighbourhood.h"

namespace vorn::ui {

QImage PaintRadialGraph(const vorn::RadialLayout& layout);
// The same drawing on any painter (a bigger image, an SVG).
void PaintRadialGraph(QPainter& painter, const vorn::RadialLayout& layout);

// A spoke's label as the drawing writes it: its box and its text.
struct RadialLabel {
  QRect Box;
  QString Text;
};
// The labels of the spokes, in their order, for the font of the metrics.
// A label's top-left corner stands at its spoke's end; a label that would
// reach past the picture slides back inside it, and one wider than the
// picture is shortened with an ellipsis, so that every label can be read.
std::vector<RadialLabel> RadialLabels(const vorn::RadialLayout& layout, const QFontMetrics& metrics);

}  // namespace vorn::ui

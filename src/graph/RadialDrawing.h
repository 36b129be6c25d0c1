// The radial drawing of a neighbourhood painted into an image: blue lines
// from the centre, red symbols at their ends, "??" at the centre.
#pragma once

#include <QImage>

class QPainter;

#include "graph/Neighbourhood.h"

namespace vorn::ui {

QImage PaintRadialGraph(const vorn::RadialLayout& layout);
// The same drawing on any painter (a bigger image, an SVG).
void PaintRadialGraph(QPainter& painter, const vorn::RadialLayout& layout);

}  // namespace vorn::ui

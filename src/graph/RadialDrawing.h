// The radial drawing of a neighbourhood painted into an image: blue lines
// from the centre, red symbols at their ends, "??" at the centre.
#pragma once

#include <QImage>

#include "graph/Neighbourhood.h"

namespace vorn::ui {

QImage PaintRadialGraph(const vorn::RadialLayout& layout);

}  // namespace vorn::ui

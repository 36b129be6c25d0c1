// The radial drawing as a PNG file, painted as the graph window paints it.
// The one part of vorn-batch that needs Qt: it starts an off-screen
// application of its own for the painting.
#pragma once

#include <string>

#include "graph/Neighbourhood.h"

namespace vorn::batch {

// Throws FileError, naming the file, when it cannot be written.
void SaveRadialPng(const RadialLayout& layout, const std::string& path);

}  // namespace vorn::batch

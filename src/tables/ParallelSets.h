// The parallel-sets picture of a contingency table, laid out without a
// toolkit: one vertical axis per concatenated variable, each value a segment
// in proportion to its count, and between neighbouring axes a band per
// (value, value) pair in proportion to the rows that share both, split and
// coloured by the value of the first axis. The window paints the shapes; the
// same shapes are written as SVG, so the saved picture is the one shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/ContingencyTable.h"

namespace vorn {

struct DrawnBand {
  double x0 = 0, top0 = 0, bottom0 = 0;  // where it leaves the left axis
  double x1 = 0, top1 = 0, bottom1 = 0;  // where it reaches the right axis
  uint32_t rgb = 0;
};
struct DrawnSegment {
  double x = 0, y = 0, width = 0, height = 0;
  uint32_t rgb = 0;
};
struct DrawnText {
  double x = 0, y = 0;  // baseline start
  std::string text;     // cp1252
  bool bold = false;
};
struct ParallelSetsDrawing {
  double width = 0, height = 0;
  std::vector<DrawnBand> bands;
  std::vector<DrawnSegment> segments;
  std::vector<DrawnText> labels;
};

// The colour of the k-th value of the first axis.
uint32_t ValueColour(size_t k);
// The shapes of the picture in a width x height area.
ParallelSetsDrawing LayOutParallelSets(const ParallelSets& sets, double width, double height);
// The drawing as an SVG document (UTF-8).
std::string ParallelSetsSvg(const ParallelSetsDrawing& drawing);

}  // namespace vorn

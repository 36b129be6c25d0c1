// The parallel-sets picture of a contingency table: what it shows (the
// counts of each axis and of each band, taken from the rows while the table
// is counted) and its layout without a toolkit: one vertical axis per concatenated variable, each value a
// segment in proportion to its count, and between neighbouring axes a band per (value, value) pair in
// proportion to the rows that share both, split and coloured by the value of the first axis. The window
// paints the shapes; the same shapes are written as SVG, so the saved picture is the one shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

// One axis per concatenated variable.
struct ParallelAxis {
  std::string FieldName;
  std::vector<std::string> Values;  // the variable's atom values, in atom order
  std::vector<int64_t> Counts;      // rows per value
};
// Rows sharing value Left of axis k, value Right of axis k + 1 and value First
// of axis 0 (which colours the band).
struct ParallelBand {
  int32_t First = 0;
  int32_t Left = 0;
  int32_t Right = 0;
  int64_t Count = 0;
};
struct ParallelSets {
  std::vector<ParallelAxis> Axes;
  std::vector<std::vector<ParallelBand>> Bands;  // Bands[k]: between axes k and k + 1
  int64_t Total = 0;
};

// The counts of the picture gathered range by range: the rows of each range
// are added by one thread at a time (any number of calls per range), and the
// ranges are added up in order when the picture is taken, so the picture is
// the same however the rows were shared out. Counts are dense while the
// (first, left, right) triples are few (atoms of a node field rarely number
// more than a few hundred), else kept as keys sorted and counted.
class ParallelSetsCounter {
 public:
  // lists[k]: the atom ids of variable k; fieldPositions[k]: its position in
  // nodeFieldNames.
  ParallelSetsCounter(const TCAtoms& atoms, const std::vector<const VectI*>& lists,
                      const std::vector<int32_t>& fieldPositions, const VectS& nodeFieldNames, size_t parts);
  ParallelSetsCounter(const ParallelSetsCounter&) = delete;
  ParallelSetsCounter& operator=(const ParallelSetsCounter&) = delete;
  ~ParallelSetsCounter();

  // Adds rows begin..end-1 to range `part`: places[k][r] is row r's place
  // (0-based) in lists[k], or -1; rows without a place on every axis are
  // left out.
  void Add(size_t part, const int32_t* const* places, size_t begin, size_t end);
  // The picture of every row added; once.
  ParallelSets Take();

  // For callers that count rows by other means than their places: while
  // OwnDense(), range `part` holds its own dense counts, the values of axis k
  // from ValueStart(k) in the list's order, the triples of band k from
  // TripleStart(k) keyed ((first * Lefts(k)) + left) * Rights(k) + right
  // (band 0 has first 0), and the rows that went into them.
  bool OwnDense() const { return dense_ && ownCounts_; }
  size_t ValueStart(size_t k) const { return axisStart_[k]; }
  size_t TripleStart(size_t k) const { return bandStart_[k]; }
  int64_t Lefts(size_t k) const { return nl_[k]; }
  int64_t Rights(size_t k) const { return nr_[k]; }
  int64_t* Values(size_t part);
  uint32_t* Triples(size_t part);
  void AddRows(size_t part, int64_t rows);

 private:
  struct Part;
  Part& Own(size_t part);
  ParallelSets picture_;
  size_t axes_ = 0;
  bool dense_ = true;
  bool ownCounts_ = true;
  size_t triples_ = 0;
  size_t valueCount_ = 0;
  std::vector<int64_t> nfirst_, nl_, nr_;
  std::vector<size_t> bandStart_, axisStart_;
  std::vector<Part> parts_;
  std::vector<int64_t> sharedTriples_;
};

// The picture of the rows that hold an atom of every variable. locals[k][r]
// is row r's place (0-based) in lists[k], the atom ids of variable k, or -1,
// for r in 0..rowSlots-1; fieldPositions[k] is the variable's position in
// nodeFieldNames. One pass over the rows, shared out in `parts` ranges while
// each range's counts stay small.
ParallelSets DrawingOf(const TCAtoms& atoms, const std::vector<const int32_t*>& locals,
                       const std::vector<const VectI*>& lists, const std::vector<int32_t>& fieldPositions,
                       const VectS& nodeFieldNames, size_t rowSlots, size_t parts = 1);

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

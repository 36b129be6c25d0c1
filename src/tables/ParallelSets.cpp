/*
 * Turns table rows into the counts of a parallel-sets picture, the counts into positioned shapes,
 * and the shapes into SVG text. A counter is built from the atom lists, takes rows range by range
 * through Add, and hands the finished picture over in Take, which must follow the last Add.
 * Counting has three stores, chosen once in the constructor: dense counts per range, one dense set
 * shared by the ranges, or sorted keys. The layout and SVG functions keep no state and work from
 * the result alone.
 */
#include "tables/ParallelSets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"

namespace vorn {

namespace {

// Atom ids are 1-based, so 0 and negative ids are refused as well as ids past the usable count.
// The returned reference points into atoms.
const std::string& AtomValue(const TCAtoms& atoms, int32_t id) {
  if (id < 1 || id > UsableCount(atoms))
    throw VornError("Atom " + std::to_string(id) + " does not exist; create the nodes again.");
  return atoms[static_cast<size_t>(id)].Value;
}

constexpr double kMarginX = 30;
constexpr double kLabelRoom = 90;  // right of the last axis, for its value labels
constexpr double kTop = 40;
constexpr double kBottom = 20;
constexpr double kAxisWidth = 12;
constexpr double kGap = 6;  // between the segments of one axis

std::string Number(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f", x);
  return buffer;
}

// The mask keeps the number to six hex digits, so with the # and the terminator it fills the 8
// bytes exactly.
std::string Colour(uint32_t rgb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buffer;
}

// Label text is cp1252 while the SVG declares UTF-8, so the conversion comes before the escaping.
std::string XmlEscaped(const std::string& cp1252) {
  std::string out;
  AppendXmlEscaped(out, Cp1252ToUtf8(cp1252));
  return out;
}

}  // namespace

struct ParallelSetsCounter::Part {
  std::vector<int64_t> values;
  std::vector<uint32_t> triples;           // dense, own counts (a range's counts fit in 32 bits)
  std::vector<std::vector<int64_t>> keys;  // not dense: per band, the key of every row
  int64_t total = 0;
  // Set by Own once the vectors are sized; Take skips a range that still has false here, as its
  // vectors are empty.
  bool made = false;
};

ParallelSetsCounter::ParallelSetsCounter(const TCAtoms& atoms, const std::vector<const VectI*>& lists,
                                         const std::vector<int32_t>& fieldPositions,
                                         const VectS& nodeFieldNames, size_t parts) {
  for (size_t k = 0; k < lists.size(); ++k) {
    ParallelAxis axis;
    const int32_t pos = fieldPositions[k];
    // A position outside the node fields is no error: the axis just keeps an empty name.
    if (pos >= 1 && pos <= UsableCount(nodeFieldNames))
      axis.FieldName = nodeFieldNames[static_cast<size_t>(pos)];
    const VectI& ids = *lists[k];
    // The id at 1-based position a lands at Values[a - 1], which is the 0-based place that Add
    // receives for it.
    for (int32_t a = 1; a <= UsableCount(ids); ++a) axis.Values.push_back(AtomValue(atoms, ids[a]));
    axis.Counts.assign(axis.Values.size(), 0);
    picture_.Axes.push_back(std::move(axis));
  }
  axes_ = lists.size();
  // Band k counts the triples (first, left, right) of axes 0, k and k + 1
  // (band 0 the pairs of axes 0 and 1, whose first value is the left one).
  const int64_t nf = axes_ > 0 ? static_cast<int64_t>(picture_.Axes[0].Values.size()) : 0;
  nfirst_.assign(axes_, 1);
  nl_.assign(axes_, 0);
  nr_.assign(axes_, 0);
  bandStart_.assign(axes_, 0);
  for (size_t k = 0; k + 1 < axes_; ++k) {
    // With axes of 3, 4 and 5 values, band 0 needs 1 * 3 * 4 = 12 counts and band 1 needs 3 * 4 *
    // 5 = 60, so the bands start at 0 and 12 and triples_ ends at 72.
    nfirst_[k] = k == 0 ? 1 : nf;
    nl_[k] = static_cast<int64_t>(picture_.Axes[k].Values.size());
    nr_[k] = static_cast<int64_t>(picture_.Axes[k + 1].Values.size());
    bandStart_[k] = triples_;
    const int64_t size = nfirst_[k] * nl_[k] * nr_[k];
    // One band above 4,194,304 triples switches the whole picture to keys, because dense_ stays
    // false once it is cleared.
    dense_ = dense_ && size <= int64_t{1} << 22;
    triples_ += static_cast<size_t>(size);
  }
  axisStart_.assign(axes_, 0);
  for (size_t k = 0; k < axes_; ++k) {
    axisStart_[k] = valueCount_;
    valueCount_ += picture_.Axes[k].Values.size();
  }
  // Each range counts into counts of its own while they stay small, then
  // the ranges are added up; past that the ranges share one set of counts.
  parts = std::max<size_t>(1, parts);
  // The limit is 16,777,216 counts over the ranges together: 1,000,000 triples fit with 16 ranges
  // but are shared with 17. A single range has nobody to share with, so it keeps its own counts
  // whatever the size.
  ownCounts_ = !dense_ || parts == 1 || triples_ * parts <= size_t{1} << 24;
  // Made here, before ranges can be counted in parallel, since this vector is written by several
  // threads.
  if (dense_ && !ownCounts_) sharedTriples_.assign(triples_, 0);
  // The vector gets its final length now; growing it later would move the parts while threads hold
  // references to them.
  parts_.resize(parts);
}

ParallelSetsCounter::~ParallelSetsCounter() = default;

// A range's counts are made by its own thread when it first counts, which
// also puts their pages on that thread's memory.
ParallelSetsCounter::Part& ParallelSetsCounter::Own(size_t part) {
  // No lock is taken, which holds as long as one thread at a time works on a given range.
  Part& mine = parts_[part];
  if (!mine.made) {
    mine.values.assign(valueCount_, 0);
    // With shared counts this vector stays empty, and Add takes the emptiness as the sign to use
    // sharedTriples_.
    if (dense_ && ownCounts_) mine.triples.assign(triples_, 0);
    if (!dense_) mine.keys.resize(axes_);
    mine.made = true;
  }
  return mine;
}

// The pointer stays good until Take clears the ranges, since the vector is sized once and not
// resized afterwards.
int64_t* ParallelSetsCounter::Values(size_t part) { return Own(part).values.data(); }
uint32_t* ParallelSetsCounter::Triples(size_t part) { return Own(part).triples.data(); }
// Raises the row total alone; a caller counting by its own means must also fill Values and Triples
// for the same rows, or the segments and bands will not add up to the total.
void ParallelSetsCounter::AddRows(size_t part, int64_t rows) { Own(part).total += rows; }

void ParallelSetsCounter::Add(size_t part, const int32_t* const* places, size_t begin, size_t end) {
  Part& mine = Own(part);
  int64_t* values = mine.values.data();
  uint32_t* own = mine.triples.empty() ? nullptr : mine.triples.data();
  const size_t axes = axes_;
  for (size_t r = begin; r < end; ++r) {
    bool complete = true;
    // The places are combined without leaving the loop early; one negative place makes the row
    // incomplete, and it then counts nowhere, not even in the total.
    for (size_t k = 0; k < axes; ++k) complete &= places[k][r] >= 0;
    if (!complete) continue;
    ++mine.total;
    // A counted row adds one to a single value of every axis, so the counts of an axis sum to the
    // total. The layout relies on this to fill the height.
    for (size_t k = 0; k < axes; ++k) ++values[axisStart_[k] + static_cast<size_t>(places[k][r])];
    for (size_t k = 0; k + 1 < axes; ++k) {
      // With axes of 3, 4 and 5 values, a row at places 2, 1, 3 has key (0 * 3 + 2) * 4 + 1 = 9 in
      // band 0 and (2 * 4 + 1) * 5 + 3 = 48 in band 1. The factors nl_ and nr_ are 64-bit, so the
      // products are too. bandOf in Take undoes this formula, so the two must change together.
      const int64_t key = ((k == 0 ? 0 : places[0][r]) * nl_[k] + places[k][r]) * nr_[k] + places[k + 1][r];
      // Shared counts need an atomic addition because two ranges can meet on the same triple.
      // Relaxed order is enough, as no other data is published through the counter.
      if (!dense_)
        mine.keys[k].push_back(key);
      else if (own)
        ++own[bandStart_[k] + static_cast<size_t>(key)];
      else
        std::atomic_ref<int64_t>(sharedTriples_[bandStart_[k] + static_cast<size_t>(key)])
            .fetch_add(1, std::memory_order_relaxed);
    }
  }
}

// The picture is moved out and the ranges are cleared at the end, so a second call would find
// nothing to add up. Adding must be finished before the call.
ParallelSets ParallelSetsCounter::Take() {
  ParallelSets picture = std::move(picture_);
  const size_t parts = parts_.size();
  // Without dense counts: per range and band, (key, count) in key order.
  using KeyCounts = std::vector<std::pair<int64_t, int64_t>>;
  std::vector<std::vector<KeyCounts>> keysIn(dense_ ? 0 : parts, std::vector<KeyCounts>(axes_));
  if (!dense_)
    ForEachIndex(parts, parts, [&](size_t part, size_t) {
      std::vector<std::vector<int64_t>>& keys = parts_[part].keys;
      // The bound is keys.size() and not axes_, because a range that counted nothing has no key
      // lists at all.
      for (size_t k = 0; k < keys.size(); ++k) {
        // Sorting brings equal keys together so that runs can be counted: 7, 3, 7 becomes (3, 1),
        // (7, 2).
        std::sort(keys[k].begin(), keys[k].end());
        KeyCounts& counted = keysIn[part][k];
        for (size_t at = 0; at < keys[k].size();) {
          size_t next = at;
          while (next < keys[k].size() && keys[k][next] == keys[k][at]) ++next;
          counted.emplace_back(keys[k][at], static_cast<int64_t>(next - at));
          at = next;
        }
        // Swapping with an empty vector gives the memory back at once, where clear would keep the
        // capacity while the other ranges are still being sorted.
        std::vector<int64_t>().swap(keys[k]);
      }
    });
  for (size_t part = 0; part < parts; ++part) {
    if (!parts_[part].made) continue;
    picture.Total += parts_[part].total;
    for (size_t k = 0; k < axes_; ++k)
      for (size_t v = 0; v < picture.Axes[k].Counts.size(); ++v)
        picture.Axes[k].Counts[v] += parts_[part].values[axisStart_[k] + v];
  }
  // Undoes the key of Add: with 4 left and 5 right values, key 48 gives right 48 % 5 = 3, left (48
  // / 5) % 4 = 1 and first 48 / 20 = 2. Band 0 keys carry no first value, so there the left value
  // serves as first and sets the colour.
  auto bandOf = [&](size_t k, int64_t key, int64_t count) {
    const auto left = static_cast<int32_t>((key / nr_[k]) % nl_[k]);
    return ParallelBand{k == 0 ? left : static_cast<int32_t>(key / (nl_[k] * nr_[k])), left,
                        static_cast<int32_t>(key % nr_[k]), count};
  };
  // The sizes are unsigned, so without the test zero axes would wrap round to a huge number of
  // bands.
  const size_t bands = axes_ > 0 ? axes_ - 1 : 0;
  // Dense counts of the ranges: added up key range by key range over every
  // band at once, each key range listing its bands on its own; the lists
  // are then joined in key order.
  std::vector<std::vector<std::vector<ParallelBand>>> listIn;
  if (dense_ && ownCounts_) {
    std::vector<const uint32_t*> counted;  // the ranges that counted rows
    for (const Part& part : parts_)
      if (!part.triples.empty()) counted.push_back(part.triples.data());
    // At most four pieces per range, and fewer when a piece would get under 4096 keys; 72 triples
    // make a single piece.
    const size_t pieces = std::max<size_t>(1, std::min(parts * 4, triples_ >> 12));
    listIn.assign(pieces, std::vector<std::vector<ParallelBand>>(bands));
    ForEachIndex(pieces, parts, [&](size_t piece, size_t) {
      size_t k = 0;
      // Neighbouring pieces compute the same boundary, so the keys are covered without gap or
      // overlap.
      for (size_t key = triples_ * piece / pieces; key < triples_ * (piece + 1) / pieces; ++key) {
        while (k + 1 < bands && key >= bandStart_[k + 1]) ++k;
        // The sum is 64-bit since the 32-bit counts of several ranges may exceed 32 bits together.
        int64_t count = 0;
        for (const uint32_t* triples : counted) count += triples[key];
        if (count > 0)
          listIn[piece][k].push_back(bandOf(k, static_cast<int64_t>(key - bandStart_[k]), count));
      }
    });
  }
  for (size_t k = 0; k < bands; ++k) {
    std::vector<ParallelBand> list;
    auto add = [&](int64_t key, int64_t count) { list.push_back(bandOf(k, key, count)); };
    if (dense_ && ownCounts_) {
      // The pieces cover rising key ranges, so joining them in piece order keeps the list in key
      // order, as the other two stores do.
      for (const auto& mine : listIn) list.insert(list.end(), mine[k].begin(), mine[k].end());
    } else if (dense_) {
      const auto size = static_cast<size_t>(nfirst_[k] * nl_[k] * nr_[k]);
      for (size_t key = 0; key < size; ++key)
        if (const int64_t count = sharedTriples_[bandStart_[k] + key]; count > 0)
          add(static_cast<int64_t>(key), count);
    } else {
      KeyCounts all;
      for (size_t part = 0; part < parts; ++part)
        all.insert(all.end(), keysIn[part][k].begin(), keysIn[part][k].end());
      // The same key can come from several ranges: (7, 2) and (7, 5) become neighbours here and
      // are merged into one band of 7 rows.
      std::sort(all.begin(), all.end());
      for (size_t at = 0; at < all.size();) {
        int64_t count = 0;
        size_t next = at;
        for (; next < all.size() && all[next].first == all[at].first; ++next) count += all[next].second;
        add(all[at].first, count);
        at = next;
      }
    }
    picture.Bands.push_back(std::move(list));
  }
  parts_.clear();
  std::vector<int64_t>().swap(sharedTriples_);
  return picture;
}

ParallelSets DrawingOf(const TCAtoms& atoms, const std::vector<const int32_t*>& locals,
                       const std::vector<const VectI*>& lists, const std::vector<int32_t>& fieldPositions,
                       const VectS& nodeFieldNames, size_t rowSlots, size_t parts) {
  // More ranges than rows would leave some empty, and zero ranges would break the divisions below.
  parts = std::max<size_t>(1, std::min(parts, rowSlots));
  ParallelSetsCounter counter(atoms, lists, fieldPositions, nodeFieldNames, parts);
  ForEachIndex(parts, parts, [&](size_t part, size_t) {
    // Ten rows in three ranges split as 0-3, 3-6 and 6-10, ends excluded.
    counter.Add(part, locals.data(), rowSlots * part / parts, rowSlots * (part + 1) / parts);
  });
  return counter.Take();
}

// The colours repeat after twelve values, so value 12 looks like value 0.
uint32_t ValueColour(size_t k) {
  static constexpr uint32_t kPalette[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
                                          0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0xad494a};
  return kPalette[k % (sizeof kPalette / sizeof kPalette[0])];
}

ParallelSetsDrawing LayOutParallelSets(const ParallelSets& sets, double width, double height) {
  ParallelSetsDrawing d;
  d.width = width;
  d.height = height;
  const size_t axes = sets.Axes.size();
  // Without axes or rows the drawing keeps its size and has no shapes; the test also keeps the
  // division by Total below defined.
  if (axes == 0 || sets.Total <= 0) return d;
  // For a width of 800 and three axes the step is (800 - 30 - 90 - 12) / 2 = 334, putting the axes
  // at 30, 364 and 698. A single axis has no step, and the test avoids dividing by zero.
  const double span =
      axes > 1 ? (width - kMarginX - kLabelRoom - kAxisWidth) / static_cast<double>(axes - 1) : 0;
  std::vector<double> axisX(axes);
  // Per axis and value: the top of its segment and its height.
  std::vector<std::vector<double>> top(axes), extent(axes);
  for (size_t k = 0; k < axes; ++k) {
    const ParallelAxis& axis = sets.Axes[k];
    axisX[k] = kMarginX + span * static_cast<double>(k);
    size_t shown = 0;
    for (int64_t c : axis.Counts) shown += c > 0;
    // Values without rows get neither a segment nor a gap. At height 400 with three shown values,
    // 400 - 40 - 20 - 12 = 328 is left for segments, and a value with 25 of 100 rows gets 82.
    const double usable = height - kTop - kBottom - kGap * static_cast<double>(shown > 0 ? shown - 1 : 0);
    double y = kTop;
    top[k].assign(axis.Values.size(), y);
    extent[k].assign(axis.Values.size(), 0);
    d.labels.push_back({axisX[k] - 10, kTop - 16, axis.FieldName, true});
    for (size_t v = 0; v < axis.Values.size(); ++v) {
      if (axis.Counts[v] == 0) continue;
      const double h = usable * static_cast<double>(axis.Counts[v]) / static_cast<double>(sets.Total);
      top[k][v] = y;
      extent[k][v] = h;
      d.segments.push_back({axisX[k], y, kAxisWidth, h, k == 0 ? ValueColour(v) : 0x505050});
      // The label sits in the middle of a low segment, but at most 16 below the top of a tall one.
      d.labels.push_back({axisX[k] + kAxisWidth + 3, y + std::min(h, 24.0) / 2 + 4,
                          (axis.Values[v].empty() ? std::string("(empty)") : axis.Values[v]), false});
      y += h + kGap;
    }
  }
  for (size_t k = 0; k + 1 < axes && k < sets.Bands.size(); ++k) {
    const std::vector<ParallelBand>& bands = sets.Bands[k];
    // Within a left segment the bands go in the order of their right value,
    // within a right segment in the order of their left value; the first
    // axis's value splits each pair.
    std::vector<size_t> byLeft(bands.size()), byRight(bands.size());
    for (size_t b = 0; b < bands.size(); ++b) byLeft[b] = byRight[b] = b;
    std::sort(byLeft.begin(), byLeft.end(), [&](size_t a, size_t b) {
      return std::tie(bands[a].Left, bands[a].Right, bands[a].First) <
             std::tie(bands[b].Left, bands[b].Right, bands[b].First);
    });
    std::sort(byRight.begin(), byRight.end(), [&](size_t a, size_t b) {
      return std::tie(bands[a].Right, bands[a].Left, bands[a].First) <
             std::tie(bands[b].Right, bands[b].Left, bands[b].First);
    });
    std::vector<double> leftY(bands.size()), rightY(bands.size());
    // Working copies, because the right axis of this pair is the left axis of the next and needs
    // its tops unchanged.
    std::vector<double> fill0 = top[k], fill1 = top[k + 1];
    // A segment 82 high for 25 rows gives a band of 5 rows 16.4. The thickness is worked out per
    // axis, since axes with different numbers of gaps have different scales and a band's two ends
    // may differ.
    auto share = [&](size_t axis, int32_t value, int64_t count) {
      const int64_t total = sets.Axes[axis].Counts[static_cast<size_t>(value)];
      return total > 0 ? extent[axis][static_cast<size_t>(value)] * static_cast<double>(count) /
                             static_cast<double>(total)
                       : 0.0;
    };
    // The running top of each left segment moves down by the band's share, so bands stack without
    // overlap and together fill the segment.
    for (size_t b : byLeft) {
      leftY[b] = fill0[static_cast<size_t>(bands[b].Left)];
      fill0[static_cast<size_t>(bands[b].Left)] += share(k, bands[b].Left, bands[b].Count);
    }
    for (size_t b : byRight) {
      rightY[b] = fill1[static_cast<size_t>(bands[b].Right)];
      fill1[static_cast<size_t>(bands[b].Right)] += share(k + 1, bands[b].Right, bands[b].Count);
    }
    for (size_t b = 0; b < bands.size(); ++b) {
      const ParallelBand& band = bands[b];
      d.bands.push_back({axisX[k] + kAxisWidth, leftY[b], leftY[b] + share(k, band.Left, band.Count),
                         axisX[k + 1], rightY[b], rightY[b] + share(k + 1, band.Right, band.Count),
                         ValueColour(static_cast<size_t>(band.First))});
    }
  }
  return d;
}

// Later SVG elements paint over earlier ones, so the translucent bands come first, then the solid
// segments, then the text.
std::string ParallelSetsSvg(const ParallelSetsDrawing& d) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      Number(d.width) + "\" height=\"" + Number(d.height) + "\" viewBox=\"0 0 " + Number(d.width) + " " +
      Number(d.height) + "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (const DrawnBand& b : d.bands) {
    // Both control points lie halfway between the axes at the height of their own end, so the
    // curve leaves and meets the axes horizontally. The path runs along the top edge and returns
    // along the bottom one.
    const double mid = (b.x0 + b.x1) / 2;
    svg += "<path d=\"M" + Number(b.x0) + "," + Number(b.top0) + " C" + Number(mid) + "," + Number(b.top0) +
           " " + Number(mid) + "," + Number(b.top1) + " " + Number(b.x1) + "," + Number(b.top1) + " L" +
           Number(b.x1) + "," + Number(b.bottom1) + " C" + Number(mid) + "," + Number(b.bottom1) + " " +
           Number(mid) + "," + Number(b.bottom0) + " " + Number(b.x0) + "," + Number(b.bottom0) +
           " Z\" fill=\"" + Colour(b.rgb) + "\" fill-opacity=\"0.45\"/>\n";
  }
  for (const DrawnSegment& s : d.segments)
    svg += "<rect x=\"" + Number(s.x) + "\" y=\"" + Number(s.y) + "\" width=\"" + Number(s.width) +
           "\" height=\"" + Number(s.height) + "\" fill=\"" + Colour(s.rgb) + "\"/>\n";
  for (const DrawnText& t : d.labels)
    svg += "<text x=\"" + Number(t.x) + "\" y=\"" + Number(t.y) +
           "\" font-family=\"sans-serif\" font-size=\"11\"" + (t.bold ? " font-weight=\"bold\"" : "") + ">" +
           XmlEscaped(t.text) + "</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace vorn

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

std::string Colour(uint32_t rgb) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buffer;
}

std::string XmlEscaped(const std::string& cp1252) {
  std::string out;
  AppendXmlEscaped(out, Cp1252ToUtf8(cp1252));
  return out;
}

}  // namespace

ParallelSets DrawingOf(const TCAtoms& atoms, const std::vector<const int32_t*>& locals,
                       const std::vector<const VectI*>& lists, const std::vector<int32_t>& fieldPositions,
                       const VectS& nodeFieldNames, size_t rowSlots, size_t parts) {
  ParallelSets picture;
  for (size_t k = 0; k < locals.size(); ++k) {
    ParallelAxis axis;
    const int32_t pos = fieldPositions[k];
    if (pos >= 1 && pos <= UsableCount(nodeFieldNames))
      axis.FieldName = nodeFieldNames[static_cast<size_t>(pos)];
    const VectI& ids = *lists[k];
    for (int32_t a = 1; a <= UsableCount(ids); ++a) axis.Values.push_back(AtomValue(atoms, ids[a]));
    axis.Counts.assign(axis.Values.size(), 0);
    picture.Axes.push_back(std::move(axis));
  }
  const size_t axes = locals.size();
  auto complete = [&](size_t r) {
    for (const int32_t* local : locals)
      if (local[r] < 0) return false;
    return true;
  };
  // Band k counts the triples (first, left, right) of axes 0, k and k + 1
  // (band 0 the pairs of axes 0 and 1, whose first value is the left one),
  // densely while the triples are few (atoms of a node field rarely number
  // more than a few hundred), else as keys sorted and counted.
  const int64_t nf = static_cast<int64_t>(picture.Axes[0].Values.size());
  std::vector<int64_t> nfirst(axes, 1), nl(axes, 0), nr(axes, 0);
  std::vector<size_t> bandStart(axes, 0);
  size_t triples = 0;
  bool dense = true;
  for (size_t k = 0; k + 1 < axes; ++k) {
    nfirst[k] = k == 0 ? 1 : nf;
    nl[k] = static_cast<int64_t>(picture.Axes[k].Values.size());
    nr[k] = static_cast<int64_t>(picture.Axes[k + 1].Values.size());
    bandStart[k] = triples;
    const int64_t size = nfirst[k] * nl[k] * nr[k];
    dense = dense && size <= int64_t{1} << 22;
    triples += static_cast<size_t>(size);
  }
  size_t valueCount = 0;
  std::vector<size_t> axisStart(axes, 0);
  for (size_t k = 0; k < axes; ++k) {
    axisStart[k] = valueCount;
    valueCount += picture.Axes[k].Values.size();
  }
  auto tripleOf = [&](size_t k, size_t r) {
    return ((k == 0 ? 0 : locals[0][r]) * nl[k] + locals[k][r]) * nr[k] + locals[k + 1][r];
  };
  // Each range of rows counts into counts of its own while they stay small
  // (a count of one range fits in 32 bits), then the ranges are added up;
  // past that the ranges share one set of counts.
  parts = std::max<size_t>(1, std::min(parts, rowSlots));
  const bool ownCounts = !dense || parts == 1 || triples * parts <= size_t{1} << 24;
  std::vector<std::vector<uint32_t>> triplesIn(dense && ownCounts ? parts : 0);
  std::vector<int64_t> sharedTriples(dense && !ownCounts ? triples : 0, 0);
  // Without dense counts: per range and band, (key, count) in key order.
  using KeyCounts = std::vector<std::pair<int64_t, int64_t>>;
  std::vector<std::vector<KeyCounts>> keysIn(dense ? 0 : parts, std::vector<KeyCounts>(axes));
  std::vector<std::vector<int64_t>> valuesIn(parts);
  std::vector<int64_t> totalIn(parts, 0);
  ForEachIndex(parts, parts, [&](size_t part, size_t) {
    std::vector<int64_t>& values = valuesIn[part];
    values.assign(valueCount, 0);
    uint32_t* own = nullptr;
    if (dense && ownCounts) {
      triplesIn[part].assign(triples, 0);
      own = triplesIn[part].data();
    }
    std::vector<std::vector<int64_t>> keys(dense ? 0 : axes);
    int64_t total = 0;
    for (size_t r = rowSlots * part / parts; r < rowSlots * (part + 1) / parts; ++r) {
      if (!complete(r)) continue;
      ++total;
      for (size_t k = 0; k < axes; ++k) ++values[axisStart[k] + static_cast<size_t>(locals[k][r])];
      for (size_t k = 0; k + 1 < axes; ++k) {
        const int64_t key = tripleOf(k, r);
        if (!dense)
          keys[k].push_back(key);
        else if (own)
          ++own[bandStart[k] + static_cast<size_t>(key)];
        else
          std::atomic_ref<int64_t>(sharedTriples[bandStart[k] + static_cast<size_t>(key)])
              .fetch_add(1, std::memory_order_relaxed);
      }
    }
    totalIn[part] = total;
    for (size_t k = 0; k < keys.size(); ++k) {
      std::sort(keys[k].begin(), keys[k].end());
      KeyCounts& counted = keysIn[part][k];
      for (size_t at = 0; at < keys[k].size();) {
        size_t next = at;
        while (next < keys[k].size() && keys[k][next] == keys[k][at]) ++next;
        counted.emplace_back(keys[k][at], static_cast<int64_t>(next - at));
        at = next;
      }
      std::vector<int64_t>().swap(keys[k]);
    }
  });
  for (size_t part = 0; part < parts; ++part) {
    picture.Total += totalIn[part];
    for (size_t k = 0; k < axes; ++k)
      for (size_t v = 0; v < picture.Axes[k].Counts.size(); ++v)
        picture.Axes[k].Counts[v] += valuesIn[part][axisStart[k] + v];
  }
  if (dense && ownCounts) {
    sharedTriples.assign(triples, 0);
    ForEachIndex(parts, parts, [&](size_t part, size_t) {
      for (size_t key = triples * part / parts; key < triples * (part + 1) / parts; ++key)
        for (const std::vector<uint32_t>& mine : triplesIn) sharedTriples[key] += mine[key];
    });
  }
  for (size_t k = 0; k + 1 < axes; ++k) {
    std::vector<ParallelBand> list;
    auto add = [&](int64_t key, int64_t count) {
      const auto left = static_cast<int32_t>((key / nr[k]) % nl[k]);
      list.push_back({k == 0 ? left : static_cast<int32_t>(key / (nl[k] * nr[k])), left,
                      static_cast<int32_t>(key % nr[k]), count});
    };
    if (dense) {
      const size_t size = static_cast<size_t>(nfirst[k] * nl[k] * nr[k]);
      for (size_t key = 0; key < size; ++key)
        if (const int64_t count = sharedTriples[bandStart[k] + key]; count > 0)
          add(static_cast<int64_t>(key), count);
    } else {
      KeyCounts all;
      for (size_t part = 0; part < parts; ++part)
        all.insert(all.end(), keysIn[part][k].begin(), keysIn[part][k].end());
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
  return picture;
}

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
  if (axes == 0 || sets.Total <= 0) return d;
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
    std::vector<double> fill0 = top[k], fill1 = top[k + 1];
    auto share = [&](size_t axis, int32_t value, int64_t count) {
      const int64_t total = sets.Axes[axis].Counts[static_cast<size_t>(value)];
      return total > 0 ? extent[axis][static_cast<size_t>(value)] * static_cast<double>(count) /
                             static_cast<double>(total)
                       : 0.0;
    };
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

std::string ParallelSetsSvg(const ParallelSetsDrawing& d) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      Number(d.width) + "\" height=\"" + Number(d.height) + "\" viewBox=\"0 0 " + Number(d.width) + " " +
      Number(d.height) + "\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  for (const DrawnBand& b : d.bands) {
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

#include "tables/ParallelSets.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "core/Errors.h"
#include "core/Format.h"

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

ParallelSets DrawingOf(const TCAtoms& atoms, const std::vector<const std::vector<int32_t>*>& locals,
                       const std::vector<const VectI*>& lists, const std::vector<int32_t>& fieldPositions,
                       const VectS& nodeFieldNames, size_t rowSlots) {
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
  const std::vector<int32_t>& first = *locals[0];
  auto complete = [&](size_t r) {
    for (const auto* local : locals)
      if ((*local)[r] < 0) return false;
    return true;
  };
  std::vector<char> counted(rowSlots, 0);
  for (size_t r = 0; r < rowSlots; ++r) {
    if (!complete(r)) continue;
    counted[r] = 1;
    ++picture.Total;
    for (size_t k = 0; k < locals.size(); ++k) ++picture.Axes[k].Counts[static_cast<size_t>((*locals[k])[r])];
  }
  for (size_t k = 0; k + 1 < locals.size(); ++k) {
    const int64_t nf = static_cast<int64_t>(picture.Axes[0].Values.size());
    const int64_t nl = static_cast<int64_t>(picture.Axes[k].Values.size());
    const int64_t nr = static_cast<int64_t>(picture.Axes[k + 1].Values.size());
    const std::vector<int32_t>& left = *locals[k];
    const std::vector<int32_t>& right = *locals[k + 1];
    // Dense counts while the triples are few (atoms of a node field rarely
    // number more than a few hundred), a map otherwise.
    std::vector<ParallelBand> list;
    auto add = [&](int64_t key, int64_t count) {
      list.push_back({static_cast<int32_t>(key / (nl * nr)), static_cast<int32_t>((key / nr) % nl),
                      static_cast<int32_t>(key % nr), count});
    };
    if (nf * nl * nr <= int64_t{1} << 22) {
      std::vector<int64_t> counts(static_cast<size_t>(nf * nl * nr), 0);
      for (size_t r = 0; r < rowSlots; ++r)
        if (counted[r]) ++counts[static_cast<size_t>((first[r] * nl + left[r]) * nr + right[r])];
      for (size_t key = 0; key < counts.size(); ++key)
        if (counts[key] > 0) add(static_cast<int64_t>(key), counts[key]);
    } else {
      std::map<int64_t, int64_t> bands;
      for (size_t r = 0; r < rowSlots; ++r)
        if (counted[r]) ++bands[(first[r] * nl + left[r]) * nr + right[r]];
      for (const auto& [key, count] : bands) add(key, count);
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

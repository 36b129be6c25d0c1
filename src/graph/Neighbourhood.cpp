#include "graph/Neighbourhood.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/SetOps.h"
#include "core/Sorting.h"

namespace vorn {

namespace {

// Rounding to the nearest integer, halves to even.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// Row 1 of the neighbourhood grid: the group's composition, rendered from
// the group itself (a group of half a million rows is half a million cells).
class GroupRow : public GridRows {
 public:
  explicit GroupRow(VectI group) : group_(std::move(group)), size_(UsableCount(group_)) {}
  std::string Cell(int col, int row) const override {
    if (row != 0) return {};
    if (col == 0) return "Composi\xE7\xE3o do grupo=";
    if (col == 1) return std::to_string(size_);
    if (col >= 3 && col - 2 <= size_) return std::to_string(group_[static_cast<size_t>(col - 2)]);
    return {};
  }
  int LastCol(int row) const override { return row != 0 ? -1 : (size_ > 0 ? size_ + 2 : 1); }

 private:
  VectI group_;
  int32_t size_;
};

}  // namespace

Neighbourhood GroupNeighbours(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                              const VectI& allowedColumns) {
  const int32_t g = UsableCount(group);
  int32_t maxRow = 0;
  for (int32_t t = 1; t <= g; ++t) maxRow = std::max(maxRow, group[static_cast<size_t>(t)]);
  std::vector<uint8_t> member(static_cast<size_t>(maxRow) + 1, 0);
  for (int32_t t = 1; t <= g; ++t)
    if (group[static_cast<size_t>(t)] > 0) member[static_cast<size_t>(group[static_cast<size_t>(t)])] = 1;

  const int32_t n = UsableCount(atoms);
  // Whether each node field's column is among the allowed ones, looked up
  // once per field, as the description does.
  const int32_t fields = UsableCount(fieldColumns);
  const int32_t allowed = UsableCount(allowedColumns);
  std::vector<uint8_t> fieldAllowed(static_cast<size_t>(fields) + 1, 0);
  for (int32_t f = 1; f <= fields; ++f)
    fieldAllowed[static_cast<size_t>(f)] =
        PositionInSet(allowedColumns, fieldColumns[static_cast<size_t>(f)]) <= allowed;
  Neighbourhood study;
  study.Neighbours.reserve(static_cast<size_t>(n) + 1);
  study.Distances.reserve(static_cast<size_t>(n) + 1);
  study.Intersections.reserve(static_cast<size_t>(n) + 1);
  study.Neighbours.push_back(0);
  study.Distances.push_back(0);
  study.Intersections.push_back(0);
  for (int32_t p = 1; p <= n; ++p) {
    const TCAtom& atom = atoms[static_cast<size_t>(p)];
    if (atom.FieldPos < 1 || atom.FieldPos > fields || !fieldAllowed[static_cast<size_t>(atom.FieldPos)])
      continue;
    const VectI& support = atom.Support;
    const int32_t count = UsableCount(support);
    const int32_t* rows = support.data();
    int32_t shared = 0;
    for (int32_t t = 1; t <= count; ++t) {
      const int32_t row = rows[t];
      shared += row > 0 && row <= maxRow && member[static_cast<size_t>(row)];
    }
    study.Neighbours.push_back(atom.Id);
    study.Distances.push_back(1.0 - AffinityOf(shared, g, atom.Count));
    study.Intersections.push_back(shared);
  }
  const int32_t k = static_cast<int32_t>(study.Neighbours.size()) - 1;
  study.Neighbours[0] = k;
  study.Distances[0] = k;
  study.Intersections[0] = k;
  return study;
}

Neighbourhood SortedNeighbourhood(const VectI& group, const AnalysisState& state) {
  return SortedNeighbourhood(group, state.AtomVec, RecordedNodeColumns(state), state.NodeFieldIdx);
}

Neighbourhood SortedNeighbourhood(const VectI& group, const TCAtoms& atoms, const VectI& fieldIdx) {
  return SortedNeighbourhood(group, atoms, fieldIdx, fieldIdx);
}

Neighbourhood SortedNeighbourhood(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                                  const VectI& allowedColumns) {
  if (UsableCount(group) <= 0) throw VornError(kNoGroupMessage);
  Neighbourhood study = GroupNeighbours(group, atoms, fieldColumns, allowedColumns);
  const int32_t k = CountOf(study.Neighbours);
  study.Order.resize(static_cast<size_t>(k) + 1);
  study.Order[0] = k;
  for (int32_t j = 1; j <= k; ++j) study.Order[static_cast<size_t>(j)] = j;
  if (k > 0) QuickSortRI(study.Distances, study.Order, k);
  return study;
}

GridExtent ShowNeighbourhood(const VectI& group, const TCAtoms& atoms, const Neighbourhood& study,
                             StringGrid& grid) {
  const int32_t g = UsableCount(group);
  const int32_t k = UsableCount(study.Order);
  ClearGridColumns(grid);
  grid.SetRows(0, 0, nullptr);
  grid.SetRowCount(k + 5);
  grid.SetColCount(std::max(g + 5, 7));
  grid.SetColWidth(0, 200);
  grid.SetColWidth(1, 100);
  grid.SetColWidth(2, 100);
  grid.SetColWidth(3, 150);
  grid.SetCell(0, 0,
               "Estudo da vizinhan\xE7"
               "a de um grupo");
  grid.SetRows(1, 1, std::make_shared<GroupRow>(group));
  const char* titles[] = {"NeighBour Number", "Neighbour ID", "SYMBOL", "Distance", "Affinity", "Cardinal"};
  for (int c = 0; c < 6; ++c) grid.SetCell(c + 1, 4, titles[c]);

  int r = 0;
  for (int32_t j = 1; j <= k; ++j) {
    const double d = study.Distances[static_cast<size_t>(j)];
    if (d >= 1) continue;
    const size_t c = static_cast<size_t>(study.Order[static_cast<size_t>(j)]);
    const int32_t id = study.Neighbours[c];
    ++r;
    const int row = r + 4;
    grid.SetCell(1, row, std::to_string(r));
    grid.SetCell(2, row, std::to_string(id));
    const bool known = id >= 1 && id <= UsableCount(atoms);
    grid.SetCell(3, row, known ? atoms[static_cast<size_t>(id)].Symbol : std::string());
    grid.SetCell(4, row, FormatReal(8, 3, d));
    grid.SetCell(5, row, FormatReal(8, 3, 1 - d));
    grid.SetCell(6, row, std::to_string(study.Intersections[c]));
  }
  return GridExtent{5, r};
}

RadialLayout DrawRadialGraph(const TCAtoms& atoms, const Neighbourhood& study, int width, int height) {
  RadialLayout layout;
  layout.Width = width;
  layout.Height = height;
  const int32_t k = UsableCount(study.Order);
  int32_t m = 0;
  while (m < k && study.Distances[static_cast<size_t>(m) + 1] < 1) ++m;
  double maxI = -1E49;
  for (int32_t j = 1; j <= UsableCount(study.Intersections); ++j)
    maxI = std::max(maxI, static_cast<double>(study.Intersections[static_cast<size_t>(j)]));
  const double radius = RoundEven((width - 60) / 2.0);
  layout.CentreX = RoundEven(width / 2.0);
  layout.CentreY = RoundEven(height / 2.0);
  const double step = m > 0 ? 2 * M_PI / m : 0;
  double a = 0;
  for (int32_t j = 1; j <= m; ++j, a += step) {
    const size_t c = static_cast<size_t>(study.Order[static_cast<size_t>(j)]);
    const double d = study.Distances[static_cast<size_t>(j)];
    const int32_t id = study.Neighbours[c];
    if (id < 1 || id > UsableCount(atoms)) continue;
    const TCAtom& atom = atoms[static_cast<size_t>(id)];
    if (atom.Count <= 0) continue;
    RadialSpoke spoke;
    spoke.X = layout.CentreX + RoundEven(std::cos(a) * radius * d);
    spoke.Y = layout.CentreY + RoundEven(std::sin(a) * radius * d);
    spoke.PenWidth = maxI > 0 ? RoundEven(10.0 * study.Intersections[c] / maxI) : 0;
    spoke.Symbol = atom.Symbol;
    layout.Spokes.push_back(std::move(spoke));
  }
  layout.CentreLabelX = layout.CentreX - 10;
  layout.CentreLabelY = layout.CentreY;
  return layout;
}

std::string RadialSvg(const RadialLayout& layout) {
  const auto n = [](int v) { return std::to_string(v); };
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n(layout.Width) + "\" height=\"" +
         n(layout.Height) + "\" viewBox=\"0 0 " + n(layout.Width) + " " + n(layout.Height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  for (const RadialSpoke& s : layout.Spokes)
    svg += "<line x1=\"" + n(layout.CentreX) + "\" y1=\"" + n(layout.CentreY) + "\" x2=\"" + n(s.X) +
           "\" y2=\"" + n(s.Y) + "\" stroke=\"blue\" stroke-width=\"" + n(std::max(s.PenWidth, 1)) +
           "\" stroke-linecap=\"round\"/>\n";
  // The viewer chooses the font, so a label's width is only estimated (a
  // generous 0.65 em a character): a label that would reach past the right
  // edge ends at it instead, one wider than the picture is squeezed into it,
  // and none goes below the bottom edge.
  constexpr double kCharacterWidth = 0.65 * 10 * 96 / 72;
  constexpr int kLabelHeight = 17, kMargin = 2;
  for (const RadialSpoke& s : layout.Spokes) {
    const double estimate = kCharacterWidth * static_cast<double>(Cp1252ToUtf8(s.Symbol).size());
    const int room = std::max(1, layout.Width - 2 * kMargin);
    std::string place;
    if (estimate > room) {
      place = "x=\"" + n(kMargin) + "\" textLength=\"" + n(room) + "\" lengthAdjust=\"spacingAndGlyphs\"";
    } else if (s.X + estimate > layout.Width - kMargin) {
      place = "x=\"" + n(layout.Width - kMargin) + "\" text-anchor=\"end\"";
    } else {
      place = "x=\"" + n(std::max(s.X, kMargin)) + "\"";
    }
    const int y = std::clamp(s.Y, kMargin, std::max(kMargin, layout.Height - kMargin - kLabelHeight));
    svg += "<text " + place + " y=\"" + n(y) +
           "\" font-family=\"sans-serif\" font-size=\"10pt\" fill=\"red\" dominant-baseline=\"hanging\">";
    AppendXmlEscaped(svg, Cp1252ToUtf8(s.Symbol));
    svg += "</text>\n";
  }
  svg += "<text x=\"" + n(layout.CentreLabelX) + "\" y=\"" + n(layout.CentreLabelY) +
         "\" font-family=\"sans-serif\" font-size=\"12pt\" fill=\"black\" dominant-baseline=\"hanging\">?"
         "?</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace vorn

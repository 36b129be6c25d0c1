#include "graph/Neighbourhood.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
#include "core/SetOps.h"
#include "core/Sorting.h"

namespace vorn {

namespace {

// Rounding to the nearest integer, halves to even.
int RoundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// One neighbour as its grid row shows it.
struct NeighbourRow {
  int32_t Id = 0;
  double Distance = 0;
  int32_t Shared = 0;
  std::string Symbol;  // empty for an id that names no atom
};

// Rows 1 to 4 + (neighbours) of the neighbourhood grid, rendered on demand:
// row 1 is the group's composition, rendered from the group itself (a group
// of half a million rows is half a million cells); rows 2 to 4 hold none of
// it (row 4's titles are written over it); from row 5 one row per neighbour.
class NeighbourhoodRows : public GridRows {
 public:
  static constexpr int kFirstNeighbour = 4;  // band row of grid row 5

  NeighbourhoodRows(VectI group, std::vector<NeighbourRow> neighbours)
      : group_(std::move(group)), size_(UsableCount(group_)), neighbours_(std::move(neighbours)) {}

  std::string Cell(int col, int row) const override {
    if (row == 0) {
      if (col == 0) return "Composi\xE7\xE3o do grupo=";
      if (col == 1) return std::to_string(size_);
      if (col >= 3 && col - 2 <= size_) return std::to_string(group_[static_cast<size_t>(col - 2)]);
      return {};
    }
    if (row < kFirstNeighbour || static_cast<size_t>(row - kFirstNeighbour) >= neighbours_.size()) return {};
    const NeighbourRow& n = neighbours_[static_cast<size_t>(row - kFirstNeighbour)];
    switch (col) {
      case 1:
        return std::to_string(row - kFirstNeighbour + 1);
      case 2:
        return std::to_string(n.Id);
      case 3:
        return n.Symbol;
      case 4:
        return FormatReal(8, 3, n.Distance);
      case 5:
        return FormatReal(8, 3, 1 - n.Distance);
      case 6:
        return std::to_string(n.Shared);
      default:
        return {};
    }
  }
  int LastCol(int row) const override {
    if (row == 0) return size_ > 0 ? size_ + 2 : 1;
    if (row < kFirstNeighbour || static_cast<size_t>(row - kFirstNeighbour) >= neighbours_.size()) return -1;
    return 6;
  }

 private:
  VectI group_;
  int32_t size_;
  std::vector<NeighbourRow> neighbours_;
};

}  // namespace

Neighbourhood GroupNeighbours(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                              const VectI& allowedColumns) {
  const int32_t g = UsableCount(group);
  int32_t maxRow = 0;
  for (int32_t t = 1; t <= g; ++t) maxRow = std::max(maxRow, group[static_cast<size_t>(t)]);
  // One bit per row: a million rows take 128 KB, which stays in each core's
  // cache while it goes through the supports.
  std::vector<uint64_t> member(static_cast<size_t>(maxRow) / 64 + 1, 0);
  for (int32_t t = 1; t <= g; ++t) {
    const int32_t row = group[static_cast<size_t>(t)];
    if (row > 0) member[static_cast<size_t>(row) >> 6] |= uint64_t{1} << (row & 63);
  }

  const int32_t n = UsableCount(atoms);
  Neighbourhood study;
  study.Neighbours.reserve(static_cast<size_t>(n) + 1);
  study.Distances.reserve(static_cast<size_t>(n) + 1);
  study.Intersections.reserve(static_cast<size_t>(n) + 1);
  study.Neighbours.push_back(0);
  study.Distances.push_back(0);
  study.Intersections.push_back(0);
  const std::vector<int32_t> candidates = AtomsOfAllowedColumns(atoms, fieldColumns, allowedColumns);
  // The atoms' supports are counted on every core, a few hundred atoms to
  // each piece of work, into their own places.
  std::vector<int32_t> shared(candidates.size(), 0);
  MakeSupports(atoms, candidates);
  constexpr size_t kAtomsPerPiece = 64;
  const size_t pieces = (candidates.size() + kAtomsPerPiece - 1) / kAtomsPerPiece;
  ForEachIndex(pieces, HardwareThreads(), [&](size_t piece, size_t) {
    const size_t end = std::min(candidates.size(), (piece + 1) * kAtomsPerPiece);
    for (size_t c = piece * kAtomsPerPiece; c < end; ++c) {
      const VectI& support = atoms[static_cast<size_t>(candidates[c])].Support;
      const int32_t count = UsableCount(support);
      const int32_t* rows = support.data();
      int32_t inGroup = 0;
      for (int32_t t = 1; t <= count; ++t) {
        const int32_t row = rows[t];
        inGroup += row > 0 && row <= maxRow && ((member[static_cast<size_t>(row) >> 6] >> (row & 63)) & 1);
      }
      shared[c] = inGroup;
    }
  });
  for (size_t c = 0; c < candidates.size(); ++c) {
    const TCAtom& atom = atoms[static_cast<size_t>(candidates[c])];
    study.Neighbours.push_back(atom.Id);
    study.Distances.push_back(1.0 - AffinityOf(shared[c], g, atom.Count));
    study.Intersections.push_back(shared[c]);
  }
  const int32_t k = static_cast<int32_t>(study.Neighbours.size()) - 1;
  study.Neighbours[0] = k;
  study.Distances[0] = k;
  study.Intersections[0] = k;
  return study;
}

std::optional<Neighbourhood> GroupNeighboursFromCodes(const VectI& group, const TCAtoms& atoms,
                                                      const WorkTable& table, const VectI& fieldColumns,
                                                      const VectI& allowedColumns, size_t threads) {
  const int32_t g = UsableCount(group);
  const int32_t rowCount = table.RowCount();
  const int32_t fields = UsableCount(fieldColumns);
  // The candidates by field; each field's atoms must hold every row of the
  // table between them (their supports are disjoint), as node creation
  // over all rows makes them.
  const std::vector<int32_t> candidates = AtomsOfAllowedColumns(atoms, fieldColumns, allowedColumns);
  std::vector<std::vector<int32_t>> candidatesOf(static_cast<size_t>(fields) + 1);
  std::vector<int64_t> rowsOf(static_cast<size_t>(fields) + 1, 0);
  for (size_t c = 0; c < candidates.size(); ++c) {
    const TCAtom& atom = atoms[static_cast<size_t>(candidates[c])];
    candidatesOf[static_cast<size_t>(atom.FieldPos)].push_back(static_cast<int32_t>(c));
    rowsOf[static_cast<size_t>(atom.FieldPos)] += atom.Count;
  }
  std::vector<int32_t> usedFields;
  for (int32_t f = 1; f <= fields; ++f) {
    if (candidatesOf[static_cast<size_t>(f)].empty()) continue;
    const int32_t col = fieldColumns[static_cast<size_t>(f)];
    if (col < 0 || col >= table.FieldCount() || rowsOf[static_cast<size_t>(f)] != rowCount)
      return std::nullopt;
    usedFields.push_back(f);
  }

  // The group rows' codes of each field, counted in ranges of the group:
  // enough pieces for every core twice over, none of fewer than 32K rows.
  // Four sets of counts taken in turn keep a run of equal codes from
  // waiting on one counter. The pieces of the first field also check that
  // the group is a set of the table's rows: a row counted twice, or one the
  // table does not have, the supports would count differently.
  const size_t fieldCount = std::max<size_t>(usedFields.size(), 1);
  const size_t ranges = std::max<size_t>(
      1, std::min<size_t>((2 * threads + fieldCount - 1) / fieldCount, static_cast<size_t>(g) / 32768 + 1));
  std::vector<std::vector<uint32_t>> countsIn(usedFields.size() * ranges);
  std::atomic<bool> mismatch{false};
  const int32_t* rows = group.data() + 1;
  ForEachIndex(countsIn.size(), threads, [&](size_t piece, size_t) {
    const size_t field = piece / ranges, range = piece % ranges;
    const size_t begin = static_cast<size_t>(g) * range / ranges;
    const size_t end = static_cast<size_t>(g) * (range + 1) / ranges;
    if (field == 0)
      for (size_t t = begin; t < end; ++t)
        if (rows[t] < 1 || rows[t] > rowCount || (t > 0 && rows[t] <= rows[t - 1])) {
          mismatch = true;
          return;
        }
    const int col = fieldColumns[static_cast<size_t>(usedFields[field])];
    const size_t distinct = table.Distinct(col).size();
    std::vector<uint32_t> counts(4 * distinct, 0);
    uint32_t* const sets[4] = {counts.data(), counts.data() + distinct, counts.data() + 2 * distinct,
                               counts.data() + 3 * distinct};
    const bool loadOrder = table.InLoadOrder();
    table.PhysicalCodes(col).Visit([&](const auto* codes) {
      size_t t = begin;
      if (loadOrder) {
        for (; t + 4 <= end; t += 4)
          for (size_t k = 0; k < 4; ++k) ++sets[k][codes[static_cast<size_t>(rows[t + k]) - 1]];
        for (; t < end; ++t) ++sets[0][codes[static_cast<size_t>(rows[t]) - 1]];
      } else {
        for (; t < end; ++t) ++sets[t & 3][codes[table.PhysicalRow(rows[t])]];
      }
    });
    for (size_t code = 0; code < distinct; ++code)
      counts[code] += sets[1][code] + sets[2][code] + sets[3][code];
    counts.resize(distinct);
    countsIn[piece] = std::move(counts);
  });
  if (mismatch) return std::nullopt;
  std::vector<int32_t> shared(candidates.size(), 0);
  ForEachIndex(usedFields.size(), threads, [&](size_t field, size_t) {
    const int32_t f = usedFields[field];
    const int col = fieldColumns[static_cast<size_t>(f)];
    const std::vector<std::string>& texts = table.Distinct(col);
    std::unordered_map<std::string_view, uint32_t> codeOf;
    codeOf.reserve(texts.size());
    for (size_t code = 0; code < texts.size(); ++code)
      codeOf.emplace(texts[code], static_cast<uint32_t>(code));
    for (int32_t c : candidatesOf[static_cast<size_t>(f)]) {
      const auto it = codeOf.find(atoms[static_cast<size_t>(candidates[static_cast<size_t>(c)])].Value);
      if (it == codeOf.end()) {
        mismatch = true;
        return;
      }
      int64_t inGroup = 0;
      for (size_t range = 0; range < ranges; ++range) inGroup += countsIn[field * ranges + range][it->second];
      shared[static_cast<size_t>(c)] = static_cast<int32_t>(inGroup);
    }
  });
  if (mismatch) return std::nullopt;

  Neighbourhood study;
  study.Neighbours.reserve(candidates.size() + 1);
  study.Distances.reserve(candidates.size() + 1);
  study.Intersections.reserve(candidates.size() + 1);
  const auto k = static_cast<int32_t>(candidates.size());
  study.Neighbours.push_back(k);
  study.Distances.push_back(k);
  study.Intersections.push_back(k);
  for (size_t c = 0; c < candidates.size(); ++c) {
    const TCAtom& atom = atoms[static_cast<size_t>(candidates[c])];
    study.Neighbours.push_back(atom.Id);
    study.Distances.push_back(1.0 - AffinityOf(shared[c], g, atom.Count));
    study.Intersections.push_back(shared[c]);
  }
  return study;
}

namespace {

// Sorts a study's distances, moving its Order along.
void SortStudy(Neighbourhood& study) {
  const int32_t k = CountOf(study.Neighbours);
  study.Order.resize(static_cast<size_t>(k) + 1);
  study.Order[0] = k;
  for (int32_t j = 1; j <= k; ++j) study.Order[static_cast<size_t>(j)] = j;
  if (k > 0) QuickSortRI(study.Distances, study.Order, k);
}

}  // namespace

Neighbourhood SortedNeighbourhood(const VectI& group, const AnalysisState& state) {
  if (UsableCount(group) <= 0) throw VornError(kNoGroupMessage);
  // Atoms of the table's current rows whose values were not edited since
  // are the codes of the table: its columns give the counts directly.
  const WorkTable* table = state.WorkDataSet.get();
  if (table != nullptr && state.AtomsBuiltOn != 0 && state.AtomsBuiltOn == state.Versions.Current() &&
      table->ValueChanges() == 0 && state.NumObs == table->RowCount()) {
    if (std::optional<Neighbourhood> study =
            GroupNeighboursFromCodes(group, state.AtomVec, *table, RecordedNodeColumns(state),
                                     state.NodeFieldIdx, HardwareThreads())) {
      SortStudy(*study);
      return std::move(*study);
    }
  }
  return SortedNeighbourhood(group, state.AtomVec, RecordedNodeColumns(state), state.NodeFieldIdx);
}

Neighbourhood SortedNeighbourhood(const VectI& group, const TCAtoms& atoms, const VectI& fieldIdx) {
  return SortedNeighbourhood(group, atoms, fieldIdx, fieldIdx);
}

Neighbourhood SortedNeighbourhood(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                                  const VectI& allowedColumns) {
  if (UsableCount(group) <= 0) throw VornError(kNoGroupMessage);
  Neighbourhood study = GroupNeighbours(group, atoms, fieldColumns, allowedColumns);
  SortStudy(study);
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
  const char* titles[] = {"NeighBour Number", "Neighbour ID", "SYMBOL", "Distance", "Affinity", "Cardinal"};
  for (int c = 0; c < 6; ++c) grid.SetCell(c + 1, 4, titles[c]);

  std::vector<NeighbourRow> shown;
  for (int32_t j = 1; j <= k; ++j) {
    const double d = study.Distances[static_cast<size_t>(j)];
    if (d >= 1) continue;
    const size_t c = static_cast<size_t>(study.Order[static_cast<size_t>(j)]);
    const int32_t id = study.Neighbours[c];
    const bool known = id >= 1 && id <= UsableCount(atoms);
    shown.push_back(
        {id, d, study.Intersections[c], known ? atoms[static_cast<size_t>(id)].Symbol : std::string()});
  }
  const int r = static_cast<int>(shown.size());
  grid.SetRows(1, NeighbourhoodRows::kFirstNeighbour + r,
               std::make_shared<const NeighbourhoodRows>(group, std::move(shown)));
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

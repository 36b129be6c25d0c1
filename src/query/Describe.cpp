#include "query/Describe.h"

#include <map>
#include <utility>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/SetOps.h"
#include "core/Sorting.h"
#include "data/WorkTable.h"
#include "query/Membership.h"

namespace vorn {

namespace {

constexpr uint32_t kTooltipBackground = 0xFFFFE1;

// 1 - c² / (|G| · l), the products formed in doubles.
double Distance(int32_t shared, int32_t groupSize, int32_t size) {
  if (groupSize <= 0 || size <= 0) return 1.0;
  const double c = static_cast<double>(shared);
  return 1.0 - c * c / (static_cast<double>(groupSize) * static_cast<double>(size));
}

const VectI& SupportOfRank(int32_t rank, const VectI& candidates, const TCAtoms& atoms) {
  return atoms[static_cast<size_t>(candidates[static_cast<size_t>(rank)])].Support.Get();
}

}  // namespace

void RankAtomsForGroup(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                       const VectI& allowedColumns, VectI& candidates, VectR& distances) {
  const Membership inGroup(group);
  const int32_t groupSize = UsableCount(group);
  const int32_t n = UsableCount(atoms);
  const int32_t fields = UsableCount(fieldColumns);
  const int32_t allowed = UsableCount(allowedColumns);
  // Whether each node field's column is listed, looked up once per field.
  std::vector<bool> fieldAllowed(static_cast<size_t>(fields) + 1, false);
  for (int32_t f = 1; f <= fields; ++f)
    fieldAllowed[static_cast<size_t>(f)] =
        PositionInSet(allowedColumns, fieldColumns[static_cast<size_t>(f)]) <= allowed;

  VectI ids{0};
  VectR dist{0.0};
  for (int32_t i = 1; i <= n; ++i) {
    const TCAtom& atom = atoms[static_cast<size_t>(i)];
    if (atom.FieldPos < 1 || atom.FieldPos > fields || !fieldAllowed[static_cast<size_t>(atom.FieldPos)])
      continue;
    const int32_t shared = inGroup.CountIn(atom.Support);
    ids.push_back(i);
    dist.push_back(Distance(shared, groupSize, UsableCount(atom.Support)));
  }
  const int32_t m = static_cast<int32_t>(ids.size() - 1);
  ids[0] = m;
  dist[0] = m;
  QuickSortRI(dist, ids, m);
  candidates = std::move(ids);
  distances = std::move(dist);
}

std::string SearchBestConjunction(const VectI& group, int32_t cap, const VectI& candidates,
                                  const TCAtoms& atoms, const VectR& distances) {
  const int32_t m = UsableCount(candidates);
  const int32_t b = std::min(m, cap);
  if (b <= 0) throw VornError("There is no atom to describe the group with.");
  VectS codes = Combinations(b);
  const int32_t total = CountOf(codes);
  const Membership inGroup(group);
  const int32_t groupSize = UsableCount(group);

  VectR scores(static_cast<size_t>(total) + 1, 0.0);
  scores[0] = total;
  // The support of each code scored so far: a code of length L extends the
  // code of its first L - 1 digits, which comes earlier in the list.
  std::map<std::string, VectI> supports;
  for (int32_t k = 1; k <= total; ++k) {
    const std::string& code = codes[static_cast<size_t>(k)];
    if (code.size() == 1) {
      scores[static_cast<size_t>(k)] = distances[static_cast<size_t>(code[0] - '0')];
      continue;
    }
    const int32_t last = code.back() - '0';
    const std::string prefix = code.substr(0, code.size() - 1);
    VectI support;
    if (prefix.size() == 1) {
      IntersectSets(SupportOfRank(prefix[0] - '0', candidates, atoms), SupportOfRank(last, candidates, atoms),
                    support);
    } else {
      IntersectSets(supports.at(prefix), SupportOfRank(last, candidates, atoms), support);
    }
    const int32_t l = CountOf(support);
    scores[static_cast<size_t>(k)] = l == 0 ? 100.0 : Distance(inGroup.CountIn(support), groupSize, l);
    // Codes of the longest length extend nothing.
    if (static_cast<int32_t>(code.size()) < b) supports.emplace(code, std::move(support));
  }
  QuickSortRS(scores, codes, total);
  return codes[1];
}

VectI DecodeConjunction(const std::string& code, const VectI& candidates) {
  VectI chosen = EmptyVectI();
  for (char digit : code) AppendCounted(chosen, candidates[static_cast<size_t>(digit - '0')]);
  return chosen;
}

ConjDescription DescribeGroup(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                              const VectI& allowedColumns) {
  if (UsableCount(group) <= 0) throw VornError("The group is empty: there is nothing to describe.");
  if (UsableCount(atoms) <= 0) throw VornError("There are no atoms: create the nodes first.");
  VectI candidates;
  VectR distances;
  RankAtomsForGroup(group, atoms, fieldColumns, allowedColumns, candidates, distances);
  if (CountOf(candidates) <= 0)
    throw VornError(
        "No atom belongs to a variable chosen for interpretation: there is nothing to describe "
        "the group with.");
  const std::string code = SearchBestConjunction(group, kDescriptionCap, candidates, atoms, distances);

  ConjDescription result;
  result.Chosen = DecodeConjunction(code, candidates);
  SupportOfAtoms(result.Chosen, atoms, result.Support);
  result.Support.resize(static_cast<size_t>(UsableCount(result.Support)) + 1);
  result.GroupSize = UsableCount(group);
  Affinity(group, result.Support, result.Shared, result.Affinity);
  return result;
}

VectI NodeFieldColumns(const AnalysisState& state) {
  const int32_t fields = UsableCount(state.NodeFieldNames);
  VectI columns = EmptyVectI();
  for (int32_t f = 1; f <= fields; ++f) {
    int32_t column = -1;
    if (state.WorkDataSet) {
      column = state.WorkDataSet->FieldIndex(state.NodeFieldNames[static_cast<size_t>(f)]);
    } else if (f <= UsableCount(state.NodeFieldIdx)) {
      column = state.NodeFieldIdx[static_cast<size_t>(f)];
    }
    AppendCounted(columns, column);
  }
  return columns;
}

ConjDescription DescribeGroup(const VectI& group, const AnalysisState& state) {
  return DescribeGroup(group, state.AtomVec, NodeFieldColumns(state), state.NodeFieldIdx);
}

void ShowConjDescription(const ConjDescription& description, const TCAtoms& atoms, StringGrid& grid) {
  const int32_t n = UsableCount(description.Chosen);
  ClearGridColumns(grid);
  grid.SetColor(kTooltipBackground);
  grid.SetFixedColor(colors::SkyBlue);
  grid.SetColCount(n + 10);
  grid.SetRowCount(8);
  grid.SetColWidth(0, 350);
  grid.SetColWidth(1, 200);
  grid.SetCell(0, 1, " Conj.Expression   :  ");
  grid.SetCell(0, 2, " Cardinal of Atoms :  ");
  for (int32_t k = 1; k <= n; ++k) {
    const TCAtom& atom = atoms[static_cast<size_t>(description.Chosen[static_cast<size_t>(k)])];
    grid.SetCell(k, 1, atom.Symbol);
    grid.SetCell(k, 2, std::to_string(atom.Count));
    // Each atom's column is as wide as its symbol.
    grid.SetColWidth(k, 10 * static_cast<int>(atom.Symbol.size()));
  }
  grid.SetCell(0, 3, "Cardinal of Conj. Expression|: ");
  grid.SetCell(1, 3, std::to_string(UsableCount(description.Support)));
  grid.SetCell(0, 5, "Cardinal Of Group :    ");
  grid.SetCell(1, 5, std::to_string(description.GroupSize));
  grid.SetCell(0, 7, "Affinity Between Group And Conj. Expression:  ");
  grid.SetCell(1, 7, FormatReal(4, 2, description.Affinity));
}

}  // namespace vorn

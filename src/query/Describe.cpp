#include "query/Describe.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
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

namespace {

// The ids of the atoms whose field's column is allowed, in atom order (counted).
VectI CandidateIds(const TCAtoms& atoms, const VectI& fieldColumns, const VectI& allowedColumns) {
  VectI ids{0};
  for (int32_t p : AtomsOfAllowedColumns(atoms, fieldColumns, allowedColumns)) ids.push_back(p);
  ids[0] = static_cast<int32_t>(ids.size() - 1);
  return ids;
}

void RankAtoms(const VectI& group, const Membership& inGroup, const TCAtoms& atoms, const VectI& fieldColumns,
               const VectI& allowedColumns, VectI& candidates, VectR& distances) {
  const int32_t groupSize = UsableCount(group);
  VectI ids = CandidateIds(atoms, fieldColumns, allowedColumns);
  const int32_t m = ids[0];
  // Each candidate's rows in the group, counted on several threads (each
  // writes its own distance, so the result does not depend on the schedule).
  VectR dist(static_cast<size_t>(m) + 1, 0.0);
  dist[0] = m;
  MakeSupports(atoms, std::vector<int32_t>(ids.begin() + 1, ids.end()));
  ForEachIndex(static_cast<size_t>(m), HardwareThreads(), [&](size_t k, size_t) {
    const TCAtom& atom = atoms[static_cast<size_t>(ids[k + 1])];
    dist[k + 1] = Distance(inGroup.CountIn(atom.Support), groupSize, UsableCount(atom.Support));
  });
  QuickSortRI(dist, ids, m);
  candidates = std::move(ids);
  distances = std::move(dist);
}

}  // namespace

void RankAtomsForGroup(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                       const VectI& allowedColumns, VectI& candidates, VectR& distances) {
  RankAtoms(group, Membership(group), atoms, fieldColumns, allowedColumns, candidates, distances);
}

namespace {

// The supports of the conjunctions of the b best ranks, each built once.
// Rows are looked up in a membership bitmap of each ranked atom, so that an
// intersection costs one pass over the smaller set rather than a merge of both.
class ConjunctionSupports {
 public:
  ConjunctionSupports(int32_t b, const VectI& candidates, const TCAtoms& atoms) {
    for (int32_t rank = 1; rank <= b; ++rank) {
      supports_.push_back(&SupportOfRank(rank, candidates, atoms));
      members_.emplace_back(*supports_.back());
    }
  }

  // The support of a code of two digits or more; `prefix` is the support of
  // the code without its last digit (null for a two-digit code).
  VectI Extend(const std::string& code, const VectI* prefix) const {
    const size_t last = static_cast<size_t>(code.back() - '1');
    if (prefix) return members_[last].Filter(*prefix);
    const size_t first = static_cast<size_t>(code[0] - '1');
    // Filter the smaller support by the larger one's bitmap.
    return CountOf(*supports_[first]) <= CountOf(*supports_[last]) ? members_[last].Filter(*supports_[first])
                                                                   : members_[first].Filter(*supports_[last]);
  }

 private:
  std::vector<const VectI*> supports_;
  std::vector<Membership> members_;
};

// The search, with the support of the answer: the code at position 1 after
// the sort and the rows that satisfy its conjunction.
std::pair<std::string, VectI> SearchConjunctions(const VectI& group, const Membership& inGroup, int32_t cap,
                                                 const VectI& candidates, const TCAtoms& atoms,
                                                 const VectR& distances) {
  const int32_t m = UsableCount(candidates);
  const int32_t b = std::min(m, cap);
  if (b <= 0) throw VornError("There is no atom to describe the group with.");
  VectS codes = Combinations(b);
  const int32_t total = CountOf(codes);
  const int32_t groupSize = UsableCount(group);
  const ConjunctionSupports conjunctions(b, candidates, atoms);

  VectR scores(static_cast<size_t>(total) + 1, 0.0);
  scores[0] = total;
  // The support of each code, by its position in the list: a code of length
  // L extends the code of its first L - 1 digits, scored one length before.
  std::map<std::string, int32_t> position;
  for (int32_t k = 1; k <= total; ++k) position.emplace(codes[static_cast<size_t>(k)], k);
  std::vector<VectI> supports(static_cast<size_t>(total) + 1);
  int32_t first = 1;
  while (first <= total) {
    const size_t length = codes[static_cast<size_t>(first)].size();
    int32_t last = first;
    while (last < total && codes[static_cast<size_t>(last) + 1].size() == length) ++last;
    // The codes of one length are independent of each other: each thread
    // writes the support and score of its own code only.
    ForEachIndex(
        static_cast<size_t>(last - first + 1), length == 1 ? 1 : HardwareThreads(), [&](size_t i, size_t) {
          const int32_t k = first + static_cast<int32_t>(i);
          const std::string& code = codes[static_cast<size_t>(k)];
          if (length == 1) {
            scores[static_cast<size_t>(k)] = distances[static_cast<size_t>(code[0] - '0')];
            return;
          }
          const VectI* prefix =
              length == 2 ? nullptr : &supports[static_cast<size_t>(position.at(code.substr(0, length - 1)))];
          VectI support = conjunctions.Extend(code, prefix);
          const int32_t l = CountOf(support);
          scores[static_cast<size_t>(k)] = l == 0 ? 100.0 : Distance(inGroup.CountIn(support), groupSize, l);
          supports[static_cast<size_t>(k)] = std::move(support);
        });
    // The next length extends this one only: the supports two lengths back
    // are no longer needed, and go (a group of a million rows keeps few).
    for (int32_t k = 1; k < first; ++k)
      if (codes[static_cast<size_t>(k)].size() + 1 == length) VectI().swap(supports[static_cast<size_t>(k)]);
    first = last + 1;
  }
  // The sort moves the codes; their supports stay where they were scored.
  QuickSortRS(scores, codes, total);
  const std::string& answer = codes[1];
  VectI support;
  if (answer.size() == 1) {
    support = SupportOfRank(answer[0] - '0', candidates, atoms);
  } else if (VectI& kept = supports[static_cast<size_t>(position.at(answer))]; !kept.empty()) {
    support = std::move(kept);
  } else {
    SupportOfAtoms(DecodeConjunction(answer, candidates), atoms, support);
    support.resize(static_cast<size_t>(UsableCount(support)) + 1);
  }
  return {answer, std::move(support)};
}

}  // namespace

std::string SearchBestConjunction(const VectI& group, int32_t cap, const VectI& candidates,
                                  const TCAtoms& atoms, const VectR& distances) {
  return SearchConjunctions(group, Membership(group), cap, candidates, atoms, distances).first;
}

VectI DecodeConjunction(const std::string& code, const VectI& candidates) {
  VectI chosen = EmptyVectI();
  for (char digit : code) AppendCounted(chosen, candidates[static_cast<size_t>(digit - '0')]);
  return chosen;
}

namespace {

// The description from counts: sizeOf(id) the rows holding an atom,
// shared(candidates) the group's rows holding each candidate, and
// conjunctionsOf(best) the counter of the conjunctions of the b best ranked
// atoms (counted ids, rank order). The ranks, scores, ties and answer are
// those of the search over the supports: the sorts get the same keys in the
// same order.
using ConjunctionCounter = std::function<ConjunctionCounts(const VectI& best)>;
ConjDescription DescribeFromCounts(int32_t groupSize, VectI candidates,
                                   const std::function<int32_t(int32_t id)>& sizeOf,
                                   const SharedCounts& shared, const ConjunctionCounter& conjunctionsOf) {
  const int32_t m = candidates[0];
  const std::vector<int32_t> inGroup = shared(candidates);
  std::map<int32_t, int32_t> sharedOf;  // atom id -> rows of the group that hold it
  VectR distances(static_cast<size_t>(m) + 1, 0.0);
  distances[0] = m;
  for (int32_t k = 1; k <= m; ++k) {
    const int32_t id = candidates[static_cast<size_t>(k)];
    sharedOf[id] = inGroup[static_cast<size_t>(k - 1)];
    distances[static_cast<size_t>(k)] = Distance(inGroup[static_cast<size_t>(k - 1)], groupSize, sizeOf(id));
  }
  QuickSortRI(distances, candidates, m);

  const int32_t b = std::min(m, kDescriptionCap);
  VectI best = EmptyVectI();
  for (int32_t rank = 1; rank <= b; ++rank) AppendCounted(best, candidates[static_cast<size_t>(rank)]);
  const ConjunctionCounts conjunction = conjunctionsOf(best);
  VectS codes = Combinations(b);
  const int32_t total = CountOf(codes);
  VectR scores(static_cast<size_t>(total) + 1, 0.0);
  scores[0] = total;
  std::map<std::string, std::pair<int32_t, int32_t>> counted;  // code -> (rows, rows in the group)
  for (int32_t k = 1; k <= total; ++k) {
    const std::string& code = codes[static_cast<size_t>(k)];
    if (code.size() == 1) {
      scores[static_cast<size_t>(k)] = distances[static_cast<size_t>(code[0] - '0')];
      continue;
    }
    const auto [l, c] = conjunction(DecodeConjunction(code, candidates));
    counted[code] = {l, c};
    scores[static_cast<size_t>(k)] = l == 0 ? 100.0 : Distance(c, groupSize, l);
  }
  QuickSortRS(scores, codes, total);
  const std::string& answer = codes[1];

  ConjDescription result;
  result.Chosen = DecodeConjunction(answer, candidates);
  result.GroupSize = groupSize;
  if (answer.size() == 1) {
    const int32_t id = result.Chosen[1];
    result.SupportSize = sizeOf(id);
    result.Shared = sharedOf.at(id);
  } else {
    result.SupportSize = counted.at(answer).first;
    result.Shared = counted.at(answer).second;
  }
  result.Affinity = AffinityOf(result.Shared, result.GroupSize, result.SupportSize);
  return result;
}

// The description counted from the codes the candidates' supports are made
// from, when every candidate's are and the group is a set of their rows:
// the group rows' codes of each field give every candidate's share, one
// pass over the rows' codes of the five best fields counts all their
// conjunctions, and only the answer's rows are made. No support is made.
std::optional<ConjDescription> DescribeFromCodes(const VectI& group, const TCAtoms& atoms,
                                                 const VectI& candidates) {
  std::vector<const FieldSupports*> fields;
  std::map<const FieldSupports*, size_t> fieldIndex;
  for (int32_t k = 1; k <= CountOf(candidates); ++k) {
    const FieldSupports* field =
        atoms[static_cast<size_t>(candidates[static_cast<size_t>(k)])].Support.Field().get();
    if (field == nullptr) return std::nullopt;
    if (fieldIndex.emplace(field, fields.size()).second) fields.push_back(field);
  }
  size_t rows = fields.empty() ? 0 : fields[0]->Frame()->rows;
  for (const FieldSupports* field : fields) rows = std::min(rows, field->Frame()->rows);
  if (!IsSetOfRows(group, rows)) return std::nullopt;
  const size_t threads = HardwareThreads();
  const auto atomOf = [&](int32_t id) {
    const SharedVectI& support = atoms[static_cast<size_t>(id)].Support;
    return FieldAtom{support.Field().get(), support.Local()};
  };
  const auto sizeOf = [&](int32_t id) { return UsableCount(atoms[static_cast<size_t>(id)].Support); };
  const auto shared = [&](const VectI& ids) {
    const std::vector<std::vector<int32_t>> counts = GroupCountsOfFields(fields, group, threads);
    std::vector<int32_t> inGroup;
    for (int32_t k = 1; k <= CountOf(ids); ++k) {
      const FieldAtom atom = atomOf(ids[static_cast<size_t>(k)]);
      inGroup.push_back(counts[fieldIndex.at(atom.field)][static_cast<size_t>(atom.local)]);
    }
    return inGroup;
  };
  const auto conjunctionsOf = [&](const VectI& best) -> ConjunctionCounts {
    std::vector<FieldAtom> bestAtoms;
    for (int32_t rank = 1; rank <= CountOf(best); ++rank)
      bestAtoms.push_back(atomOf(best[static_cast<size_t>(rank)]));
    auto subsets = std::make_shared<const AtomSubsetCounts>(CountAtomSubsets(bestAtoms, group, threads));
    return [subsets, best](const VectI& ids) {
      uint32_t bits = 0;
      for (int32_t k = 1; k <= CountOf(ids); ++k)
        for (int32_t rank = 1; rank <= CountOf(best); ++rank)
          if (best[static_cast<size_t>(rank)] == ids[static_cast<size_t>(k)]) bits |= 1u << (rank - 1);
      return std::pair<int32_t, int32_t>{static_cast<int32_t>(subsets->RowsHolding(bits)),
                                         static_cast<int32_t>(subsets->GroupRowsHolding(bits))};
    };
  };
  ConjDescription result = DescribeFromCounts(UsableCount(group), candidates, sizeOf, shared, conjunctionsOf);
  std::vector<FieldAtom> chosen;
  for (int32_t k = 1; k <= CountOf(result.Chosen); ++k)
    chosen.push_back(atomOf(result.Chosen[static_cast<size_t>(k)]));
  result.Support = RowsOfAllAtoms(chosen, threads);
  return result;
}

}  // namespace

ConjDescription DescribeGroup(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                              const VectI& allowedColumns) {
  if (UsableCount(group) <= 0) throw VornError("The group is empty: there is nothing to describe.");
  if (UsableCount(atoms) <= 0) throw VornError("There are no atoms: create the nodes first.");
  if (const VectI candidates = CandidateIds(atoms, fieldColumns, allowedColumns); CountOf(candidates) > 0)
    if (std::optional<ConjDescription> fromCodes = DescribeFromCodes(group, atoms, candidates))
      return std::move(*fromCodes);
  return DescribeGroupFromSupports(group, atoms, fieldColumns, allowedColumns);
}

ConjDescription DescribeGroupFromSupports(const VectI& group, const TCAtoms& atoms, const VectI& fieldColumns,
                                          const VectI& allowedColumns) {
  if (UsableCount(group) <= 0) throw VornError("The group is empty: there is nothing to describe.");
  if (UsableCount(atoms) <= 0) throw VornError("There are no atoms: create the nodes first.");
  const Membership inGroup(group);
  VectI candidates;
  VectR distances;
  RankAtoms(group, inGroup, atoms, fieldColumns, allowedColumns, candidates, distances);
  if (CountOf(candidates) <= 0)
    throw VornError(
        "No atom belongs to a variable chosen for interpretation: there is nothing to describe "
        "the group with.");
  auto [code, support] = SearchConjunctions(group, inGroup, kDescriptionCap, candidates, atoms, distances);

  ConjDescription result;
  result.Chosen = DecodeConjunction(code, candidates);
  // The search has built the answer's support already: the intersection of
  // the chosen atoms' supports, the same set as SupportOfAtoms gives.
  result.Support = std::move(support);
  result.GroupSize = UsableCount(group);
  result.Shared = inGroup.CountIn(result.Support);
  result.SupportSize = UsableCount(result.Support);
  result.Affinity = AffinityOf(result.Shared, result.GroupSize, result.SupportSize);
  return result;
}

ConjDescription DescribeGroupByCounts(int32_t groupSize, const TCAtoms& atoms, const VectI& fieldColumns,
                                      const VectI& allowedColumns, const SharedCounts& shared,
                                      const ConjunctionCounts& conjunction) {
  if (groupSize <= 0) throw VornError("The group is empty: there is nothing to describe.");
  if (UsableCount(atoms) <= 0) throw VornError("There are no atoms: create the nodes first.");
  VectI candidates = CandidateIds(atoms, fieldColumns, allowedColumns);
  if (candidates[0] <= 0)
    throw VornError(
        "No atom belongs to a variable chosen for interpretation: there is nothing to describe "
        "the group with.");
  return DescribeFromCounts(
      groupSize, std::move(candidates), [&](int32_t id) { return atoms[static_cast<size_t>(id)].Count; },
      shared, [&](const VectI&) { return conjunction; });
}

VectI NodeFieldColumns(const AnalysisState& state) { return RecordedNodeColumns(state); }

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
  grid.SetCell(1, 3, std::to_string(description.SupportSize));
  grid.SetCell(0, 5, "Cardinal Of Group :    ");
  grid.SetCell(1, 5, std::to_string(description.GroupSize));
  grid.SetCell(0, 7, "Affinity Between Group And Conj. Expression:  ");
  grid.SetCell(1, 7, FormatReal(4, 2, description.Affinity));
}

}  // namespace vorn

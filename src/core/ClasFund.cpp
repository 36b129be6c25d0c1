#include "core/ClasFund.h"

#include <charconv>

#include "core/Errors.h"

namespace vorn {

int32_t CountOf(const VectS& v) {
  if (v.empty()) return 0;
  int32_t n = 0;
  const std::string& text = v[0];
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

VectI MakeVectI(std::initializer_list<int32_t> members) {
  VectI v;
  v.reserve(members.size() + 1);
  v.push_back(static_cast<int32_t>(members.size()));
  v.insert(v.end(), members.begin(), members.end());
  return v;
}

VectI MakeVectI(const std::vector<int32_t>& members) {
  VectI v;
  v.reserve(members.size() + 1);
  v.push_back(static_cast<int32_t>(members.size()));
  v.insert(v.end(), members.begin(), members.end());
  return v;
}

VectS MakeVectS(std::initializer_list<std::string> members) {
  return MakeVectS(std::vector<std::string>(members));
}

VectS MakeVectS(const std::vector<std::string>& members) {
  VectS v;
  v.reserve(members.size() + 1);
  v.push_back(std::to_string(members.size()));
  v.insert(v.end(), members.begin(), members.end());
  return v;
}

void AppendCounted(VectI& v, int32_t member) {
  if (v.empty()) v.push_back(0);
  const int32_t n = v[0] + 1;
  if (static_cast<int32_t>(v.size()) <= n) v.resize(n + 1);
  v[n] = member;
  v[0] = n;
}

void AppendCounted(VectS& v, std::string member) {
  if (v.empty()) v.push_back("0");
  const int32_t n = CountOf(v) + 1;
  if (static_cast<int32_t>(v.size()) <= n) v.resize(n + 1);
  v[n] = std::move(member);
  v[0] = std::to_string(n);
}

std::vector<int32_t> MembersOf(const VectI& v) {
  const int32_t n = CountOf(v);
  return std::vector<int32_t>(v.begin() + (v.empty() ? 0 : 1), v.begin() + (v.empty() ? 0 : 1 + n));
}

std::vector<std::string> MembersOf(const VectS& v) {
  const int32_t n = CountOf(v);
  if (v.empty()) return {};
  return std::vector<std::string>(v.begin() + 1, v.begin() + 1 + n);
}

void SetClusterObs(AnalysisState& state, VectI group, TableVersion builtOn) {
  state.ClusterObs = std::move(group);
  state.ClusterBuiltOn = builtOn;
}

void RequireCurrentAtoms(const AnalysisState& state) {
  RequireCurrent(state.Versions, state.AtomsBuiltOn, "The nodes", kRebuildNodes);
}

void RequireCurrentEdges(const AnalysisState& state) {
  RequireCurrent(state.Versions, state.EdgesBuiltOn, "The edges", kRebuildEdges);
}

void RequireCurrentGroup(const AnalysisState& state) {
  RequireCurrent(state.Versions, state.ClusterBuiltOn, "The group", kRebuildGroup);
  const int32_t count = UsableCount(state.ClusterObs);
  if (count > 0 && (state.ClusterObs[1] < 1 || state.ClusterObs[static_cast<size_t>(count)] > state.NumObs))
    throw VornError("The group holds row " +
                    std::to_string(state.ClusterObs[1] < 1 ? state.ClusterObs[1]
                                                           : state.ClusterObs[static_cast<size_t>(count)]) +
                    ", but the table has rows 1 to " + std::to_string(state.NumObs) + ": press " +
                    std::string(kRebuildGroup) + " first. Nothing was changed.");
}

void CarryThroughRowChange(AnalysisState& state, TableVersion before) {
  state.Versions.CarryRows(state.ClusterObs, state.ClusterBuiltOn);
  if (!state.Versions.LastKeepsRows()) return;
  if (state.AtomsBuiltOn == before && before != 0) {
    // Every support is renumbered before anything is replaced.
    TCAtomList atoms;
    const int32_t count = UsableCount(state.AtomVec);
    atoms.reserve(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
      TCAtom atom = state.AtomVec[static_cast<size_t>(i)];
      VectI support = atom.Support.Get();
      TableVersion builtOn = before;
      if (!state.Versions.CarryRows(support, builtOn)) return;
      atom.Support = std::move(support);
      atoms.push_back(std::move(atom));
    }
    TCAtoms vec;
    vec.reserve(atoms.size() + 1);
    vec.emplace_back().Id = count;
    vec.insert(vec.end(), atoms.begin(), atoms.end());
    // The atom list was dropped by a read, or is the list of these atoms.
    if (state.AtomList) state.AtomList = std::make_shared<const TCAtomList>(std::move(atoms));
    state.AtomVec = std::move(vec);
    state.AtomsBuiltOn = state.Versions.Current();
    if (state.EdgesBuiltOn == before) state.EdgesBuiltOn = state.Versions.Current();
  }
}

VectI RecordedNodeColumns(const AnalysisState& state) {
  const int32_t fields = UsableCount(state.NodeFieldNames);
  if (UsableCount(state.NodeColumns) == fields && CountOf(state.NodeColumns) == fields)
    return state.NodeColumns;
  VectI columns = EmptyVectI();
  for (int32_t f = 1; f <= fields; ++f)
    AppendCounted(columns,
                  f <= UsableCount(state.NodeFieldIdx) ? state.NodeFieldIdx[static_cast<size_t>(f)] : -1);
  return columns;
}

}  // namespace vorn

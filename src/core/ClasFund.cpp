/*
 * Builds and reads counted vectors, and ties the atoms, edges and group of the analysis state to
 * the table version they were built on. The RequireCurrent functions hand those version stamps to
 * the common check, while CarryThroughRowChange renumbers what it can after a row change and moves
 * the stamps along. Supports can be derived from field codes on first read, so MakeSupports builds
 * them ahead in parallel. The remaining functions relate atoms to table columns through their
 * field position.
 */
#include "core/ClasFund.h"

#include <charconv>
#include <map>
#include <set>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"

namespace vorn {

int32_t CountOf(const VectS& v) {
  if (v.empty()) return 0;
  int32_t n = 0;
  const std::string& text = v[0];
  // On text that is not a number, or one too large for int32_t, from_chars leaves n untouched, so
  // the count reads as 0.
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
  // Elements past the count are reused before the vector grows: appending 4 to {1, 7, 9} gives {2,
  // 7, 4}.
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
  // Testing the first and last rows covers the rest because the group is in ascending order. An
  // empty group passes.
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
  // Atoms that were already out of date stay so. The test against 0 keeps atoms that were never
  // built from matching.
  if (state.AtomsBuiltOn == before && before != 0) {
    // Every support is renumbered before anything is replaced.
    // Supports made from their field's codes are not carried member by
    // member: the same atoms over the sorted frame make them again when read,
    // and they come out as the carried sets would.
    TCAtomList atoms;
    const int32_t count = UsableCount(state.AtomVec);
    atoms.reserve(static_cast<size_t>(count));
    // Both maps are keyed by the old object's address, so atoms of one field go on sharing one
    // FieldSupports, and fields on one frame share a single renumbered frame instead of each
    // making its own.
    std::map<const RowFrame*, std::shared_ptr<const RowFrame>> frames;
    std::map<const FieldSupports*, std::shared_ptr<const FieldSupports>> fields;
    for (int32_t i = 1; i <= count; ++i) {
      TCAtom atom = state.AtomVec[static_cast<size_t>(i)];
      if (const auto& field = atom.Support.Field()) {
        auto& sorted = fields[field.get()];
        if (!sorted) {
          // LastRenumbering describes one step only, so the atoms must be exactly one version
          // behind. Each return inside this loop leaves AtomVec and its stamp as they were.
          if (before + 1 != state.Versions.Current()) return;
          auto& frame = frames[field->Frame().get()];
          if (!frame) frame = field->Frame()->Renumbered(state.Versions.LastRenumbering());
          if (!frame) return;
          sorted = field->InFrame(frame);
        }
        // The atom keeps its number among the field's supports; only the frame beneath them is
        // new.
        atom.Support = SharedVectI(sorted, atom.Support.Local());
        atoms.push_back(std::move(atom));
        continue;
      }
      VectI support = atom.Support.Get();
      // Each support starts from its own copy of the old version, so the state's stamp moves only
      // once all of them are carried.
      TableVersion builtOn = before;
      if (!state.Versions.CarryRows(support, builtOn)) return;
      atom.Support = std::move(support);
      atoms.push_back(std::move(atom));
    }
    TCAtoms vec;
    vec.reserve(atoms.size() + 1);
    vec.emplace_back().Id = count;
    // Copied rather than moved, because the atom list may still take over these atoms below.
    vec.insert(vec.end(), atoms.begin(), atoms.end());
    // The atom list was dropped by a read, or is the list of these atoms.
    if (state.AtomList) state.AtomList = std::make_shared<const TCAtomList>(std::move(atoms));
    state.AtomVec = std::move(vec);
    state.AtomsBuiltOn = state.Versions.Current();
    // Edges name atoms by Id, and the ids are unchanged here, so moving the stamp is enough. Edges
    // from another version keep theirs.
    if (state.EdgesBuiltOn == before) state.EdgesBuiltOn = state.Versions.Current();
  }
}

// With fieldColumns {2, 4, 7} and allowedColumns {1, 7}, the atoms with FieldPos 2 are listed.
std::vector<int32_t> AtomsOfAllowedColumns(const TCAtoms& atoms, const VectI& fieldColumns,
                                           const VectI& allowedColumns) {
  const int32_t fields = UsableCount(fieldColumns);
  const int32_t allowed = UsableCount(allowedColumns);
  // Whether each node field's column is listed, looked up once per field.
  std::vector<uint8_t> fieldAllowed(static_cast<size_t>(fields) + 1, 0);
  for (int32_t f = 1; f <= fields; ++f)
    fieldAllowed[static_cast<size_t>(f)] =
        PositionInSet(allowedColumns, fieldColumns[static_cast<size_t>(f)]) <= allowed;
  std::vector<int32_t> positions;
  for (int32_t p = 1; p <= UsableCount(atoms); ++p) {
    const int32_t field = atoms[static_cast<size_t>(p)].FieldPos;
    // An atom whose FieldPos lies outside 1..fields is left out, which also keeps the lookup
    // inside fieldAllowed.
    if (field >= 1 && field <= fields && fieldAllowed[static_cast<size_t>(field)]) positions.push_back(p);
  }
  return positions;
}

void MakeSupports(const TCAtoms& atoms, const std::vector<int32_t>& ids) {
  std::set<const FieldSupports*> seen;
  std::vector<const FieldSupports*> fields;
  for (int32_t id : ids) {
    if (id < 1 || id > UsableCount(atoms)) continue;
    const FieldSupports* field = atoms[static_cast<size_t>(id)].Support.Field().get();
    // Many atoms share a field, so each field is taken once and no two threads are given the same
    // one. Supports held directly have no field and need no work.
    if (field && seen.insert(field).second) fields.push_back(field);
  }
  ForEachIndex(fields.size(), HardwareThreads(), [&](size_t f, size_t) { fields[f]->Build(); });
}

void MakeSupports(const TCAtoms& atoms) {
  std::vector<int32_t> ids(static_cast<size_t>(UsableCount(atoms)));
  for (size_t k = 0; k < ids.size(); ++k) ids[k] = static_cast<int32_t>(k) + 1;
  MakeSupports(atoms, ids);
}

VectI RecordedNodeColumns(const AnalysisState& state) {
  const int32_t fields = UsableCount(state.NodeFieldNames);
  // The record is used only if it physically holds one column per node field and its header says
  // exactly that number.
  if (UsableCount(state.NodeColumns) == fields && CountOf(state.NodeColumns) == fields)
    return state.NodeColumns;
  VectI columns = EmptyVectI();
  // A field without an index gets column -1: three fields with NodeFieldIdx {2, 0, 4} give {3, 0,
  // 4, -1}.
  for (int32_t f = 1; f <= fields; ++f)
    AppendCounted(columns,
                  f <= UsableCount(state.NodeFieldIdx) ? state.NodeFieldIdx[static_cast<size_t>(f)] : -1);
  return columns;
}

}  // namespace vorn

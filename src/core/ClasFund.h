// ClasFund: the vocabulary every part of the program speaks, and the one
// analysis state.
//
// Counted vectors keep their count physically in element 0 and their data in
// 1..n: VectI and VectR hold the number itself, VectS holds it as decimal text.
// A vector of length 0 is "not built yet"; an empty counted vector has length 1
// and count 0. Readers go by the count, never by the length. Sorted sets are
// VectI with strictly ascending members (see SetOps.h).
//
// Texts are std::string holding cp1252 bytes; equality is byte equality and
// order is ordinal byte order unless a routine says otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldSupports.h"
#include "core/TableVersions.h"

namespace vorn {

class WorkTable;

using VectR = std::vector<double>;
using VectS = std::vector<std::string>;
using MatR = std::vector<VectR>;

// --- counted-vector helpers -------------------------------------------------

// Count of a counted vector; 0 for a vector that was never built.
inline int32_t CountOf(const VectI& v) { return v.empty() ? 0 : v[0]; }
int32_t CountOf(const VectS& v);  // parses the decimal text in element 0
inline int32_t CountOf(const VectR& v) { return v.empty() ? 0 : static_cast<int32_t>(v[0]); }

// The count of a counted vector as far as it can be read: never below 0 and
// never past what the vector physically holds, so that a loop 1..UsableCount
// stays inside it whatever element 0 claims. Every reader that must not trust
// the count goes through these.
namespace counted {
inline int32_t Usable(int64_t count, size_t length) {
  if (length == 0 || count <= 0) return 0;
  const int64_t stored = static_cast<int64_t>(length) - 1;
  return static_cast<int32_t>(count < stored ? count : stored);
}
}  // namespace counted
inline int32_t UsableCount(const VectI& v) { return counted::Usable(CountOf(v), v.size()); }
inline int32_t UsableCount(const VectS& v) { return counted::Usable(CountOf(v), v.size()); }
inline int32_t UsableCount(const VectR& v) { return counted::Usable(CountOf(v), v.size()); }

// Counted vectors from their members: MakeVectI({3, 5}) is {2, 3, 5}.
VectI MakeVectI(std::initializer_list<int32_t> members);
VectI MakeVectI(const std::vector<int32_t>& members);
VectS MakeVectS(std::initializer_list<std::string> members);
VectS MakeVectS(const std::vector<std::string>& members);
// An empty counted vector: length 1, count 0.
inline VectI EmptyVectI() { return VectI{0}; }
inline VectS EmptyVectS() { return VectS{"0"}; }
// Appends one member and updates the count in element 0.
void AppendCounted(VectI& v, int32_t member);
void AppendCounted(VectS& v, std::string member);
// The members 1..n as a plain 0-based vector.
std::vector<int32_t> MembersOf(const VectI& v);
std::vector<std::string> MembersOf(const VectS& v);

// --- records ----------------------------------------------------------------

// A counted VectI shared by everything that holds it and changed by nobody:
// the support of an atom, held once however many atom arrays list the atom.
// It reads like a const VectI (and converts to one), and assigning a VectI to
// it stores a fresh shared copy. A handle that was never given a vector reads
// as a vector of length 0, "not built yet".
//
// The support of an atom of a field that covers every row may instead be
// one of its field's FieldSupports, made on the first read (see
// FieldSupports.h); it reads the same, and its count is known without it.
class SharedVectI {
 public:
  using value_type = int32_t;
  using const_iterator = VectI::const_iterator;
  using iterator = const_iterator;

  SharedVectI() = default;
  SharedVectI(VectI members)  // NOLINT: implicit, a VectI is what it holds
      : members_(std::make_shared<const VectI>(std::move(members))) {}
  // Atom `local` of a field's supports, made when first read.
  SharedVectI(std::shared_ptr<const FieldSupports> field, int32_t local)
      : field_(std::move(field)), local_(local) {}

  const VectI& Get() const {
    if (field_) return field_->Support(local_);
    return members_ ? *members_ : Empty();
  }
  operator const VectI&() const { return Get(); }  // NOLINT: reads as the vector it holds
  int32_t operator[](size_t i) const { return Get()[i]; }
  size_t size() const { return field_ ? static_cast<size_t>(field_->Count(local_)) + 1 : Get().size(); }
  bool empty() const { return !field_ && Get().empty(); }
  const_iterator begin() const { return Get().begin(); }
  const_iterator end() const { return Get().end(); }
  // Whether both handles hold the very same vector (not merely equal ones).
  bool SharesWith(const SharedVectI& other) const {
    if (field_) return field_ == other.field_ && local_ == other.local_;
    return members_ && members_ == other.members_;
  }
  // The field's supports this one is made from, and its atom among them
  // (null and -1 for a support held as it is).
  const std::shared_ptr<const FieldSupports>& Field() const { return field_; }
  int32_t Local() const { return local_; }
  // The count of members, made or not: element 0 of the support.
  int32_t Count() const { return field_ ? field_->Count(local_) : CountOf(Get()); }

  friend bool operator==(const SharedVectI& a, const SharedVectI& b) { return a.Get() == b.Get(); }
  friend bool operator==(const SharedVectI& a, const VectI& b) { return a.Get() == b; }

 private:
  static const VectI& Empty() {
    static const VectI none;
    return none;
  }
  std::shared_ptr<const VectI> members_;
  std::shared_ptr<const FieldSupports> field_;
  int32_t local_ = -1;
};

// A made-on-read support is exactly count + 1 long, so neither reads it.
inline int32_t CountOf(const SharedVectI& v) { return v.Count(); }
inline int32_t UsableCount(const SharedVectI& v) {
  return v.Field() ? std::max(v.Count(), 0) : UsableCount(v.Get());
}

// One atom: a (node field, value) pair and the rows that hold it.
struct TCAtom {
  int32_t Id = 0;        // 1..N in order of creation; position in AtomVec
  bool Flag = false;     // set when the atom is made; nothing reads it
  int32_t FieldPos = 0;  // 1-based position among the node fields
  std::string Value;     // the field's value as the table renders it
  std::string Symbol;    // field name + " = " + value
  int32_t Count = 0;     // members of Support
  SharedVectI Support;   // counted, strictly ascending row numbers; shared by copies
};

// The atom list in order of creation (0-based, no header).
using TCAtomList = std::vector<TCAtom>;
// Counted array: element 0 is a header whose Id holds N; atoms in 1..N.
using TCAtoms = std::vector<TCAtom>;

// One edge of the intersection graph. The weight is held as a plain integer
// rather than a one-element vector: it is the only thing that vector ever held,
// and millions of edges must not cost a heap block each.
struct TCArcAtom {
  int32_t Id = 0;      // 1..E in order of creation
  int32_t Atom1 = 0;   // Id of the lower-numbered atom
  int32_t Atom2 = 0;   // Id of the higher-numbered atom
  int32_t Weight = 0;  // rows in the intersection of the two supports
};
// Counted array: element 0 is a header whose Id holds E.
using TArcsCAtom = std::vector<TCArcAtom>;

// One field definition of a dBase table to be created.
struct TCampo {
  int32_t Number = 0;  // in element 0: the number of definitions
  std::string Name;
  std::string Kind;   // "R": floating-point numeric; anything else: character
  int32_t Width = 0;  // width of a character field
};
// Counted array: element 0 is the header (Number = n), definitions in 1..n.
using TCampos = std::vector<TCampo>;

// Counts of the counted record arrays (held in their header), and the same
// clamped to the records present. TCAtoms is also the type of the 0-based
// atom list, which has no header: these are for the counted arrays only.
inline int32_t CountOf(const TCAtoms& v) { return v.empty() ? 0 : v[0].Id; }
inline int32_t CountOf(const TArcsCAtom& v) { return v.empty() ? 0 : v[0].Id; }
inline int32_t CountOf(const TCampos& v) { return v.empty() ? 0 : v[0].Number; }
inline int32_t UsableCount(const TCAtoms& v) { return counted::Usable(CountOf(v), v.size()); }
inline int32_t UsableCount(const TArcsCAtom& v) { return counted::Usable(CountOf(v), v.size()); }
inline int32_t UsableCount(const TCampos& v) { return counted::Usable(CountOf(v), v.size()); }

// Lists of integer sets (atom ids grouped by node field, lists of edges).
using TListConj = std::vector<VectI>;
using ListaDeArcos = std::vector<VectI>;

// --- the analysis state -----------------------------------------------------

// The state of the current analysis. main() creates exactly one and hands it
// to the windows that use it; tests create their own.
//
// Shared pointers hold what grids keep showing after the state moves on: the
// node grid keeps its atom list after Read Data drops AtomList, and the edge
// grid keeps its edges after Create Nodes empties ArcVec.
struct AnalysisState {
  std::shared_ptr<WorkTable> WorkDataSet;  // null until the first successful load
  int32_t NumObs = 0;
  int32_t NumVars = 0;
  VectI ObsIds;          // rows 1..n; not built at start
  VectS NodeFieldNames;  // in table column order
  VectS NodeFieldKinds;  // "C" character field, "N" any other type
  VectI NodeFieldIdx;    // 0-based column indices in WorkDataSet
  // The column of each node field as Create Nodes recorded it (counted, by
  // FieldPos). NodeFieldIdx starts equal and may then be replaced by the
  // variables chosen for interpretation; this one says which column an
  // atom is of, even when two fields share a name.
  VectI NodeColumns;
  int32_t NumNodeFields = 0;
  std::shared_ptr<const TCAtomList> AtomList;  // null: dropped / not built
  TCAtoms AtomVec;                             // counted; length 0: not built
  std::shared_ptr<const TArcsCAtom> ArcVec;    // counted; null: not built
  VectI ClusterObs = EmptyVectI();             // the group under study
  std::string DefaultDataDir = "c:\\Kestrum\\BDD\\";

  // The versions of the working table's rows, and the version each piece of
  // state above was built on (0: not built). A sort carries the atoms, the
  // edges and the group to the new version; a deletion carries the group only.
  TableVersions Versions;
  TableVersion AtomsBuiltOn = 0;    // ObsIds, AtomList, AtomVec
  TableVersion EdgesBuiltOn = 0;    // ArcVec
  TableVersion ClusterBuiltOn = 0;  // ClusterObs
};

// The step that rebuilds each piece of state, as its button names it.
inline constexpr std::string_view kRebuildNodes = "IG - Create Nodes";
inline constexpr std::string_view kRebuildEdges = "IG - Create Edges";
inline constexpr std::string_view kRebuildGroup =
    "Queries and OK, or select the rows again in the graph window's data grid";

// The group under study, built on the version given (usually the current one).
void SetClusterObs(AnalysisState& state, VectI group, TableVersion builtOn);

// The checks of steps that combine state: each throws VornError saying what to
// redo, so that the step refuses before it changes anything.
void RequireCurrentAtoms(const AnalysisState& state);
void RequireCurrentEdges(const AnalysisState& state);
// The group must be of the current version and its rows within 1..NumObs.
void RequireCurrentGroup(const AnalysisState& state);

// After the working table's rows changed from version `before` to the
// current one: the group is carried through the renumbering, and after a
// sort the atoms' supports are too and the edges (whose weights a sort does
// not change) with them. What is not carried keeps its older version.
void CarryThroughRowChange(AnalysisState& state, TableVersion before);

// Makes, on every core, the supports of the atoms atoms[1..n] that are
// still to be made from their fields' codes, for steps about to read many of
// them (one field per thread, rather than one field after another).
void MakeSupports(const TCAtoms& atoms);
// The same for the atoms atoms[ids[k]] only (0-based list of positions).
void MakeSupports(const TCAtoms& atoms, const std::vector<int32_t>& ids);

// The positions (0-based list of 1..N) of the atoms whose node field's
// column is among allowedColumns (counted), in atom order; fieldColumns
// (counted) gives the column of each node field by FieldPos.
std::vector<int32_t> AtomsOfAllowedColumns(const TCAtoms& atoms, const VectI& fieldColumns,
                                           const VectI& allowedColumns);

// The column of each node field by FieldPos (counted): NodeColumns, or, in a
// state that has not recorded them, NodeFieldIdx as node creation leaves it.
VectI RecordedNodeColumns(const AnalysisState& state);

}  // namespace vorn

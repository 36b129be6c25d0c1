#include "query/Query.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Parallel.h"
#include "core/SetOps.h"
#include "query/Membership.h"

namespace vorn {

namespace {

// The result grid's rows, rendered from a copy of the support.
class SupportRows : public GridRows {
 public:
  explicit SupportRows(VectI support) : support_(std::move(support)) {}
  int LastCol(int row) const override { return row >= 0 && row < UsableCount(support_) ? 1 : -1; }
  std::string Cell(int col, int row) const override {
    if (row < 0 || row >= UsableCount(support_)) return {};
    if (col == 0) return std::to_string(row + 1);
    if (col == 1) return std::to_string(support_[static_cast<size_t>(row) + 1]);
    return {};
  }

 private:
  VectI support_;
};

// The cluster dialog's rows: the members in column 1.
class MemberRows : public GridRows {
 public:
  explicit MemberRows(VectI members) : members_(std::move(members)) {}
  int LastCol(int row) const override { return row >= 0 && row < UsableCount(members_) ? 1 : -1; }
  std::string Cell(int col, int row) const override {
    if (col != 1 || row < 0 || row >= UsableCount(members_)) return {};
    return std::to_string(members_[static_cast<size_t>(row) + 1]);
  }

 private:
  VectI members_;
};

// The union of several sorted sets: one merge for one or two sets, a
// membership pass over the rows for more (a term may pick dozens of values).
VectI UnionOfSupports(const std::vector<const VectI*>& sets) {
  if (sets.size() > 2) return Membership(sets).Members();
  VectI result = EmptyVectI();
  for (const VectI* s : sets) UnionSets(result, *s, result);
  return result;
}

// The first atom of variable var whose Value is value; throws when there is none.
const TCAtom& AtomOfValue(int32_t var, const std::string& value, const TCAtoms& atoms) {
  const int32_t n = UsableCount(atoms);
  for (int32_t i = 1; i <= n; ++i) {
    const TCAtom& atom = atoms[static_cast<size_t>(i)];
    if (atom.FieldPos == var && atom.Value == value) return atom;
  }
  throw VornError("The value \"" + value + "\" is not a value of the picked variable.");
}

// The rows of a term: the union of the picked atoms' supports. Atoms of one
// field whose supports are still to be made take them from the field's codes,
// on every core, rather than making every support of the field on one.
VectI TermRows(const std::vector<const TCAtom*>& pickedAtoms) {
  const FieldSupports* field = pickedAtoms.empty() ? nullptr : pickedAtoms[0]->Support.Field().get();
  std::vector<int32_t> locals;
  for (const TCAtom* atom : pickedAtoms) {
    if (field == nullptr || atom->Support.Field().get() != field) {
      field = nullptr;
      break;
    }
    locals.push_back(atom->Support.Local());
  }
  if (field != nullptr && !field->Built()) return RowsOfAnyAtom(*field, locals, HardwareThreads());
  std::vector<const VectI*> supports;
  for (const TCAtom* atom : pickedAtoms) supports.push_back(&atom->Support.Get());
  return UnionOfSupports(supports);
}

}  // namespace

VectI AtomsOfVariable(int32_t var, const TCAtoms& atoms) {
  VectI ids = EmptyVectI();
  const int32_t n = UsableCount(atoms);
  for (int32_t i = 1; i <= n; ++i)
    if (atoms[static_cast<size_t>(i)].FieldPos == var) AppendCounted(ids, atoms[static_cast<size_t>(i)].Id);
  return ids;
}

void AtomSupportByValue(int32_t var, const std::string& value, const TCAtoms& atoms, int32_t& id,
                        VectI& support) {
  const TCAtom& atom = AtomOfValue(var, value, atoms);
  id = atom.Id;
  support = atom.Support.Get();
}

void PickQueryVariable(QueryState& query, int32_t var, const TCAtoms& atoms) {
  const VectI ids = AtomsOfVariable(var, atoms);
  VectS values = EmptyVectS();
  const int32_t n = UsableCount(ids);
  for (int32_t i = 1; i <= n; ++i)
    AppendCounted(values, atoms[static_cast<size_t>(ids[static_cast<size_t>(i)])].Value);
  query.QueryVarPos = var;
  query.QueryValues = std::move(values);
}

void ApplyQueryTerm(QueryState& query, int32_t var, const VectS& pickedValues, const TCAtoms& atoms) {
  // Every value is found first, so a failure changes nothing. The supports
  // are strictly ascending already (atoms are built that way), so they go
  // into the union as they are.
  std::vector<const TCAtom*> pickedAtoms;
  const int32_t picked = UsableCount(pickedValues);
  for (int32_t k = 1; k <= picked; ++k)
    pickedAtoms.push_back(&AtomOfValue(var, pickedValues[static_cast<size_t>(k)], atoms));
  VectI term = TermRows(pickedAtoms);
  VectI expression;
  if (CountOf(query.QuerySupport) == 0) {
    expression = term;
  } else {
    IntersectSets(query.QuerySupport, term, expression);
    expression.resize(static_cast<size_t>(UsableCount(expression)) + 1);
  }
  query.TermSupport = std::move(term);
  query.QuerySupport = std::move(expression);
  query.Terms.push_back({var, pickedValues});
}

void ApplyQueryTerm(QueryState& query, int32_t var, const VectS& pickedValues, const AnalysisState& state) {
  RequireCurrentAtoms(state);
  if (query.SupportBuiltOn != 0)
    RequireCurrent(state.Versions, query.SupportBuiltOn, "The expression", "New Expression");
  ApplyQueryTerm(query, var, pickedValues, state.AtomVec);
  query.SupportBuiltOn = state.AtomsBuiltOn;
}

void CarryQuerySupport(QueryState& query, const TableVersions& versions) {
  if (query.SupportBuiltOn == 0 || query.SupportBuiltOn == versions.Current()) return;
  // Both supports move together or not at all.
  VectI expression = query.QuerySupport;
  VectI term = query.TermSupport;
  TableVersion expressionOn = query.SupportBuiltOn;
  TableVersion termOn = query.SupportBuiltOn;
  if (!versions.CarryRows(expression, expressionOn) || !versions.CarryRows(term, termOn)) return;
  query.QuerySupport = std::move(expression);
  query.TermSupport = std::move(term);
  query.SupportBuiltOn = versions.Current();
}

void QueryToGroup(const QueryState& query, AnalysisState& state) {
  if (query.SupportBuiltOn == 0) {
    // No term since New Expression: the empty expression is handed over.
    SetClusterObs(state, query.QuerySupport, state.Versions.Current());
    return;
  }
  RequireCurrent(state.Versions, query.SupportBuiltOn, "The query's result",
                 "New Expression and build it again");
  SetClusterObs(state, query.QuerySupport, query.SupportBuiltOn);
}

std::string QueryResultSizeText(const QueryState& query, const TableVersions& versions) {
  if (query.SupportBuiltOn == 0) return "No expression yet";
  const int32_t count = UsableCount(query.QuerySupport);
  std::string text =
      count == 0 ? "0 rows: No row matches" : std::to_string(count) + (count == 1 ? " row" : " rows");
  if (query.SupportBuiltOn != versions.Current())
    text += " (" + versions.OldNote(query.SupportBuiltOn, "New Expression") + ")";
  return text;
}

VectI GroupFromText(const std::string& text) {
  std::vector<int32_t> rows;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(" \t\r\n,", at);
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(" \t\r\n,", start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    int32_t row = 0;
    const auto [stop, error] = std::from_chars(piece.data(), piece.data() + piece.size(), row);
    if (error != std::errc() || stop != piece.data() + piece.size() || row < 1)
      throw VornError("\"" + piece + "\" is not a row number.");
    rows.push_back(row);
    at = end;
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return MakeVectI(rows);
}

void NewQueryExpression(QueryState& query) {
  query.SupportBuiltOn = 0;
  query.QuerySupport = EmptyVectI();
  query.TermSupport = EmptyVectI();
  query.Terms.clear();
}

GridExtent ShowQuerySupport(const VectI& support, StringGrid& grid) {
  const int32_t count = UsableCount(support);
  ClearGridColumns(grid);
  grid.SetColCount(3);
  grid.SetRowCount(count + 5);
  grid.SetCell(0, 0, "N\xBA");
  grid.SetCell(1, 0, "Obs.N\xBA");
  grid.SetCell(2, 0, "Identif.");
  grid.SetColWidth(2, 160);
  grid.SetRows(1, count, std::make_shared<SupportRows>(support));
  return GridExtent{1, count};
}

void ShowClusterMembers(const VectI& group, StringGrid& grid) {
  const int32_t count = UsableCount(group);
  if (CountOf(group) <= 0) return;
  ClearGridColumns(grid);
  grid.SetRowCount(count + 2);
  grid.SetColCount(3);
  grid.SetRows(1, count, std::make_shared<MemberRows>(group));
}

namespace {

// Rows 1..n + 1 of the value counts of a query, rendered on demand: one row
// per value of the field, then the total.
class ValueCountRows : public GridRows {
 public:
  ValueCountRows(std::vector<std::string> values, std::vector<int32_t> cases, int32_t total)
      : values_(std::move(values)), cases_(std::move(cases)), total_(total) {}

  std::string Cell(int col, int row) const override {
    const int n = static_cast<int>(values_.size());
    if (row < 0 || row > n) return {};
    const int32_t cases = row < n ? cases_[static_cast<size_t>(row)] : total_;
    switch (col) {
      case 0:
        return row < n ? values_[static_cast<size_t>(row)] : std::string("Total");
      case 1:
        return std::to_string(cases);
      case 2:
        return FormatReal(1, 4, total_ > 0 ? static_cast<double>(cases) / total_ : 0.0);
      default:
        return {};
    }
  }
  int LastCol(int row) const override { return row >= 0 && row <= static_cast<int>(values_.size()) ? 2 : -1; }

 private:
  std::vector<std::string> values_;
  std::vector<int32_t> cases_;
  int32_t total_;
};

}  // namespace

GridExtent ShowQueryValueCounts(const VectI& support, int32_t var, const TCAtoms& atoms, StringGrid& grid) {
  const VectI ids = AtomsOfVariable(var, atoms);
  const int32_t n = UsableCount(ids);
  const int32_t total = UsableCount(support);
  // One bitmap of the support serves every value: a pass over each atom's
  // support instead of a merge of it with the whole support.
  const Membership inSupport(support);
  ClearGridColumns(grid);
  grid.SetColCount(3);
  grid.SetRowCount(n + 3);
  grid.SetCell(0, 0, "Value");
  grid.SetCell(1, 0, "N\xBA Of Cases");
  grid.SetCell(2, 0, "Rel.Freq.");
  grid.SetColWidth(0, 160);
  grid.SetColWidth(1, 90);
  grid.SetColWidth(2, 90);
  std::vector<std::string> values;
  std::vector<int32_t> cases;
  values.reserve(static_cast<size_t>(std::max(n, 0)));
  cases.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 1; i <= n; ++i) {
    const TCAtom& atom = atoms[static_cast<size_t>(ids[static_cast<size_t>(i)])];
    values.push_back(atom.Value);
    cases.push_back(inSupport.CountIn(atom.Support));
  }
  grid.SetRows(1, n + 1, std::make_shared<const ValueCountRows>(std::move(values), std::move(cases), total));
  return GridExtent{1, n + 1};
}

}  // namespace vorn

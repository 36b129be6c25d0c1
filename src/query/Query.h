// Conjunctive queries over the atoms: a term names one node variable and some
// of its values (a row satisfies it when it holds any of them), and the
// expression is the intersection of the terms applied so far. The query
// window and vorn-batch's query step call these; only the support of the
// expression is kept, never its text.
//
// A term costs one pass over the supports of its values (a merge per value)
// and one merge with the expression's support.
#pragma once

#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "core/StringGrid.h"

namespace vorn {

// The query window's state, alive for the whole run.
struct QueryState {
  VectI QuerySupport = EmptyVectI();  // count 0: no term applied yet (or no row matched)
  VectI TermSupport = EmptyVectI();   // union of the supports of the last term's values
  int32_t QueryVarPos = 0;            // 1-based node-field position of the picked variable
  VectS QueryValues = EmptyVectS();   // Value texts of that variable's atoms, in atom order
  TableVersion SupportBuiltOn = 0;    // the table version of the supports; 0: no term since New Expression
  // The terms applied since New Expression, in order: what a saved study
  // replays. Each is the term's variable (node-field position) and its
  // picked values.
  struct AppliedTerm {
    int32_t Var = 0;
    VectS Values = EmptyVectS();
  };
  std::vector<AppliedTerm> Terms;
};

// Ids of the atoms whose FieldPos is var, in atom order (counted).
VectI AtomsOfVariable(int32_t var, const TCAtoms& atoms);

// The first atom of variable var whose Value is exactly value (byte for
// byte): its Id and a copy of its support. Throws VornError when there is
// none, naming the value.
void AtomSupportByValue(int32_t var, const std::string& value, const TCAtoms& atoms, int32_t& id,
                        VectI& support);

// Picking a variable: QueryVarPos := var, QueryValues := the values of its atoms.
void PickQueryVariable(QueryState& query, int32_t var, const TCAtoms& atoms);

// Applies one term: the union of the picked values' supports, then the
// expression's support := that union when the expression is empty (count 0),
// else its intersection with the union. Every value is looked up before
// anything changes: a value with no atom throws and leaves the query as it was.
void ApplyQueryTerm(QueryState& query, int32_t var, const VectS& pickedValues, const TCAtoms& atoms);

// The same on the analysis' atoms, which must be of the current version of
// the table, as must an expression already begun: otherwise VornError says
// what to redo and the query stays as it was. The supports get the version.
void ApplyQueryTerm(QueryState& query, int32_t var, const VectS& pickedValues, const AnalysisState& state);

// After a sort or a deletion: the expression's supports follow the rows to
// their new numbers when they were of the version just before; otherwise
// they keep their older version.
void CarryQuerySupport(QueryState& query, const TableVersions& versions);

// The query window's OK: the group under study := the expression's support.
// An expression built on an older version of the table is refused
// (VornError), the group staying as it was.
void QueryToGroup(const QueryState& query, AnalysisState& state);

// The size of the result beside its grid: "1 row", "318682 rows", "0 rows:
// No row matches", with the older version said when it is one (UTF-8: the
// note may name a file).
std::string QueryResultSizeText(const QueryState& query, const TableVersions& versions);

// A group given as text (row numbers separated by blanks, commas or line
// ends, in any order): the sorted set of them, duplicates dropped. Throws
// VornError naming the first piece that is not a row number (1 or more).
VectI GroupFromText(const std::string& text);

// "New Expression": the expression starts again with no term.
void NewQueryExpression(QueryState& query);

// Lists a support in the result grid: titles "Nº", "Obs.Nº", "Identif.",
// row r holding r and the r-th row number, count + 5 rows. Rows render on
// demand from a copy of the support.
GridExtent ShowQuerySupport(const VectI& support, StringGrid& grid);

// The cluster dialog's "Read SELECTED  Objects": nothing happens for an
// empty group; otherwise every cell is cleared, the grid gets count + 2 rows
// and 3 columns, and row r shows the r-th member in column 1. The rows render
// on demand from a copy of the group, so a group of a million rows stores no
// text.
void ShowClusterMembers(const VectI& group, StringGrid& grid);

// "Basic Statistics" of the query window: for each atom of variable var, in
// atom order, its value, how many rows of the support hold it and their
// share of the support (FormatReal with 4 decimals). Titles "Value",
// "Nº Of Cases", "Rel.Freq."; the last row holds the total.
GridExtent ShowQueryValueCounts(const VectI& support, int32_t var, const TCAtoms& atoms, StringGrid& grid);

}  // namespace vorn

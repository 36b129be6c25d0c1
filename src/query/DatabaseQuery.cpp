/*
 * Builds up a query as a list of column conditions and answers questions about it through a
 * DatabaseCounter. ApplyQueryTermInDatabase is the one that changes the query, keeping its
 * condition and row count in step; the other two functions only read that pair. Atom values are
 * converted from CP1252 to UTF-8 before they are compared with the database, and 64-bit counts
 * pass through Narrow before they enter the 32-bit sets and descriptions.
 */
#include "query/DatabaseQuery.h"

#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "query/Query.h"

namespace vorn {

namespace {

// Throws rather than letting the cast wrap: 2,147,483,647 passes and 2,147,483,648 does not. Row
// numbers go through it as well as counts.
int32_t Narrow(int64_t count) {
  if (count > std::numeric_limits<int32_t>::max())
    throw VornError("A count of " + std::to_string(count) +
                    " rows is more than a group can hold (2,147,483,647).");
  return static_cast<int32_t>(count);
}

// The column of the node field at a FieldPos.
int ColumnOfField(const AnalysisState& state, int32_t fieldPos) {
  // Positions start at 1 because slot 0 of a counted vector holds its size.
  if (fieldPos < 1 || fieldPos > UsableCount(state.NodeColumns))
    throw VornError("The atoms are not those of the nodes counted in the database; create the nodes again.");
  return state.NodeColumns[static_cast<size_t>(fieldPos)];
}

// The term that holds in an atom's rows.
RowTerm TermOfAtom(const AnalysisState& state, int32_t id) {
  const TCAtom& atom = state.AtomVec[static_cast<size_t>(id)];
  return {ColumnOfField(state, atom.FieldPos), {Cp1252ToUtf8(atom.Value)}};
}

}  // namespace

void ApplyQueryTermInDatabase(DatabaseQuery& query, DatabaseCounter& counter, const AnalysisState& state,
                              int32_t var, const VectS& pickedValues) {
  RowTerm term{ColumnOfField(state, var), {}};
  // The lookup serves only as a check, its id and support being ignored. It runs for each value
  // before the query is touched.
  for (int32_t k = 1; k <= UsableCount(pickedValues); ++k) {
    const std::string& value = pickedValues[static_cast<size_t>(k)];
    int32_t id = 0;
    VectI unused;
    AtomSupportByValue(var, value, state.AtomVec, id, unused);  // throws for a value with no atom
    term.values.push_back(Cp1252ToUtf8(value));
  }
  // A count of 0 drops the earlier terms. If A and B together hold in no row, applying C next
  // leaves C alone, not A AND B AND C.
  RowCondition where = query.count == 0 ? RowCondition{} : query.where;
  where.push_back(std::move(term));
  // Counting comes before both assignments, so a failing count leaves the old condition with its
  // matching count.
  const int64_t count = counter.CountWhere(where);
  query.where = std::move(where);
  query.count = count;
}

VectI QuerySupportInDatabase(DatabaseCounter& counter, const DatabaseQuery& query) {
  VectI support = EmptyVectI();
  // A query without terms also has count 0, and its empty condition would restrict nothing, so it
  // must not reach the database.
  if (query.count == 0) return support;
  const std::vector<int64_t> rows = counter.RowNumbers(query.where);
  support.reserve(rows.size() + 1);
  for (const int64_t row : rows) support.push_back(Narrow(row));
  // Slot 0 takes the size: rows 4 and 9 give {2, 4, 9}.
  support[0] = Narrow(static_cast<int64_t>(rows.size()));
  return support;
}

ConjDescription DescribeQueryInDatabase(DatabaseCounter& counter, const DatabaseQuery& query,
                                        const AnalysisState& state) {
  const SharedCounts shared = [&](const VectI& ids) {
    // One grouped count within the group per field the atoms are of.
    std::map<int32_t, std::map<std::string, int64_t>> inGroup;  // field -> value (UTF-8) -> rows
    for (int32_t k = 1; k <= UsableCount(ids); ++k) {
      const int32_t field = state.AtomVec[static_cast<size_t>(ids[static_cast<size_t>(k)])].FieldPos;
      // Atoms of a field already counted reuse its result.
      if (inGroup.count(field) != 0) continue;
      std::map<std::string, int64_t>& counts = inGroup[field];
      for (const GroupCount& group : counter.Count({ColumnOfField(state, field)}, query.where))
        counts[group.values[0]] += group.count;
    }
    std::vector<int32_t> counts;
    for (int32_t k = 1; k <= UsableCount(ids); ++k) {
      const TCAtom& atom = state.AtomVec[static_cast<size_t>(ids[static_cast<size_t>(k)])];
      const std::map<std::string, int64_t>& values = inGroup.at(atom.FieldPos);
      const auto found = values.find(Cp1252ToUtf8(atom.Value));
      // Grouping returns only values that occur, so an atom missing from the map has no row in the
      // group. The result is a plain list: entry k - 1 belongs to ids[k].
      counts.push_back(found == values.end() ? 0 : Narrow(found->second));
    }
    return counts;
  };
  const ConjunctionCounts conjunction = [&](const VectI& ids) {
    RowCondition where;
    for (int32_t k = 1; k <= UsableCount(ids); ++k)
      where.push_back(TermOfAtom(state, ids[static_cast<size_t>(k)]));
    const int64_t rows = counter.CountWhere(where);
    // A conjunction with no row in the table has none in the group either, which saves the second
    // count. Two different values of one field end here.
    if (rows == 0) return std::pair<int32_t, int32_t>{0, 0};
    where.insert(where.end(), query.where.begin(), query.where.end());
    // The first number is taken over the table, the second with the group's terms added. For a
    // group of 25 rows, {40, 10} scores 1 - 10² / (25 · 40) = 0.9.
    return std::pair<int32_t, int32_t>{Narrow(rows), Narrow(counter.CountWhere(where))};
  };
  // An empty query throws here before either callback runs. Single atoms are scored from their
  // stored Count and the shared counts, so only conjunctions of two or more atoms cost further
  // queries.
  return DescribeGroupByCounts(Narrow(query.count), state.AtomVec, NodeFieldColumns(state),
                               state.NodeFieldIdx, shared, conjunction);
}

}  // namespace vorn

/*
 * Counts the chosen variables with one grouped query and builds the table from its groups.
 * Node-field positions become database columns, the values of a returned group are mapped back to
 * atom ids, and the combinations go to TableFromCombinationCounts. CommitBuiltTable runs last, so
 * a throw in an earlier step commits no table.
 */
#include "tables/DatabaseTable.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "core/CodePage.h"
#include "core/Errors.h"
#include "data/TableReaders.h"
#include "tables/TableGrid.h"

namespace vorn {

void BuildContingencyTableInDatabase(ContingencyState& tables, const AnalysisState& analysis,
                                     DatabaseCounter& counter, StringGrid& grid,
                                     const TextCollator& collator) {
  CheckTableCanBeBuilt(tables, analysis);
  const TCAtoms& atoms = analysis.AtomVec;
  // The variables as node-field positions, row variables first; a field on
  // both sides is grouped by once.
  std::vector<int32_t> positions;
  for (int32_t k = 1; k <= UsableCount(tables.TcRowVars); ++k)
    positions.push_back(tables.TcRowVars[static_cast<size_t>(k)]);
  for (int32_t k = 1; k <= UsableCount(tables.TcColVars); ++k)
    positions.push_back(tables.TcColVars[static_cast<size_t>(k)]);
  std::vector<int> columns;
  std::vector<size_t> valueOf;  // for each variable, its place among the grouped columns
  for (int32_t position : positions) {
    if (position < 1 || position > analysis.NumNodeFields)
      throw VornError("Variable " + std::to_string(position) +
                      " is not a node field; choose the fields again.");
    const int column = analysis.NodeColumns[static_cast<size_t>(position)];
    // With row fields in columns 4 and 7 and a column field again in 7, columns becomes {4, 7} and
    // valueOf {0, 1, 1}: three variables, two grouped columns.
    auto at = std::find(columns.begin(), columns.end(), column);
    if (at == columns.end()) at = columns.insert(columns.end(), column);
    valueOf.push_back(static_cast<size_t>(at - columns.begin()));
  }
  // One map per field position, since two fields may hold the same text. Positions count from 1,
  // so slot 0 is spare.
  std::vector<std::unordered_map<std::string, int32_t>> atomOf(static_cast<size_t>(analysis.NumNodeFields) +
                                                               1);
  for (int32_t a = 1; a <= UsableCount(atoms); ++a)
    atomOf[static_cast<size_t>(atoms[static_cast<size_t>(a)].FieldPos)][atoms[static_cast<size_t>(a)].Value] =
        a;

  CodePage utf8("UTF-8");
  const std::string where = counter.SourceName() + " (table " + counter.TableName() + ")";
  std::vector<CombinationCount> combinations;
  for (const GroupCount& group : counter.Count(columns)) {
    std::vector<std::string> values;
    values.reserve(group.values.size());
    // The lookup below compares bytes exactly, so the UTF-8 values are converted to CP1252 first.
    for (const std::string& value : group.values)
      values.push_back(readers::ConvertTextToCp1252(value, utf8, where, "a value"));
    CombinationCount combination;
    combination.count = group.count;
    // Ids are appended in the order of positions, row variables first; the row variable count
    // passed below splits them there.
    for (size_t v = 0; v < positions.size(); ++v) {
      const auto& known = atomOf[static_cast<size_t>(positions[v])];
      const auto atom = known.find(values[valueOf[v]]);
      if (atom == known.end())
        throw VornError(
            "The table changed since the nodes were counted in the database; create the nodes again.");
      combination.atomIds.push_back(atom->second);
    }
    combinations.push_back(std::move(combination));
  }
  TListConj lists = AtomsByVariable(analysis.NumVars, atoms);
  auto table = std::make_shared<const ContingencyTable>(
      TableFromCombinationCounts(combinations, UsableCount(tables.TcRowVars), atoms, collator));
  CommitBuiltTable(tables, analysis, std::move(table), std::move(lists), grid);
}

}  // namespace vorn

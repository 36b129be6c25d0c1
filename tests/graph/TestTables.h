// Small working tables built in code for the logic tests.
#pragma once

#include <string>
#include <vector>

#include "data/WorkTable.h"
#include "graph/Atoms.h"

namespace vorn {

// A table of character fields (width 10), one vector of texts per row.
inline WorkTable MakeTable(const std::vector<std::string>& names,
                           const std::vector<std::vector<std::string>>& rows) {
  std::vector<FieldDef> fields;
  for (const std::string& name : names) fields.push_back(FieldDef{name, 'C', 10, 0});
  WorkTable table(fields);
  for (const auto& row : rows) table.AppendRow(row);
  return table;
}

// A node-field choice of these columns (counted) and names (counted), every
// field taken as a character field.
inline NodeFieldChoice Choice(const VectS& names, const VectI& indices) {
  NodeFieldChoice choice{names, indices, EmptyVectS()};
  for (int32_t j = 1; j <= CountOf(indices); ++j) AppendCounted(choice.kinds, "C");
  return choice;
}

}  // namespace vorn

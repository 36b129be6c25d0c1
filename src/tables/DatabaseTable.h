// "See Table" counted in the database: the combinations of the row and
// column fields are one GROUP BY of those fields, so the rows never leave
// the database. The table equals the one counted from the atoms' supports
// (its categories, their order, its headers and cells); only its picture
// is not drawn, as that needs the supports.
//
// Cost: one grouped query; memory of the combinations that occur.
#pragma once

#include "core/ClasFund.h"
#include "core/Collation.h"
#include "core/StringGrid.h"
#include "data/Database.h"
#include "tables/ContingencyTable.h"

namespace vorn {

// As BuildContingencyTable, over the atoms that CreateNodesInDatabase made
// from the same counter's table. Values the nodes do not know (the table
// changed in between) are refused with VornError; nothing changes then.
void BuildContingencyTableInDatabase(ContingencyState& tables, const AnalysisState& analysis,
                                     DatabaseCounter& counter, StringGrid& grid,
                                     const TextCollator& collator);

}  // namespace vorn

// The node grid: the atom list in one of three orders.
#pragma once

#include <memory>

#include "core/ClasFund.h"
#include "core/StringGrid.h"

namespace vorn {

enum NodeOrder : int { ByVariable = 1, ByAtom = 2, ByFrequency = 3 };

// Fills the node grid from the atom list (null or empty: titles only) in the
// given order (any other value is taken as by variable). fieldNames (counted,
// indexed by FieldPos) fills the "Variable    " column. Rows render on
// demand from the shared list: 5 + N rows, 7 + (largest Count) columns. The
// atoms are the data rows 1..N; an atom's row ends with its last support row.
GridExtent ShowNodeGrid(StringGrid& grid, std::shared_ptr<const TCAtomList> list, int order,
                        const VectS& fieldNames);

}  // namespace vorn

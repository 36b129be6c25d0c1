// Queries and the description of their support counted in the database:
// a query's support is the rows where its terms hold, so it is a WHERE
// (each term a column holding one of its values, the values passed as
// parameters), and every count the description needs is a count within
// that WHERE: the group's size, each candidate atom's rows in the group
// (GROUP BY its field), and each scored conjunction's rows in the table
// and in the group. The rows never leave the database; only the query
// command's grid brings the support's row numbers back.
//
// Cost: a query costs one count per term; a description one grouped count
// per node field and two counts per scored conjunction (at most 26).
#pragma once

#include <cstdint>

#include "core/ClasFund.h"
#include "data/Database.h"
#include "query/Describe.h"

namespace vorn {

// A query expression run in the database: the condition of its support
// and how many rows it holds in (0: no term applied yet, or no row).
struct DatabaseQuery {
  RowCondition where;
  int64_t count = 0;
};

// Applies one term as ApplyQueryTerm does over the supports: the term's
// rows become the expression's when it holds in no row, else the
// expression is the term AND what it was. The atoms are those that
// CreateNodesInDatabase built on the counter's table; a value with no atom
// of the variable throws the same VornError and changes nothing.
void ApplyQueryTermInDatabase(DatabaseQuery& query, DatabaseCounter& counter, const AnalysisState& state,
                              int32_t var, const VectS& pickedValues);

// The expression's support as a sorted set (counted): the numbers of the
// rows it holds in, as reading the rows in their order numbers them.
VectI QuerySupportInDatabase(DatabaseCounter& counter, const DatabaseQuery& query);

// DescribeGroup of the expression's support on the state's atoms and
// interpretation variables, counted in the database; Support stays empty.
ConjDescription DescribeQueryInDatabase(DatabaseCounter& counter, const DatabaseQuery& query,
                                        const AnalysisState& state);

}  // namespace vorn

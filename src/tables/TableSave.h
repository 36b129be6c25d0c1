// TableSave: "Save Table", the table on screen written as a dBase table
// through the data subsystem's dBase writer, one record per row category.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/StringGrid.h"

namespace vorn {

// The dBase field names of the J column fields: the column headers (when the
// first is at most 15 characters long) or C1..CJ, each made a valid dBase
// name unique without regard to case (DBaseFieldName).
std::vector<std::string> ColumnFieldNames(const StringGrid& grid, int32_t colCount);

// Where a save of this grid at path lists the categories of the columns
// ("TC_name.columns.csv" beside "TC_name.DBF"): only when the column fields
// are named C1..CJ; empty otherwise.
std::string ColumnsListPath(const StringGrid& grid, const std::string& path);

// What a save wrote.
struct SavedTable {
  std::string TablePath;
  // When the column fields are named C1..CJ: beside the table, a UTF-8
  // comma-separated list "column,category" of each field and the category it
  // holds; empty otherwise.
  std::string ColumnsPath;
};
// Writes rows 1..I of the grid as a dBase table at path: "NomFilas",
// "SimbFilas", the J column fields, "SignFilas", through the whole-file
// writer, so a failure leaves the earlier file (or none). Throws FileError
// naming the file and the reason.
SavedTable SaveTableAsDbf(const StringGrid& grid, int32_t rowCount, int32_t colCount,
                          const std::string& path);

}  // namespace vorn

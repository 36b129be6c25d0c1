// Reading and writing dBase tables through shapelib's DBF API.
//
// Files are opened through our own I/O hooks so that exactly the chosen path
// is read, whatever its extension. A table is read whole into a new WorkTable;
// nothing of a previous table is touched unless the whole file was read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"
#include "data/TableFile.h"
#include "data/WorkTable.h"

namespace vorn {

class StepProgress;

// Reads the dBase table at exactly this path into a new working table.
// Throws FileError naming the file and what is wrong (cannot be opened, not a
// regular file, not a dBase table, truncated, damaged, not enough memory).
// What it read without refusing but the user must know (records after the
// declared ones left out, memo texts lost) goes into notes, one UTF-8
// message each, when notes is given. With a progress token it reports the
// records read and stops with StepCancelled when asked to.
std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path, std::vector<std::string>* notes = nullptr,
                                          StepProgress* progress = nullptr);

// Creates an empty dBase table directory/tableName from count definitions
// (fields[1..count]): Kind "R" gives a floating-point numeric field, anything
// else a character field of the given Width. An existing file is replaced.
// Throws VornError when the table cannot be created.
void CreateDBaseTable(int32_t count, const TCampos& fields, const std::string& directory,
                      const std::string& tableName);

// Appends rows to an existing dBase table, values as text in column order.
class DBaseAppender {
 public:
  explicit DBaseAppender(const std::string& path);  // throws VornError
  ~DBaseAppender();
  DBaseAppender(const DBaseAppender&) = delete;
  DBaseAppender& operator=(const DBaseAppender&) = delete;
  void AppendRow(const std::vector<std::string>& values);  // throws VornError
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn

// Writing dBase tables: the names fields get, a whole table written in one
// go through the whole-file writer, and the older create-then-append pair.
//
// Field names follow what dBase programs accept and how they compare them:
// letters, digits and "_", at most ten characters, unique without regard to
// letter case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClasFund.h"

namespace vorn {

// A valid dBase field name made from wanted (other characters become "_",
// cut to ten; fallback when empty), unique without regard to case among
// taken, which it joins (upper-cased): a clash gets a number at its end
// ("LONGNAME_2", "COLUMNNAM2").
std::string DBaseFieldName(const std::string& wanted, std::vector<std::string>& taken,
                           const std::string& fallback);

// Writes a whole dBase table at path through WriteFileAtomically: the count
// definitions fields[1..count] (Kind "R" a floating-point numeric field,
// anything else a character field of the given Width; names made valid with
// DBaseFieldName) and one record per row, values as text in field order
// (text cut to its field's width; numbers read from their text). Either the
// complete table is there or the earlier file stays as it was. Throws
// FileError naming the file and the reason.
void WriteDBaseTable(const std::string& path, int32_t count, const TCampos& fields,
                     const std::vector<std::vector<std::string>>& rows);

// Creates an empty dBase table directory/tableName from count definitions
// (fields[1..count]), as WriteDBaseTable names and types them. An existing
// file is replaced. Throws VornError when the table cannot be created.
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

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
#include "data/DBaseWriter.h"
#include "data/TableFile.h"
#include "data/WorkTable.h"

namespace vorn {

class StepProgress;
class TableInput;

// Reads the dBase table at exactly this path into a new working table.
// Throws FileError naming the file and what is wrong (cannot be opened, not a
// regular file, not a dBase table, truncated, damaged, not enough memory).
// What it read without refusing but the user must know (records after the
// declared ones left out, memo texts lost) goes into notes, one UTF-8
// message each, when notes is given. With a progress token it reports the
// records read and stops with StepCancelled when asked to.
std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path, std::vector<std::string>* notes = nullptr,
                                          StepProgress* progress = nullptr);
// The same for a file already opened (and decompressed, TableInput.h).
std::shared_ptr<WorkTable> ReadDBaseTable(const TableInput& input, std::vector<std::string>* notes = nullptr,
                                          StepProgress* progress = nullptr);

// How the reading shares out the records: ranges of about rangeBytes bytes
// of records, read on up to threads threads. The table read is the same
// whatever the sharing; the defaults are what ReadDBaseTable uses.
struct RecordRanges {
  size_t threads = 0;  // 0: every core
  size_t rangeBytes = size_t{1} << 20;
};
std::shared_ptr<WorkTable> ReadDBaseTable(const std::string& path, std::vector<std::string>* notes,
                                          StepProgress* progress, const RecordRanges& ranges);
std::shared_ptr<WorkTable> ReadDBaseTable(const TableInput& input, std::vector<std::string>* notes,
                                          StepProgress* progress, const RecordRanges& ranges);

}  // namespace vorn

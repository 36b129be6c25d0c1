// Reading spreadsheet workbooks: Excel's Office Open XML (.xlsx) and
// OpenDocument (.ods).
//
// Both are zip archives of XML parts. The archive is read through libzip with
// limits on the size of each part and on how much it expands, so that a zip
// bomb is refused; each part is streamed through expat in small pieces, so
// that a sheet's XML is never held whole in memory. Only the cells' values
// are kept, as the working table's per-column codes.
//
// The first row of the sheet holds the field names and every other row is a
// record. Values: texts as they stand (shared and inline strings), numbers as
// the shortest decimal text that reads back (integers without a point),
// booleans as T and F, cells whose number format is a date as YYYY-MM-DD, or
// YYYY-MM-DD HH:MM:SS when the format shows a time, or HH:MM:SS when it shows
// a time alone (the time of day, as the sheet shows it); formulas by the value
// the writer saved with them (a formula without one is empty, and a note
// says how many); merged cells hold their value in the first cell and are
// empty in the others. The rows end with the last value, or with the
// sheet's dimension where cells (even empty ones) stand that far. A field is N when all its non-empty values
// are number cells, else C. The table's origin is "xlsx" or "ods" with code page "utf-8"; its texts are
// converted into cp1252 with the refusal of the other readers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/WorkTable.h"

namespace vorn {

class StepProgress;

namespace readers {

enum class WorkbookKind { Xlsx, Ods };

// The kind a file's first bytes and extension show, when they show a
// workbook: a zip archive named .xlsx or .ods, or a zip archive whose first
// part names an OpenDocument spreadsheet or an Office Open XML part. An
// OLE compound file named .xlsx (what Excel writes for a workbook protected
// with a password) counts as an xlsx workbook, which the reader refuses with
// a message that says so.
bool WorkbookKindOf(const std::string& head, const std::string& extension, WorkbookKind& kind);

// What a file of this kind is called in messages.
const char* WorkbookKindName(WorkbookKind kind);

// The names of the workbook's sheets, in the workbook's order. Throws
// FileError when the workbook cannot be read. With a progress token it
// reports the parts it reads and stops with StepCancelled when asked to.
std::vector<std::string> WorkbookSheets(const std::string& path, WorkbookKind kind,
                                        StepProgress* progress = nullptr);

// Reads the sheet of this name (the first sheet when sheet is empty) into a
// new working table, or throws FileError saying what is wrong.
std::shared_ptr<WorkTable> ReadWorkbook(const std::string& path, WorkbookKind kind, const std::string& sheet,
                                        std::vector<std::string>* notes, StepProgress* progress);

// The limits on the archive. A part larger than maxPartBytes, or one that
// expands more than maxRatio times from at least ratioFloorBytes, is refused;
// so is an archive of more than maxParts parts.
struct WorkbookLimits {
  uint64_t maxPartBytes = uint64_t{4} << 30;
  uint64_t maxSharedStringsBytes = uint64_t{1} << 30;
  uint64_t maxRatio = 200;
  uint64_t ratioFloorBytes = uint64_t{1} << 20;
  uint64_t maxParts = 100000;
};

}  // namespace readers
}  // namespace vorn

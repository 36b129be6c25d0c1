// The readers behind Read Data, one per kind of file, and what they share.
//
// Each reads a whole file into a new working table or throws FileError
// saying what is wrong with it; nothing is loaded from a file that is not
// read whole. ReadTableFile (TableFile.h) chooses among them by content.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/WorkTable.h"

namespace vorn {

class CodePage;
class StepProgress;
class TableInput;

namespace readers {

// Delimited text (RFC 4180): comma, semicolon, tab or vertical bar, found
// from the first lines; a header row of field names; UTF-8 (with or without
// a byte-order mark) or cp1252, found from the bytes. The table's origin is
// "delimited" and the code page "utf-8" or "cp1252".
std::shared_ptr<WorkTable> ReadDelimitedText(const std::string& path, std::vector<std::string>* notes,
                                             StepProgress* progress);
// The same for a file already opened (and decompressed).
std::shared_ptr<WorkTable> ReadDelimitedText(const TableInput& input, std::vector<std::string>* notes,
                                             StepProgress* progress);

// How many of a file's first bytes ReadTableFile hands to the content
// checks below; a shorter head is the whole file.
inline constexpr size_t kHeadBytes = 4096;

// True when the first bytes of a file (kHeadBytes, or the whole file) look
// like delimited text: no NUL bytes, and a line end or the end of the file.
bool LooksLikeDelimitedText(const std::string& head);

// The files ReadStat reads.
enum class StatFormat { Sav, Por, Dta, Sas7bdat, Xport };

// SPSS (.sav, .zsav, .por), Stata (.dta) and SAS (.sas7bdat, .xpt) files:
// labelled variables become C fields of their labels, other numeric
// variables N fields, strings C fields; missing values are empty. The origin
// is "spss", "stata" or "sas" and the code page the file's own.
std::shared_ptr<WorkTable> ReadStatFile(const std::string& path, StatFormat format,
                                        std::vector<std::string>* notes, StepProgress* progress);
// The same for a file already opened (and decompressed): ReadStat reads the
// input's bytes through its io callbacks.
std::shared_ptr<WorkTable> ReadStatFile(const TableInput& input, StatFormat format,
                                        std::vector<std::string>* notes, StepProgress* progress);

// What a file of this format is called in messages: "an SPSS file",
// "a Stata file", "a SAS file".
const char* StatFormatKind(StatFormat format);

// The format the first bytes of a file (up to a few kilobytes) show, when
// they show one: SPSS's "$FL2"/"$FL3", a portable file's "SPSSPORT", Stata's
// "<stata_dta>" or an old dta header, SAS's magic number or a transport
// file's library header. False when they show none.
bool StatFormatOfContent(const std::string& head, StatFormat& format);

// Converts the field names and every distinct text of the table from the
// code page into cp1252, in place. The first text cp1252 cannot hold (or
// bytes that are no character of the code page) is refused with FileError
// naming the file, the row, the field and the character; the table is then
// left half converted, for the caller to drop.
void ConvertTableToCp1252(WorkTable& table, CodePage& codePage, const std::string& path);

// The same for one text outside a table (a field name); where says what it is
// in the message ("the name of field 3").
std::string ConvertTextToCp1252(std::string_view text, CodePage& codePage, const std::string& path,
                                const std::string& where);

}  // namespace readers
}  // namespace vorn

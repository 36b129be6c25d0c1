// Read Data's one entry point: the reader is chosen by the file's content.
//
// The kinds of table file are one table (TableKinds): each with its
// extensions, its signature check, its reader and the words for it. A file
// compressed with gzip, xz or zstd is first decompressed (TableInput.h) and
// then read as its uncompressed twin (a workbook, a zip archive already, is
// refused compressed). A file that starts like a dBase table is read as one. Otherwise its extension (seen
// through a compression suffix: "t.csv.gz" is delimited text) and its first bytes decide; a file of another
// name is tried by what its first bytes show. A file that no reader can read gives one FileError naming the
// file and what each reader found wrong with it; nothing of a previous table is touched unless the whole file
// was read.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClasFund.h"
#include "data/WorkTable.h"

namespace vorn {

class StepProgress;
class TableInput;

// One kind of table file that Read Data reads. Adding a kind is adding a
// row to the table behind TableKinds().
struct TableKind {
  // The kind in messages, as in "As delimited text: ..." or "As an SPSS file".
  const char* name;
  // The family it belongs to in help texts: "SPSS" for .sav and .por alike.
  const char* family;
  // The family as a newcomer knows it, in the list of what Vorn reads: "CSV
  // or other delimited text".
  const char* knownAs;
  // Its extensions, lower case, without the dot; the first is its own.
  std::vector<std::string> extensions;
  // True when the first bytes of a file (kHeadBytes, or the whole file) show
  // this kind. Null for a kind that is only recognised by its reader.
  bool (*signature)(std::string_view head);
  // How much the signature says.
  enum class Evidence {
    // The bytes could be of this kind (text looks like delimited text): tried
    // only when no name or other signature points elsewhere.
    Weak,
    // Tried after the kind the name points to.
    Strong,
    // The bytes are of this kind whatever the name says (a zip archive of a
    // workbook's parts): tried before the kind the name points to.
    Decisive,
  };
  Evidence evidence;
  // Tried on every file before the others, whatever its name (dBase).
  bool triedFirst;
  // Reads the table; sheet names the sheet of a kind that has sheets (empty:
  // the first) and is empty for the others.
  std::shared_ptr<WorkTable> (*read)(const TableInput& input, const std::string& sheet,
                                     std::vector<std::string>* notes, StepProgress* progress);
  // The names of its sheets, in the file's order, for a kind that has sheets
  // (workbooks); null for the others. Throws FileError (StepCancelled when
  // the progress token, which may be null, is stopped).
  std::vector<std::string> (*sheets)(const TableInput& input, StepProgress* progress);
};

// Every kind, in the order they are tried and listed.
std::span<const TableKind> TableKinds();

// The kinds for help texts, each family with its extensions, e.g. "dBase
// (.dbf), delimited text (.csv, .tsv, .txt), SPSS (.sav, .zsav, .por) or ...".
std::string TableKindsInWords();
// The same for the compressions read: "gzip (.gz), xz (.xz) or zstd (.zst)".
std::string CompressionsInWords();

// Reads the table at exactly this path into a new working table, whose
// Origin() says which reader read it and from which code page. Notes, as
// for ReadDBaseTable, go into notes when given; with a progress token the
// reading can be followed and cancelled (StepCancelled). A sheet, when
// given, is the sheet of a workbook to read (by default its first); a file
// that is no workbook then is refused.
std::shared_ptr<WorkTable> ReadTableFile(const std::string& path, std::vector<std::string>* notes = nullptr,
                                         StepProgress* progress = nullptr, const std::string& sheet = {});

// Whether the file at path is of a kind that has sheets (a workbook), by
// its first bytes and name only: cheap, where listing the sheets may not be.
// Throws FileError when the file cannot be opened.
bool HoldsSheets(const std::string& path);

// The sheets of the file at path when it is of a kind that has sheets (a
// workbook), in the file's order; empty for other files. Throws FileError
// when the file cannot be opened or its list of sheets read. Listing the
// sheets of an OpenDocument spreadsheet reads all of its content: with a
// progress token it reports it and stops with StepCancelled when asked to.
std::vector<std::string> TableSheets(const std::string& path, StepProgress* progress = nullptr);

// Read Data, before the file is asked for (also when the user then cancels):
// drops AtomList and empties ObsIds; nothing else changes.
void ForgetAtomsBeforeRead(AnalysisState& state);

// Reads the table at path (ReadTableFile) and, only when it was read whole,
// makes it the working table with its NumObs and NumVars; returns the
// reader's notes (UTF-8), which Read Data shows. On failure it throws
// FileError and the state is exactly as it was (also when cancelled).
std::vector<std::string> LoadWorkDataSet(AnalysisState& state, const std::string& path,
                                         StepProgress* progress = nullptr, const std::string& sheet = {});
// Makes a table read whole the working table, with its NumObs and NumVars,
// under a new version named after the file it was read from.
void SetWorkDataSet(AnalysisState& state, std::shared_ptr<WorkTable> table, const std::string& path);

}  // namespace vorn

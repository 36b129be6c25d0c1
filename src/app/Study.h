// Study: what a saved study holds, how it is written and read back, and how
// it is taken from a session.
//
// A study file is a small JSON text: the table it was made on (path, size
// and modification time, so that a table changed since can be noticed; the
// sheet of a workbook), the sorts made in the browser, the node fields by
// column, the interpretation variables, the limit, the group,
// the query's terms, the contingency table's fields and view, the drawing
// parameters and the workbench's samples and classes. It holds no results:
// opening it reads the table again and replays the steps that made them, so
// a study is as small as its choices and never shows a number the table no
// longer gives.
//
// Texts of the table (field names, values) are cp1252 in memory and UTF-8 in
// the file. Qt-free: the windows and vorn-batch share it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClasFund.h"
#include "core/TableVersions.h"
#include "graph/Dot.h"
#include "tables/TableGrid.h"
#include "workbench/Workbench.h"

namespace vorn {

struct Session;
class WorkTable;

// The newest study format this program writes and reads; a file of a later
// one is refused rather than half understood. Format 2 added the sheet and
// the sorts; a study that needs neither is written as format 1, which older
// programs still open. Format 3 added the table and key column of a
// database, and is written only for a study of a database.
inline constexpr int kStudyFormatVersion = 3;
inline constexpr const char* kStudyExtension = ".vornstudy";

// A table file as it was when it was read: enough to tell that it changed.
// A PostgreSQL database has no file to look at: its mark is its connection
// text, without any password, and a size and time of 0.
struct TableFileMark {
  std::string Path;        // as the file system names it (UTF-8), or a connection text
  uint64_t Size = 0;       // bytes
  int64_t ModifiedNs = 0;  // modification time, nanoseconds since 1970
};

// The file's mark now. Throws FileError naming the file when it cannot be
// looked at (gone, no permission). A PostgreSQL URI is marked by its text
// without a password.
TableFileMark MarkOfFile(const std::string& path);

// A field of the table as the study names it: its column (0-based) and the
// name it had, so that a table whose columns moved is noticed.
struct StudyField {
  int Column = 0;
  std::string Name;  // cp1252
};

struct StudyTerm {
  StudyField Field;
  std::vector<std::string> Values;  // cp1252, as picked
};

struct StudyFile {
  TableFileMark Table;
  std::string
      Sheet;  // the workbook's sheet the table was read from (UTF-8); empty: the first, or no workbook
  // A database's table or view and the key column that ordered its rows
  // (UTF-8); empty: the only table, the row identity, or no database.
  std::string DatabaseTable;
  std::string OrderBy;
  // The browser's sorts since the table was read, in order (key texts,
  // cp1252): made again before any other step.
  std::vector<std::string> SortKeys;
  std::vector<StudyField> NodeFields;  // empty: no nodes were built
  // The columns the interpretation variables are on, when they were chosen
  // (they replace the node fields' columns in the description).
  std::optional<std::vector<int>> InterpretationColumns;
  int32_t Limit = 1;
  bool HaveEdges = false;
  // The group's rows, numbered as the table is read (its file order).
  std::optional<std::vector<int32_t>> Group;
  std::vector<StudyTerm> QueryTerms;
  // The contingency table's row and column fields and the view it was shown in.
  bool HaveTable = false;
  std::vector<StudyField> TableRows;
  std::vector<StudyField> TableCols;
  TableView View = TableView::Build;
  TGraphViz Drawing = DefaultGraphVizParams();
  // The workbench: its objects, samples, scale and classes.
  WorkbenchState Workbench;
};

// The study as JSON text (UTF-8). Throws VornError when a text cannot be
// written as UTF-8 (a table path that is not). A connection text is written
// without its password, whatever the study was given.
std::string StudyToJson(const StudyFile& study);

// Reads a study from its JSON text. Throws VornError saying what is wrong:
// not JSON, not a study, a study of a newer program, or a part that is
// missing or of the wrong kind. fileName names the file in the messages.
StudyFile StudyFromJson(std::string_view text, const std::string& fileName);

// Reads and writes a study file. Writing goes through the whole-file writer.
StudyFile ReadStudyFile(const std::string& path);
void WriteStudyFile(const std::string& path, const StudyFile& study);

// Where the working table came from, kept by whoever reads a table: its
// file's mark and the table version the read made.
struct StudySource {
  TableFileMark Table;
  std::string Sheet;             // UTF-8; empty: not a workbook, or its first sheet
  std::string DatabaseTable;     // UTF-8; as in StudyFile
  std::string OrderBy;           // UTF-8; as in StudyFile
  TableVersion ReadVersion = 0;  // 0: no table read from a file
};

// What CaptureStudy took, and what it had to leave out and why (texts for
// the user, cp1252).
struct CapturedStudy {
  StudyFile Study;
  std::vector<std::string> Notes;
};

// The study of a session: its table's source, the sorts made since the
// read, the node fields as Create
// Nodes recorded them, the limit in the graph window's box, the group when
// it is of the current table and its rows are those of the file, the
// query's terms, the contingency table's variables and view, the drawing
// parameters and the workbench. Throws VornError when no table was read
// from a file.
CapturedStudy CaptureStudy(const Session& session, const StudySource& source, int32_t limit, TableView view);

// Whether the table file changed since the study was saved.
bool TableChanged(const TableFileMark& saved, const TableFileMark& now);
// "The table "x.dbf" changed since the study was saved (size 120 bytes, now
// 140; modified ..., now ...)." UTF-8.
std::string TableChangedText(const TableFileMark& saved, const TableFileMark& now);

// Checks the study against the table it is replayed on before any step
// runs: every column it names exists and holds the field of the same name,
// every group row is a row of the table. Throws VornError naming the first
// mismatch.
void CheckStudyFitsTable(const StudyFile& study, const WorkTable& table);

// The rows of the study's group (numbered as the file is read) as they are
// numbered in the table's current order, ascending (counted).
VectI GroupInTableOrder(const WorkTable& table, const std::vector<int32_t>& fileRows);

// The view's short name as vorn-batch and the file say it: build, abs, rel,
// log, resid.
const char* ViewName(TableView view);

}  // namespace vorn

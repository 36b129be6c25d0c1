// Tables that live in a database: PostgreSQL (through libpq) and SQLite
// files (through libsqlite3) as sources of Read Data.
//
// A source is a connection text: a libpq URI (postgresql://user@host:5432/db)
// or the path of an SQLite file. A password is never taken in the text: it
// would show in process lists, messages and saved studies. libpq's own ways
// (~/.pgpass, PGPASSWORD, a service file) give it to the server instead.
//
// Everything runs in one read-only transaction; table and column names are
// quoted as identifiers and every value the user gives is passed as a
// parameter, so nothing typed changes what the SQL does. Rows come one at a
// time (single-row mode, or SQLite's stepping), never the whole result held
// twice.
//
// Columns map to fields by their SQL type: text types C, integer and
// numeric types N (decimals from the declared scale), boolean L (T/F), date
// and timestamp D (YYYY-MM-DD, YYYY-MM-DD HH:MM:SS); NULL is the empty
// value; any other type is read as its text form, with a note.
//
// The order of the rows is that of a key column the user names, else the
// database's row identity where it has one (SQLite's rowid); a PostgreSQL
// table has none, so it needs a key column.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/WorkTable.h"

namespace vorn {

class StepProgress;

// What to read: the connection text, the table or view (empty: the only one
// the database holds) and the key column that orders the rows (empty: the
// row identity).
struct DatabaseRequest {
  std::string source;
  std::string table;
  std::string orderBy;
};

// True for a connection text that names a database: a postgresql:// or
// postgres:// URI, or a regular file that starts with SQLite's signature.
bool IsDatabaseSource(const std::string& source);
// True for a postgresql:// or postgres:// URI.
bool IsPostgresUri(const std::string& source);

// The connection text as messages and saved files may show it: a password
// in the URI's user part or in a password= parameter, or a password = pair
// of libpq's keyword form (host=db password=...), is left out.
std::string ConnectionTextWithoutPassword(const std::string& source);

// A table of a database as an entry of the list of recent tables: a JSON
// object (which no file's absolute path is) of the connection text without
// its password, the table and the key column, its keys in one order, so
// that the same table is always the same text.
std::string RecentEntryOf(const DatabaseRequest& request);
// The table an entry made by RecentEntryOf names; false for any other text.
bool DatabaseOfRecentEntry(const std::string& entry, DatabaseRequest& request);
// How the list of recent tables shows it: "table in survey.sqlite" (a
// server by its whole connection text), and, for its tooltip, where it is,
// with its table and the key column that orders its rows.
std::string RecentCaptionOf(const DatabaseRequest& request);
std::string RecentPlaceOf(const DatabaseRequest& request);

// The tables and views of the database, as they are named to read them (a
// PostgreSQL table outside the search path as schema.table). Throws
// FileError saying what went wrong and what to do.
std::vector<std::string> DatabaseTables(const std::string& source);

// The columns of a table or view, as names (UTF-8), for the choice of the
// key column.
std::vector<std::string> DatabaseColumns(const std::string& source, const std::string& table);

// Reads the table into a new working table whose Origin() is
// {"postgresql" or "sqlite", "utf-8"}. Notes (types read as text, fields
// kept as text because they hold other values) go into notes when given.
// Throws FileError naming the source and the table, and what to do; nothing
// is returned that was not read whole.
std::shared_ptr<WorkTable> ReadDatabaseTable(const DatabaseRequest& request, std::vector<std::string>* notes,
                                             StepProgress* progress = nullptr);

// Reads the table (ReadDatabaseTable) and, only when it was read whole,
// makes it the working table; returns the notes (UTF-8).
std::vector<std::string> LoadDatabaseTable(AnalysisState& state, const DatabaseRequest& request,
                                           StepProgress* progress = nullptr);

// --- counting in the database ---------------------------------------------------

// One group of a grouped count: the values of the grouped columns as the
// reader renders them (UTF-8; converted by the caller), how many rows hold
// them, and the 1-based position of the first row that does in the row
// order (rowid or rank by the key).
struct GroupCount {
  std::vector<std::string> values;
  int64_t count = 0;
  int64_t firstRow = 0;
};

// A condition on the rows, run as the WHERE of a count: every term holds
// (AND). A term holds in a row whose value of the column, as the reader
// renders it (UTF-8), is one of the term's values (OR); a term without
// values holds in no row, an empty condition in every row. The values go to
// the database as parameters.
struct RowTerm {
  int column = 0;
  std::vector<std::string> values;
};
using RowCondition = std::vector<RowTerm>;

// A database table opened for counting: its fields as the reader maps them
// (names and types, widths unknown), and grouped counts run as SQL in it.
class DatabaseCounter {
 public:
  explicit DatabaseCounter(const DatabaseRequest& request);
  ~DatabaseCounter();
  DatabaseCounter(const DatabaseCounter&) = delete;
  DatabaseCounter& operator=(const DatabaseCounter&) = delete;

  // The fields in column order, named in cp1252 (a name cp1252 lacks is
  // refused as for reading).
  const std::vector<FieldDef>& Fields() const;
  // The number of rows.
  int64_t RowCount();
  // SELECT columns, COUNT(*), MIN(row position) ... GROUP BY columns: one
  // group per distinct combination of the columns' rendered values (groups
  // whose values render alike are summed), in no particular order.
  // Only the rows where the condition holds are counted (firstRow then
  // orders the groups but numbers no row).
  std::vector<GroupCount> Count(const std::vector<int>& columns, const RowCondition& where = {});
  // How many rows the condition holds in.
  int64_t CountWhere(const RowCondition& where);
  // The numbers (1-based, as reading the rows in their order numbers them)
  // of the rows the condition holds in, ascending.
  std::vector<int64_t> RowNumbers(const RowCondition& where);
  // The name shown in messages (no password) and the table's name.
  const std::string& SourceName() const;
  const std::string& TableName() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The browser's frequencies of the field in 0-based column col, counted in
// the database: the same distinct values (case ignored, each in the form met
// first in the row order), in the same order, with the same counts as
// FieldValueFreqs over the rows read.
struct ValueFreqs;
class TextCollator;
ValueFreqs FieldValueFreqsInDatabase(DatabaseCounter& counter, int col, const TextCollator& collator);

}  // namespace vorn

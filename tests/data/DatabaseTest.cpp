// Reading tables from a real PostgreSQL server (started by the PostgresServer
// fixture of ctest) and from SQLite files written here.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ExampleDatabase.h"
#include "TablePlan.h"
#include "TempDirTest.h"
#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/Database.h"
#include "data/TableFile.h"

namespace vorn {
namespace {

using test::ServerUri;

// Runs SQL on the test server, outside the reader.
void Pg(const std::string& sql) {
  PGconn* conn = PQconnectdb(ServerUri().c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* result = PQexec(conn, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQresultErrorMessage(result) << sql;
  PQclear(result);
  PQfinish(conn);
}

void Lite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << sql;
  sqlite3_free(error);
  sqlite3_close(db);
}

std::string ErrorOf(const DatabaseRequest& request) {
  try {
    ReadDatabaseTable(request, nullptr);
  } catch (const FileError& error) {
    return error.what();
  }
  return "(read without an error)";
}

std::string LowerExtensionOf(const std::string& name) { return name.substr(name.rfind('.') + 1); }

class DatabaseTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    uri_ = ServerUri();
    ASSERT_FALSE(uri_.empty()) << "VORN_TEST_PG_DIR names no running test server";
  }
  std::string uri_;
};

// One column of the type table: its field type, decimals, and the texts of
// its two rows (the second holds NULL everywhere).
struct TypeCase {
  const char* column;
  char type;
  int decimals;
  const char* first;
};

void ExpectTypes(const WorkTable& table, const std::vector<TypeCase>& cases) {
  ASSERT_EQ(table.RowCount(), 2);
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.column);
    const int col = table.FieldIndex(c.column);
    ASSERT_GE(col, 0);
    EXPECT_EQ(table.Field(col).Type, c.type);
    EXPECT_EQ(table.Field(col).Decimals, c.decimals);
    EXPECT_EQ(table.Value(col, 1), c.first);
    EXPECT_EQ(table.Value(col, 2), "");
  }
}

TEST_F(DatabaseTest, PostgresTypesMapToFields) {
  Pg("DROP TABLE IF EXISTS types; CREATE TABLE types (id int, t text, v varchar(5), i bigint, n "
     "numeric(8,2), "
     "f double precision, b boolean, d date, ts timestamp, u uuid);"
     "INSERT INTO types VALUES (1, 'Ação', 'xy', 42, 12.5, 1.5, true, '2020-01-02', '2020-01-02 "
     "03:04:05.678', "
     "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'), (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
  std::vector<std::string> notes;
  auto table = ReadDatabaseTable({uri_, "types", "id"}, &notes);
  ExpectTypes(*table, {{"t", 'C', 0, "A\xE7\xE3o"},
                       {"v", 'C', 0, "xy"},
                       {"i", 'N', 0, "42"},
                       {"n", 'N', 2, "12.50"},
                       {"f", 'N', 1, "1.5"},
                       {"b", 'L', 0, "T"},
                       {"d", 'D', 0, "2020-01-02"},
                       {"ts", 'D', 0, "2020-01-02 03:04:05"},
                       {"u", 'C', 0, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"}});
  EXPECT_EQ(table->Origin().reader, "postgresql");
  EXPECT_EQ(table->Origin().codepage, "utf-8");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("uuid"), std::string::npos) << notes[0];
}

TEST_F(DatabaseTest, SqliteTypesMapToFields) {
  const std::string path = PathOf("types.sqlite");
  Lite(path,
       "CREATE TABLE types (t text, v varchar(5), i integer, n decimal(8,2), f real, b boolean, d date, "
       "ts datetime, x);"
       "INSERT INTO types VALUES ('Ação', 'xy', 42, 12.5, 1.5, 1, '2020-01-02', '2020-01-02T03:04:05.5', "
       "'free');"
       "INSERT INTO types VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
  std::vector<std::string> notes;
  // Read Data's own door finds the SQLite file by its first bytes.
  auto table = ReadTableFile(path, &notes);
  ExpectTypes(*table, {{"t", 'C', 0, "A\xE7\xE3o"},
                       {"i", 'N', 0, "42"},
                       {"n", 'N', 2, "12.50"},
                       {"f", 'N', 1, "1.5"},
                       {"b", 'L', 0, "T"},
                       {"d", 'D', 0, "2020-01-02"},
                       {"ts", 'D', 0, "2020-01-02 03:04:05"},
                       {"x", 'C', 0, "free"}});
  EXPECT_EQ(table->Origin().reader, "sqlite");
}

TEST_F(DatabaseTest, ValuesOfAnotherKindKeepTheFieldAsText) {
  const std::string path = PathOf("odd.db");
  Lite(path, "CREATE TABLE odd (n integer, b boolean); INSERT INTO odd VALUES (1, 1), ('many', 'perhaps');");
  std::vector<std::string> notes;
  auto table = ReadDatabaseTable({path, "", ""}, &notes);
  EXPECT_EQ(table->Field(0).Type, 'C');
  EXPECT_EQ(table->Value(0, 2), "many");
  EXPECT_EQ(table->Value(1, 1), "T");
  EXPECT_EQ(table->Value(1, 2), "perhaps");
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("row 2 holds \"many\""), std::string::npos) << notes[0];
}

TEST_F(DatabaseTest, TextsTheCodePageLacksAreRefusedNamingRowAndField) {
  Pg("DROP TABLE IF EXISTS greek; CREATE TABLE greek (id int, word text);"
     "INSERT INTO greek VALUES (1, 'alpha'), (2, 'α')");
  const std::string message = ErrorOf({uri_, "greek", "id"});
  EXPECT_NE(message.find("row 2, field word"), std::string::npos) << message;
  EXPECT_NE(message.find("U+03B1"), std::string::npos) << message;
}

TEST_F(DatabaseTest, TableNamesCannotChangeTheSql) {
  Pg("DROP TABLE IF EXISTS victim; CREATE TABLE victim (id int); INSERT INTO victim VALUES (1);"
     "DROP TABLE IF EXISTS \"we\"\"ird; name\"; CREATE TABLE \"we\"\"ird; name\" (id int, \"a \"\"col\" "
     "text);"
     "INSERT INTO \"we\"\"ird; name\" VALUES (1, 'x')");
  for (const std::string name : {"victim; DROP TABLE victim", "victim\"; DROP TABLE victim; --",
                                 "' OR 1=1 --", "public.victim; DROP TABLE victim"}) {
    SCOPED_TRACE(name);
    const std::string message = ErrorOf({uri_, name, "id"});
    EXPECT_NE(message.find("has no table or view named"), std::string::npos) << message;
  }
  EXPECT_EQ(ReadDatabaseTable({uri_, "victim", "id"}, nullptr)->RowCount(), 1);
  // A name with quotes and semicolons is quoted, and read as the table it names.
  auto weird = ReadDatabaseTable({uri_, "we\"ird; name", "id"}, nullptr);
  EXPECT_EQ(weird->Value(weird->FieldIndex("a \"col"), 1), "x");
  // So is a key column named to order the rows by.
  EXPECT_NE(ErrorOf({uri_, "victim", "id; DROP TABLE victim"}).find("has no column"), std::string::npos);

  const std::string path = PathOf("names.sqlite");
  Lite(path,
       "CREATE TABLE victim (id int); INSERT INTO victim VALUES (1); CREATE TABLE \"a\"\"b\" (x text);"
       "INSERT INTO \"a\"\"b\" VALUES ('y');");
  EXPECT_NE(ErrorOf({path, "victim; DROP TABLE victim", ""}).find("has no table"), std::string::npos);
  EXPECT_EQ(ReadDatabaseTable({path, "victim", ""}, nullptr)->RowCount(), 1);
  EXPECT_EQ(ReadDatabaseTable({path, "a\"b", ""}, nullptr)->Value(0, 1), "y");
}

TEST_F(DatabaseTest, RowOrderComesFromTheKeyOrTheRowIdentity) {
  Pg("DROP TABLE IF EXISTS ordered; CREATE TABLE ordered (k text, v text);"
     "INSERT INTO ordered VALUES ('b', 'second'), ('a', 'first'), ('c', 'third')");
  auto table = ReadDatabaseTable({uri_, "ordered", "k"}, nullptr);
  EXPECT_EQ(table->Value(1, 1), "first");
  EXPECT_EQ(table->Value(1, 3), "third");
  EXPECT_NE(ErrorOf({uri_, "ordered", ""}).find("--order-by"), std::string::npos);
  Pg("INSERT INTO ordered VALUES ('a', 'again')");
  EXPECT_NE(ErrorOf({uri_, "ordered", "k"}).find("same value in several rows"), std::string::npos);
  Pg("INSERT INTO ordered VALUES (NULL, 'none')");
  EXPECT_NE(ErrorOf({uri_, "ordered", "k"}).find("empty (NULL)"), std::string::npos);

  // SQLite's rowid: the order rows were stored in, whatever the primary key.
  const std::string path = PathOf("rowid.sqlite");
  Lite(path, "CREATE TABLE t (v text); INSERT INTO t VALUES ('x'), ('y'); CREATE VIEW w AS SELECT v FROM t;");
  EXPECT_EQ(ReadDatabaseTable({path, "t", ""}, nullptr)->Value(0, 2), "y");
  EXPECT_NE(ErrorOf({path, "w", ""}).find("--order-by"), std::string::npos);
  EXPECT_NE(ErrorOf({path, "", ""}).find("several tables and views (t, w)"), std::string::npos);
}

TEST_F(DatabaseTest, FailuresSayWhatToDoAndKeepTheOldTable) {
  const std::string path = PathOf("old.sqlite");
  Lite(path, "CREATE TABLE t (v text); INSERT INTO t VALUES ('kept');");
  AnalysisState state;
  LoadDatabaseTable(state, {path, "", ""});
  const auto old = state.WorkDataSet;

  Pg("CREATE OR REPLACE VIEW dies AS SELECT id, CASE WHEN id = 3000 THEN "
     "pg_terminate_backend(pg_backend_pid()) END AS x FROM generate_series(1, 10000) AS id");
  struct Case {
    DatabaseRequest request;
    const char* said;
  };
  std::string refused = uri_;
  refused.replace(refused.rfind(':'), refused.rfind('/') - refused.rfind(':'), ":1");
  const std::vector<Case> cases = {
      {{refused, "t", "id"}, "is the server running"},
      {{uri_, "dies", "id"}, "was lost: is the server still running?"},
      {{"postgresql://postgres:secret@127.0.0.1:1/db", "t", "id"}, "~/.pgpass"},
      {{"host=127.0.0.1 password=secret", "t", "id"}, "~/.pgpass"},
      {{PathOf("none.sqlite"), "t", ""}, "none.sqlite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.source);
    std::string message;
    try {
      LoadDatabaseTable(state, c.request);
    } catch (const FileError& error) {
      message = error.what();
    }
    EXPECT_NE(message.find(c.said), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    EXPECT_EQ(state.WorkDataSet, old);
    EXPECT_EQ(state.NumObs, 1);
  }
}

// vorn-batch's standard output for these arguments.
std::string Batch(const std::vector<std::string>& args) {
  std::string command = VORN_BATCH;
  for (const std::string& arg : args) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  return "status " + std::to_string(status) + "\n" + out;
}

// The example table into both engines: the PostgreSQL table is ordered by
// the key, the SQLite one by its rowid.
void LoadExample(const WorkTable& table, const std::string& name, const std::string& sqlitePath) {
  EXPECT_EQ(test::LoadTable(table, name), "");
  EXPECT_EQ(test::LoadTable(table, name, sqlitePath), "");
}

TEST_F(DatabaseTest, CountingInTheDatabaseGivesTheGridsOfTheRowsRead) {
  for (const std::string example : {"titanic.dbf", "haireye.dbf", "titanic.csv"}) {
    SCOPED_TRACE(example);
    const std::string file = std::string(VORN_EXAMPLES_DIR) + "/" + example;
    auto table = ReadTableFile(file);
    const std::string name =
        "example_" + example.substr(0, example.find('.')) + "_" + LowerExtensionOf(example);
    const std::string lite = PathOf(name + ".sqlite");
    LoadExample(*table, name, lite);
    std::string fields;
    for (int col = 0; col < table->FieldCount(); ++col)
      fields += (col == 0 ? "" : ",") + Cp1252ToUtf8(table->Field(col).Name);
    std::vector<std::vector<std::string>> commands = {
        {"nodes", "--fields", fields},
        {"nodes", "--fields", fields, "--order", "freq"},
        {"nodes", "--fields", fields, "--order", "atom"},
        {"edges", "--fields", fields},
        {"edges", "--fields", fields, "--limit", "0"},
        {"edges", "--fields", fields, "--limit", "100"},
        {"weights", "--fields", fields},
        {"degrees", "--fields", fields},
    };
    for (int col = 0; col < table->FieldCount(); ++col)
      commands.push_back({"freq", "--field", Cp1252ToUtf8(table->Field(col).Name)});
    // Contingency tables: one field against another, several fields
    // concatenated on each side, a field on both sides, and every view.
    const std::string first = Cp1252ToUtf8(table->Field(0).Name);
    const std::string second = Cp1252ToUtf8(table->Field(1).Name);
    const std::string last = Cp1252ToUtf8(table->Field(table->FieldCount() - 1).Name);
    for (const char* command : {"table", "chi2", "cells"}) {
      commands.push_back({command, "--fields", fields, "--rows", first, "--cols", last});
      commands.push_back({command, "--fields", fields, "--rows", first + "," + second, "--cols", last});
      commands.push_back({command, "--fields", fields, "--rows", last, "--cols", first + "," + second});
    }
    commands.push_back({"table", "--fields", fields, "--rows", first, "--cols", first});
    for (const char* view : {"abs", "rel", "log", "resid"})
      commands.push_back({"table", "--fields", fields, "--rows", second, "--cols", last, "--view", view});
    // Queries and descriptions of their support: one term, terms ANDed, a
    // term with several values, a term without a value that empties the
    // expression so that the next one starts afresh, and a value that is
    // not one of the field's (refused alike).
    const auto value = [&](int col, int32_t row) { return Cp1252ToUtf8(table->Value(col, row)); };
    const int lastCol = table->FieldCount() - 1;
    const int32_t lastRow = table->RowCount();
    const std::vector<std::vector<std::string>> queries = {
        {"--term", first + "=" + value(0, 1)},
        {"--term", first + "=" + value(0, 1), "--term", second + "=" + value(1, 1)},
        {"--term", first + "=" + value(0, 1), "--or", value(0, lastRow), "--term",
         last + "=" + value(lastCol, lastRow)},
        {"--term", last + "=" + value(lastCol, lastRow), "--or", value(lastCol, 1), "--term",
         second + "=" + value(1, lastRow)},
        {"--term", first + "=" + value(0, 1), "--term", first, "--term", second + "=" + value(1, lastRow)},
        {"--term", first + "=" + value(0, lastRow), "--term", first + "=" + value(0, 1)},
        {"--term", second + "=no such value"},
    };
    // The commands that both ways refuse with exit status 1: the value that
    // is no value, and the description of an empty support.
    std::set<std::vector<std::string>> refused;
    for (const char* command : {"query", "describe"})
      for (const std::vector<std::string>& query : queries) {
        commands.push_back({command, "--fields", fields});
        commands.back().insert(commands.back().end(), query.begin(), query.end());
        if (query == queries.back() ||
            (command == std::string("describe") && query == queries[5] && value(0, 1) != value(0, lastRow)))
          refused.insert(commands.back());
      }
    for (const auto& source :
         std::vector<std::vector<std::string>>{{uri_, "--order-by", "vorn_key"}, {lite}}) {
      for (std::vector<std::string> command : commands) {
        SCOPED_TRACE(command[0] + " " + command.back() + " on " + source[0]);
        const std::string status = refused.count(command) != 0 ? "status 256\n" : "status 0\n";
        // The same command on the file itself, read from the database and
        // counted in the database.
        const std::string fromFile = Batch([&] {
          std::vector<std::string> args = command;
          args.insert(args.begin() + 1, file);
          return args;
        }());
        command.insert(command.begin() + 1, source.begin(), source.end());
        command.insert(command.begin() + 2, {"--table", name});
        const std::string read = Batch(command);
        command.push_back("--in-database");
        const std::string counted = Batch(command);
        EXPECT_EQ(read.substr(0, status.size()), status);
        EXPECT_EQ(counted, read);
        EXPECT_EQ(read, fromFile);
      }
    }
  }
}

// Rows whose rowids have gaps or whose order is a text key, values that
// are NULL or stored as a number and as a text of one rendering: a query's
// rows are numbered, and its description counted, as reading them does.
TEST_F(DatabaseTest, QueriesCountedInTheDatabaseNumberTheRowsAsReadingThem) {
  const std::string lite = PathOf("query.sqlite");
  Lite(lite,
       "CREATE TABLE t (k text, a, b text); "
       "INSERT INTO t (rowid, k, a, b) VALUES (10, 'd', 5, 'p'), (20, 'b', '5', NULL), (25, 'gone', 1, 'p'), "
       "(30, 'a', NULL, 'q'), (40, 'c', 7.5, 'p'), (50, 'e', '7.5', 'q'); "
       "DELETE FROM t WHERE rowid = 25;");
  const std::vector<std::vector<std::string>> queries = {
      {"--term", "a=5"},
      {"--term", "a=", "--or", "7.5"},
      {"--term", "b=", "--term", "a=5"},
      {"--term", "b=p", "--or", "q", "--term", "a=7.5"},
      {"--term", "a=5", "--term", "b=q", "--term", "b=p"},
  };
  for (const std::vector<std::string>& order : std::vector<std::vector<std::string>>{{}, {"--order-by", "k"}})
    for (const char* command : {"query", "describe"})
      for (const std::vector<std::string>& query : queries) {
        std::vector<std::string> args = {command, lite, "--fields", "a,b"};
        args.insert(args.end(), order.begin(), order.end());
        args.insert(args.end(), query.begin(), query.end());
        SCOPED_TRACE(args[0] + " " + query.back() + (order.empty() ? "" : " by k"));
        const std::string read = Batch(args);
        args.push_back("--in-database");
        EXPECT_EQ(read.substr(0, 9), "status 0\n");
        EXPECT_EQ(Batch(args), read);
      }
}

// A generated table of a million rows (the benchmarks' draws: fields of 2
// to 60 values of Zipf-like frequencies) in both engines: every command
// counted in the database prints what it prints over the rows read.
class GeneratedTableTest : public DatabaseTest {
 protected:
  static constexpr int32_t kRows = 1000000;
  static constexpr int kFields = 6;

  // The rows' values, drawn as vorn-gentable --short draws them: row r's
  // value of field f is Value(f, codes[r * kFields + f]).
  static std::vector<uint8_t> Draw() {
    std::mt19937_64 random(bench::kDefaultSeed);
    std::vector<uint8_t> codes(static_cast<size_t>(kRows) * kFields);
    for (size_t k = 0; k < codes.size(); ++k)
      codes[k] = static_cast<uint8_t>(bench::DrawValue(Plans()[k % kFields], random));
    return codes;
  }
  static const std::vector<bench::FieldPlan>& Plans() {
    static const std::vector<bench::FieldPlan> plans = [] {
      std::vector<bench::FieldPlan> made;
      for (int f = 0; f < kFields; ++f) made.push_back(bench::PlanField(f, kFields, true));
      return made;
    }();
    return plans;
  }
  static const std::string& Value(size_t field, uint8_t code) { return Plans()[field].values[code]; }

  static std::string Columns() {
    std::string columns = "vorn_key integer";
    for (int f = 1; f <= kFields; ++f) columns += ", \"F" + std::to_string(f) + "\" text";
    return columns;
  }

  // Every command that counts in the database, over source (the arguments
  // that name the table).
  void ExpectCountedAsRead(const std::vector<std::string>& source) {
    std::string fields;
    for (int f = 1; f <= kFields; ++f) fields += (f == 1 ? "F" : ",F") + std::to_string(f);
    const std::vector<std::string> query = {"--term", "F1=a01", "--term", "F3=v02", "--or", "v05"};
    // The edges of four fields: every pair is one more grouped scan, and
    // SQLite's grouping sorts the million rows each time.
    const std::string edgeFields = "F1,F2,F5,F6";
    std::vector<std::vector<std::string>> commands = {
        {"nodes", "--fields", fields},       {"edges", "--fields", edgeFields},
        {"weights", "--fields", edgeFields}, {"degrees", "--fields", edgeFields},
        {"freq", "--field", "F6"},
    };
    for (const char* command : {"table", "chi2", "cells"})
      commands.push_back({command, "--fields", fields, "--rows", "F1,F2", "--cols", "F6"});
    for (const char* command : {"query", "describe"}) {
      commands.push_back({command, "--fields", fields});
      commands.back().insert(commands.back().end(), query.begin(), query.end());
    }
    for (std::vector<std::string> command : commands) {
      SCOPED_TRACE(command[0] + " on " + source[0]);
      command.insert(command.begin() + 1, source.begin(), source.end());
      const std::string read = Batch(command);
      command.push_back("--in-database");
      EXPECT_EQ(read.substr(0, 9), "status 0\n");
      EXPECT_EQ(Batch(command), read);
    }
  }
};

TEST_F(GeneratedTableTest, PostgresCountsAMillionRowsAsTheyRead) {
  Pg("DROP TABLE IF EXISTS generated; CREATE TABLE generated (" + Columns() + ")");
  PGconn* conn = PQconnectdb(uri_.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* started = PQexec(conn, "COPY generated FROM STDIN");
  ASSERT_EQ(PQresultStatus(started), PGRES_COPY_IN) << PQresultErrorMessage(started);
  PQclear(started);
  std::string lines;
  const std::vector<uint8_t> codes = Draw();
  for (int32_t key = 1; key <= kRows; ++key) {
    lines += std::to_string(key);
    for (size_t f = 0; f < kFields; ++f)
      lines += "\t" + Value(f, codes[static_cast<size_t>(key - 1) * kFields + f]);
    lines += '\n';
    if (lines.size() > (1 << 20) || key == kRows) {
      ASSERT_EQ(PQputCopyData(conn, lines.data(), static_cast<int>(lines.size())), 1);
      lines.clear();
    }
  }
  ASSERT_EQ(PQputCopyEnd(conn, nullptr), 1);
  PGresult* copied = PQgetResult(conn);
  ASSERT_EQ(PQresultStatus(copied), PGRES_COMMAND_OK) << PQresultErrorMessage(copied);
  PQclear(copied);
  PQfinish(conn);
  Pg("ANALYZE generated");
  ExpectCountedAsRead({uri_, "--table", "generated", "--order-by", "vorn_key"});
}

TEST_F(GeneratedTableTest, SqliteCountsAMillionRowsAsTheyRead) {
  const std::string path = PathOf("generated.sqlite");
  Lite(path, "CREATE TABLE generated (" + Columns() + ")");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "INSERT INTO generated VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr),
      SQLITE_OK);
  const std::vector<uint8_t> codes = Draw();
  for (int32_t key = 1; key <= kRows; ++key) {
    sqlite3_bind_int(insert, 1, key);
    for (size_t f = 0; f < kFields; ++f)
      sqlite3_bind_text(insert, static_cast<int>(f) + 2,
                        Value(f, codes[static_cast<size_t>(key - 1) * kFields + f]).c_str(), -1,
                        SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Ordered by the rowid, the rows' order of insertion.
  ExpectCountedAsRead({path, "--table", "generated"});
}

// A term may name more values than an engine takes parameters (SQLite
// 32,766, PostgreSQL 65,535): its values go as one set. Values with the
// quotes, backslashes, braces and control characters of the sets' own
// syntax are matched as they stand.
TEST_F(DatabaseTest, TermsOfMoreValuesThanAQueryTakesParametersAreCounted) {
  const std::vector<std::string> odd = {"q\"1", "b\\2", "c,{3}", "NULL", "t\tab", "", " lead"};
  const auto oddRows = [](const std::string& tab) {
    return "(40001, 'q\"1'), (40002, 'b\\2'), (40003, 'c,{3}'), (40004, 'NULL'), (40005, 't' || " + tab +
           " || 'ab'), (40006, ''), (40007, ' lead'), (40008, NULL), (40009, 'NULL ')";
  };
  Pg("DROP TABLE IF EXISTS many; CREATE TABLE many (id integer, v text); "
     "INSERT INTO many SELECT g, 'v' || g FROM generate_series(1, 40000) AS g; INSERT INTO many VALUES " +
     oddRows("chr(9)"));
  const std::string lite = PathOf("many.sqlite");
  Lite(lite,
       "CREATE TABLE many (id integer, v text); "
       "WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 40000) "
       "INSERT INTO many SELECT g, 'v' || g FROM s; INSERT INTO many VALUES " +
           oddRows("char(9)"));
  RowTerm term{1, {}};
  std::vector<int64_t> expected;
  for (int64_t row = 2; row <= 40000; row += 40) {
    for (int64_t k = row; k < row + 35 && k <= 40000; ++k) {
      term.values.push_back("v" + std::to_string(k));
      expected.push_back(k);
    }
  }
  for (size_t k = 0; k < odd.size(); ++k) {
    term.values.push_back(odd[k]);
    expected.push_back(40001 + static_cast<int64_t>(k));
  }
  expected.push_back(40008);        // NULL is the empty value
  term.values.push_back("v40001");  // no row holds it
  ASSERT_GT(term.values.size(), 30000u);
  for (const DatabaseRequest& request :
       std::vector<DatabaseRequest>{{uri_, "many", "id"}, {lite, "many", ""}}) {
    SCOPED_TRACE(request.source);
    DatabaseCounter counter(request);
    EXPECT_EQ(counter.CountWhere({term}), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(counter.RowNumbers({term}), expected);
    EXPECT_EQ(counter.Count({1}, {term, {0, {"1", "40003"}}}).size(), 1u);
  }
}

TEST(ConnectionText, PasswordsAreLeftOut) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://ann:secret@db.example:5432/survey", "postgresql://ann@db.example:5432/survey"},
      {"postgres://ann@host/survey?password=secret&sslmode=require",
       "postgres://ann@host/survey?sslmode=require"},
      {"postgresql://host/survey?sslmode=require&password=secret",
       "postgresql://host/survey?sslmode=require"},
      {"postgresql://ann@host/survey", "postgresql://ann@host/survey"},
      // The passphrase of the client's key is a secret too.
      {"postgresql://ann:pw@host/survey?sslpassword=key&sslmode=require&password=x",
       "postgresql://ann@host/survey?sslmode=require"},
      {"postgresql://host/survey?sslpassword=key", "postgresql://host/survey"},
      {"postgresql://host/survey?nopassword=1", "postgresql://host/survey?nopassword=1"},
      {"/data/survey.sqlite", "/data/survey.sqlite"},
      // libpq's keyword form, a value quoted with its own quotes inside.
      {"host=db user=ann password=secret dbname=survey", "host=db user=ann dbname=survey"},
      {" password = 'se cr\\'et' host=db", "host=db"},
      {"host=db dbname=survey", "host=db dbname=survey"},
      {"host=db sslpassword=key dbname=survey", "host=db dbname=survey"},
      {"/data/password=x.sqlite", "/data/password=x.sqlite"},
  };
  for (const auto& [given, shown] : cases) EXPECT_EQ(ConnectionTextWithoutPassword(given), shown);
}

TEST(RecentEntry, KeepsATableOfADatabaseWithoutItsPassword) {
  const DatabaseRequest server{"postgresql://ann:secret@db/survey", "people", "id"};
  const std::string entry = RecentEntryOf(server);
  EXPECT_EQ(entry, R"({"order_by":"id","source":"postgresql://ann@db/survey","table":"people"})");
  DatabaseRequest back;
  ASSERT_TRUE(DatabaseOfRecentEntry(entry, back));
  EXPECT_EQ(back.source, "postgresql://ann@db/survey");
  EXPECT_EQ(back.table, "people");
  EXPECT_EQ(back.orderBy, "id");
  EXPECT_EQ(RecentCaptionOf(back), "people in postgresql://ann@db/survey");
  EXPECT_EQ(RecentPlaceOf(back), "postgresql://ann@db/survey, table people, rows in the order of id");
  const DatabaseRequest file{"/data/recent.sqlite", "", ""};
  EXPECT_EQ(RecentCaptionOf(file), "recent.sqlite");
  EXPECT_EQ(RecentPlaceOf(file), "/data/recent.sqlite");
  // A file's path, or an entry this program did not write, names no database.
  for (const std::string other :
       {"/data/titanic.dbf", "{", "{}", R"({"source":3})", R"({"source":""})", "[1]"})
    EXPECT_FALSE(DatabaseOfRecentEntry(other, back)) << other;
}

}  // namespace
}  // namespace vorn

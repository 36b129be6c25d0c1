// Reading tables from a real PostgreSQL server (started by the PostgresServer
// fixture of ctest) and from SQLite files written here.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "TempDirTest.h"
#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "data/Database.h"
#include "data/TableFile.h"

namespace vorn {
namespace {

std::string ServerUri() {
  const char* dir = std::getenv("VORN_TEST_PG_DIR");
  if (dir == nullptr) return {};
  std::ifstream in(std::string(dir) + "/uri");
  std::string uri;
  std::getline(in, uri);
  return uri;
}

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

// The example table, its fields as text columns after an integer key, into
// both engines: the PostgreSQL table is ordered by the key, the SQLite one
// by its rowid (the rows are inserted in order).
void LoadExample(const WorkTable& table, const std::string& name, const std::string& sqlitePath) {
  std::string columns = "vorn_key integer";
  std::string marks = "$1", liteMarks = "?";
  for (int col = 0; col < table.FieldCount(); ++col) {
    columns += ", \"" + Cp1252ToUtf8(table.Field(col).Name) + "\" text";
    marks += ", $" + std::to_string(col + 2);
    liteMarks += ", ?";
  }
  Pg("DROP TABLE IF EXISTS " + name + "; CREATE TABLE " + name + " (" + columns + ")");
  Lite(sqlitePath, "CREATE TABLE " + name + " (" + columns + ")");
  PGconn* conn = PQconnectdb(ServerUri().c_str());
  PQclear(PQexec(conn, "BEGIN"));
  sqlite3* db = nullptr;
  sqlite3_open(sqlitePath.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES (" + liteMarks + ")").c_str(), -1, &insert,
                     nullptr);
  for (int32_t row = 1; row <= table.RowCount(); ++row) {
    std::vector<std::string> values{std::to_string(row)};
    for (int col = 0; col < table.FieldCount(); ++col) values.push_back(Cp1252ToUtf8(table.Value(col, row)));
    std::vector<const char*> params;
    for (const std::string& v : values) params.push_back(v.c_str());
    PGresult* result =
        PQexecParams(conn, ("INSERT INTO " + name + " VALUES (" + marks + ")").c_str(),
                     static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    ASSERT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
    PQclear(result);
    for (size_t k = 0; k < values.size(); ++k)
      sqlite3_bind_text(insert, static_cast<int>(k) + 1, values[k].c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  PQclear(PQexec(conn, "COMMIT"));
  PQfinish(conn);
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

TEST(ConnectionText, PasswordsAreLeftOut) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"postgresql://ann:secret@db.example:5432/survey", "postgresql://ann@db.example:5432/survey"},
      {"postgres://ann@host/survey?password=secret&sslmode=require",
       "postgres://ann@host/survey?sslmode=require"},
      {"postgresql://host/survey?sslmode=require&password=secret",
       "postgresql://host/survey?sslmode=require"},
      {"postgresql://ann@host/survey", "postgresql://ann@host/survey"},
      {"/data/survey.sqlite", "/data/survey.sqlite"},
  };
  for (const auto& [given, shown] : cases) EXPECT_EQ(ConnectionTextWithoutPassword(given), shown);
}

}  // namespace
}  // namespace vorn

// Reading tables from a real PostgreSQL server (started by the PostgresServer
// fixture of ctest) and from SQLite files written here.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TempDirTest.h"
#include "core/ClasFund.h"
#include "core/Errors.h"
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

// A working table put into the databases the tests read: the test
// PostgreSQL server (started by the PostgresServer fixture of ctest, which
// names it in VORN_TEST_PG_DIR) and SQLite files. Each field becomes a text
// column after an integer key vorn_key, the row's number; the rows go in in
// order, so that an SQLite table's rowid orders them as the key does.
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/Format.h"
#include "data/WorkTable.h"

namespace vorn::test {

// The connection text of the test server; empty when none runs.
inline std::string ServerUri() {
  const char* dir = std::getenv("VORN_TEST_PG_DIR");
  if (dir == nullptr) return {};
  std::ifstream in(std::string(dir) + "/uri");
  std::string uri;
  std::getline(in, uri);
  return uri;
}

// Puts the table into the test server under this name (replacing a table
// of that name), or into a new table of the SQLite file when sqlitePath is
// given. Returns what went wrong; empty when all went in.
inline std::string LoadTable(const WorkTable& table, const std::string& name,
                             const std::string& sqlitePath = {}) {
  std::string columns = "vorn_key integer";
  std::string marks = "$1", liteMarks = "?";
  for (int col = 0; col < table.FieldCount(); ++col) {
    columns += ", \"" + Cp1252ToUtf8(table.Field(col).Name) + "\" text";
    marks += ", $" + std::to_string(col + 2);
    liteMarks += ", ?";
  }
  const std::string create = "CREATE TABLE \"" + name + "\" (" + columns + ")";
  const std::string insert = "INSERT INTO \"" + name + "\" VALUES (";
  std::vector<std::vector<std::string>> rows;
  for (int32_t row = 1; row <= table.RowCount(); ++row) {
    std::vector<std::string> values{std::to_string(row)};
    for (int col = 0; col < table.FieldCount(); ++col) values.push_back(Cp1252ToUtf8(table.Value(col, row)));
    rows.push_back(std::move(values));
  }

  if (!sqlitePath.empty()) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::string failure;
    if (sqlite3_open(sqlitePath.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, ("BEGIN; " + create).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, (insert + liteMarks + ")").c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      failure = sqlite3_errmsg(db);
    }
    for (size_t r = 0; failure.empty() && r < rows.size(); ++r) {
      for (size_t k = 0; k < rows[r].size(); ++k)
        sqlite3_bind_text(statement, static_cast<int>(k) + 1, rows[r][k].c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) != SQLITE_DONE) failure = sqlite3_errmsg(db);
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    if (failure.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      failure = sqlite3_errmsg(db);
    sqlite3_close(db);
    return failure.empty() ? failure : sqlitePath + ": " + failure;
  }

  PGconn* conn = PQconnectdb(ServerUri().c_str());
  std::string failure;
  const auto run = [&](const std::string& sql, const std::vector<std::string>& values) {
    if (!failure.empty()) return;
    std::vector<const char*> params;
    for (const std::string& v : values) params.push_back(v.c_str());
    PGresult* result = PQexecParams(conn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                    params.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) failure = PQresultErrorMessage(result);
    PQclear(result);
  };
  if (PQstatus(conn) != CONNECTION_OK) failure = PQerrorMessage(conn);
  run("BEGIN", {});
  run("DROP TABLE IF EXISTS \"" + name + "\"", {});
  run(create, {});
  for (const std::vector<std::string>& values : rows) run(insert + marks + ")", values);
  run("COMMIT", {});
  PQfinish(conn);
  return failure;
}

}  // namespace vorn::test

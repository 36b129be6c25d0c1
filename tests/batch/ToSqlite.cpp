// vorn-tosqlite TABLE OUT.sqlite NAME
//
// Writes any table Read Data reads into a new SQLite file as the table NAME:
// one text column a field, one row a record, in the table's order (which
// the rowid keeps), the texts in UTF-8. For the tests that check that a
// command counted in the database prints what it prints from the rows.
#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/Format.h"
#include "data/TableFile.h"

namespace {

std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void Check(sqlite3* db, int status, const char* what) {
  if (status != SQLITE_OK && status != SQLITE_DONE)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vorn-tosqlite TABLE OUT.sqlite NAME\n");
    return 2;
  }
  sqlite3* db = nullptr;
  try {
    const auto table = vorn::ReadTableFile(argv[1]);
    std::remove(argv[2]);
    if (sqlite3_open(argv[2], &db) != SQLITE_OK)
      throw std::runtime_error(std::string("cannot create ") + argv[2]);
    std::string create = "CREATE TABLE " + QuotedName(argv[3]) + " (";
    std::string insert = "INSERT INTO " + QuotedName(argv[3]) + " VALUES (";
    for (int col = 0; col < table->FieldCount(); ++col) {
      create += (col > 0 ? ", " : "") + QuotedName(vorn::Cp1252ToUtf8(table->Fields()[col].Name)) + " TEXT";
      insert += col > 0 ? ", ?" : "?";
    }
    Check(db, sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), "create");
    Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt* row = nullptr;
    Check(db, sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &row, nullptr), "prepare");
    for (int32_t r = 1; r <= table->RowCount(); ++r) {
      for (int col = 0; col < table->FieldCount(); ++col) {
        const std::string text = vorn::Cp1252ToUtf8(table->Value(col, r));
        sqlite3_bind_text(row, col + 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
      Check(db, sqlite3_step(row), "insert");
      sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
    return 0;
  } catch (const std::exception& error) {
    if (db != nullptr) sqlite3_close(db);
    std::fprintf(stderr, "vorn-tosqlite: %s\n", error.what());
    return 1;
  }
}

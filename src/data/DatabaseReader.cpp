// Reading tables from PostgreSQL and SQLite, and grouped counts run in them.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "core/CodePage.h"
#include "core/Collation.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "core/Progress.h"
#include "data/Database.h"
#include "data/FieldFreqs.h"
#include "data/TableFile.h"
#include "data/TableReaders.h"

namespace vorn {

namespace {

// --- connection texts -----------------------------------------------------------

constexpr const char kSqliteSignature[] = "SQLite format 3";  // and a NUL: 16 bytes

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsSqliteFile(const std::string& path) {
  if (IsPostgresUri(path)) return false;
  try {
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size, "a database");
    const FdCloser closer(fd);
    char head[16] = {};
    if (size < sizeof head || pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
      return false;
    return std::memcmp(head, kSqliteSignature, sizeof head) == 0;
  } catch (const FileError&) {
    return false;
  }
}

// The user part of a URI (between :// and the host's @), and where it is.
bool UserPart(const std::string& uri, size_t& begin, size_t& end) {
  const size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return false;
  begin = scheme + 3;
  const size_t hostEnd = uri.find_first_of("/?", begin);
  const size_t at = uri.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
  if (at == std::string::npos || at < begin) return false;
  end = at;
  return true;
}

// The keywords of libpq's connection texts whose values are secrets: the
// login's password and the passphrase of the client's SSL key.
bool IsSecretKeyword(std::string_view keyword) { return keyword == "password" || keyword == "sslpassword"; }

// The position of a password=... (or sslpassword=...) parameter of the URI's
// query, or npos.
size_t PasswordParameter(const std::string& uri, size_t& length) {
  const size_t query = uri.find('?');
  if (query == std::string::npos) return std::string::npos;
  size_t at = query + 1;
  while (at < uri.size()) {
    size_t next = uri.find('&', at);
    if (next == std::string::npos) next = uri.size();
    const size_t equals = uri.find('=', at);
    if (equals < next && IsSecretKeyword(std::string_view(uri).substr(at, equals - at))) {
      length = next - at;
      return at;
    }
    at = next + 1;
  }
  return std::string::npos;
}

bool HoldsPassword(const std::string& uri) {
  size_t begin = 0, end = 0, length = 0;
  if (UserPart(uri, begin, end) && uri.find(':', begin) < end) return true;
  return PasswordParameter(uri, length) != std::string::npos;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// libpq's other form of a connection text, "host=db user=ann password=x":
// keyword = value pairs apart by spaces, a value in single quotes where it
// holds spaces (\' and \\ inside). The text without its password pairs; a
// text of another form (an SQLite file's path) as it stands.
std::string KeywordsWithoutPassword(const std::string& text) {
  struct Pair {
    size_t begin, end;
    bool password;
  };
  std::vector<Pair> pairs;
  size_t at = 0;
  const auto skipSpaces = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  for (skipSpaces(); at < text.size(); skipSpaces()) {
    const size_t begin = at;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
    if (at == begin) return text;
    const std::string keyword = text.substr(begin, at - begin);
    skipSpaces();
    if (at == text.size() || text[at] != '=') return text;
    ++at;
    skipSpaces();
    if (at < text.size() && text[at] == '\'') {
      for (++at; at < text.size() && text[at] != '\''; ++at)
        if (text[at] == '\\') ++at;
      if (at >= text.size()) return text;
      ++at;
    } else {
      while (at < text.size() && !IsSpace(text[at])) ++at;
    }
    pairs.push_back({begin, at, IsSecretKeyword(keyword)});
  }
  std::string kept;
  for (const Pair& pair : pairs)
    if (!pair.password) kept += (kept.empty() ? "" : " ") + text.substr(pair.begin, pair.end - pair.begin);
  return std::any_of(pairs.begin(), pairs.end(), [](const Pair& p) { return p.password; }) ? kept : text;
}

std::string NoPasswordInText() {
  return "A connection text must not hold a password: it would show in lists of running programs, in "
         "messages and in saved studies. Give it to the server through ~/.pgpass, the PGPASSWORD "
         "environment variable or a service file (PGSERVICE), and leave it out of the text.";
}

// --- columns and values -----------------------------------------------------------

enum class Kind { Text, Integer, Numeric, Boolean, Date, Timestamp, Other };

struct ColumnInfo {
  std::string name;  // UTF-8, as the database names it
  Kind kind = Kind::Text;
  int scale = -1;        // declared decimals of a numeric column; -1: none declared
  std::string typeName;  // for notes
};

char TypeLetter(Kind kind) {
  switch (kind) {
    case Kind::Integer:
    case Kind::Numeric:
      return 'N';
    case Kind::Boolean:
      return 'L';
    case Kind::Date:
    case Kind::Timestamp:
      return 'D';
    default:
      return 'C';
  }
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain decimal number: an optional sign, digits, and an optional point
// followed by digits. Sets decimals to the digits after the point.
bool PlainNumber(std::string_view text, int& decimals) {
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  const size_t point = text.find('.');
  if (point == std::string_view::npos) {
    decimals = 0;
    return AllDigits(text);
  }
  decimals = static_cast<int>(text.size() - point - 1);
  return AllDigits(text.substr(0, point)) && AllDigits(text.substr(point + 1));
}

bool LooksLikeDate(std::string_view t) {
  return t.size() >= 10 && AllDigits(t.substr(0, 4)) && t[4] == '-' && AllDigits(t.substr(5, 2)) &&
         t[7] == '-' && AllDigits(t.substr(8, 2));
}

bool LooksLikeTime(std::string_view t) {
  return t.size() >= 8 && AllDigits(t.substr(0, 2)) && t[2] == ':' && AllDigits(t.substr(3, 2)) &&
         t[5] == ':' && AllDigits(t.substr(6, 2));
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The text a value of this column stands for in the working table. False
// when the value is not of the column's kind (a text in an SQLite INTEGER
// column, a NaN): out is then the value's text as it stands, and the field
// is kept as text.
bool Render(const ColumnInfo& column, std::string_view raw, std::string& out, int& decimals) {
  decimals = 0;
  switch (column.kind) {
    case Kind::Text:
    case Kind::Other:
      out.assign(raw);
      return true;
    case Kind::Integer:
      out.assign(raw);
      return PlainNumber(raw, decimals) && decimals == 0;
    case Kind::Numeric:
      out.assign(raw);
      if (!PlainNumber(raw, decimals)) return false;
      // A value stored with fewer decimals than declared (SQLite keeps 12.5
      // in a DECIMAL(10,2)) is shown with the declared ones, as PostgreSQL
      // shows it.
      if (column.scale > decimals) {
        if (decimals == 0) out += '.';
        out.append(static_cast<size_t>(column.scale - decimals), '0');
        decimals = column.scale;
      }
      return true;
    case Kind::Boolean: {
      const std::string lower = Lower(raw);
      if (lower == "t" || lower == "true" || lower == "1") {
        out = "T";
      } else if (lower == "f" || lower == "false" || lower == "0") {
        out = "F";
      } else {
        out.assign(raw);
        return false;
      }
      return true;
    }
    case Kind::Date:
      out.assign(raw);
      return raw.size() == 10 && LooksLikeDate(raw);
    case Kind::Timestamp:
      if (raw.size() == 10 && LooksLikeDate(raw)) {
        out = std::string(raw) + " 00:00:00";
        return true;
      }
      if (raw.size() >= 19 && LooksLikeDate(raw) && (raw[10] == ' ' || raw[10] == 'T') &&
          LooksLikeTime(raw.substr(11))) {
        out = std::string(raw.substr(0, 10)) + " " + std::string(raw.substr(11, 8));
        return true;
      }
      out.assign(raw);
      return false;
  }
  return false;
}

// What one column's values showed while they were read.
struct ColumnSeen {
  int64_t firstOdd = 0;  // the first row whose value was not of the column's kind; 0: none
  std::string odd;       // that value
  int decimals = 0;      // the most decimals of a number
};

// --- the engines -------------------------------------------------------------------

// One row of a result: the values as text, nullptr for NULL.
using RowFn = std::function<void(const std::vector<const char*>& values, const std::vector<size_t>& lengths)>;

class Engine {
 public:
  virtual ~Engine() = default;
  virtual const char* Reader() const = 0;
  // The tables and views, as they are named to read them.
  virtual std::vector<std::string> Tables() = 0;
  // The FROM text of a table named as Tables() names it; empty when there is none.
  virtual std::string Relation(const std::string& table) = 0;
  virtual std::vector<ColumnInfo> Columns(const std::string& relation) = 0;
  // The expression of the database's own row identity, or empty.
  virtual std::string RowIdentity(const std::string& relation) = 0;
  virtual std::string QuoteIdentifier(const std::string& name) = 0;
  // Runs a query, handing over each row as it comes; params are the texts
  // of its parameters, numbered from 1 as Parameter(n) writes them.
  virtual void Stream(const std::string& sql, const RowFn& row,
                      const std::vector<std::string>& params = {}) = 0;
  // The expression of a quoted column that a WHERE compares with the texts
  // the engine gives for it, passed as parameters: those texts read back
  // into a value of the column's own type where the engine types
  // parameters by what they meet, the column's text where it does not.
  virtual std::string Comparable(const std::string& column) const = 0;
  // The placeholder of parameter n (1-based) in the engine's SQL.
  virtual std::string Parameter(size_t n) const = 0;
  // A set of texts as one parameter, however many there are (an engine
  // takes a few tens of thousands of parameters at most), and the
  // condition that a quoted column holds one of them, the set being
  // parameter n.
  virtual std::string ValueSet(const std::vector<std::string>& texts) const = 0;
  virtual std::string InValueSet(const std::string& column, size_t n) const = 0;
  const std::string& Shown() const { return shown_; }

 protected:
  std::string shown_;  // the source as messages show it
};

// --- PostgreSQL ---

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string FirstLines(const char* message) {
  std::string text = message == nullptr ? "" : message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

class Postgres : public Engine {
 public:
  explicit Postgres(const std::string& uri) {
    shown_ = ConnectionTextWithoutPassword(uri);
    if (HoldsPassword(uri)) throw FileError(NoPasswordInText());
    // Later keywords override the URI's: the texts come as UTF-8 whatever
    // the server's encoding; a connect timeout the URI does not set
    // itself keeps an unreachable host from holding the program forever.
    const char* keywords[] = {"connect_timeout", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {"10", uri.c_str(), "UTF8", "vorn", nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (conn_ == nullptr) throw FileError("Could not connect to " + Quoted(shown_) + ": out of memory.");
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string said = FirstLines(PQerrorMessage(conn_));
      PQfinish(conn_);
      conn_ = nullptr;
      throw FileError(ConnectMessage(said));
    }
    Command("SET DateStyle TO ISO, YMD");
    // One snapshot for everything read, and nothing written.
    Command("BEGIN TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }
  ~Postgres() override {
    if (conn_ != nullptr) PQfinish(conn_);
  }

  const char* Reader() const override { return "postgresql"; }

  std::vector<std::string> Tables() override {
    std::vector<std::string> names;
    for (const Table& t : Catalogue()) names.push_back(t.shown);
    return names;
  }

  std::string Relation(const std::string& table) override {
    for (const Table& t : Catalogue())
      if (t.shown == table || t.schema + "." + t.name == table)
        return QuoteIdentifier(t.schema) + "." + QuoteIdentifier(t.name);
    return {};
  }

  std::vector<ColumnInfo> Columns(const std::string& relation) override {
    Result prepared(PQprepare(conn_, "", ("SELECT * FROM " + relation).c_str(), 0, nullptr));
    Check(prepared.get(), PGRES_COMMAND_OK);
    Result described(PQdescribePrepared(conn_, ""));
    Check(described.get(), PGRES_COMMAND_OK);
    std::vector<ColumnInfo> columns;
    for (int c = 0; c < PQnfields(described.get()); ++c) {
      ColumnInfo column;
      column.name = PQfname(described.get(), c);
      const Oid type = PQftype(described.get(), c);
      const int modifier = PQfmod(described.get(), c);
      switch (type) {
        case 16:
          column.kind = Kind::Boolean;
          break;
        case 20:
        case 21:
        case 23:
          column.kind = Kind::Integer;
          break;
        case 1700:
          column.kind = Kind::Numeric;
          if (modifier >= 4) column.scale = (modifier - 4) & 0xFFFF;
          break;
        case 700:
        case 701:
          column.kind = Kind::Numeric;
          break;
        case 18:
        case 19:
        case 25:
        case 1042:
        case 1043:
          column.kind = Kind::Text;
          break;
        case 1082:
          column.kind = Kind::Date;
          break;
        case 1114:
        case 1184:
          column.kind = Kind::Timestamp;
          break;
        default:
          column.kind = Kind::Other;
          column.typeName = TypeName(type, modifier);
      }
      columns.push_back(std::move(column));
    }
    return columns;
  }

  std::string RowIdentity(const std::string&) override { return {}; }

  std::string QuoteIdentifier(const std::string& name) override {
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (quoted == nullptr) throw FileError(Quoted(shown_) + ": " + FirstLines(PQerrorMessage(conn_)));
    std::string text = quoted;
    PQfreemem(quoted);
    return text;
  }

  std::string Parameter(size_t n) const override { return "$" + std::to_string(n); }
  // A char(n) value cast to text loses its padding, which its own text
  // keeps: the parameters take the column's type instead.
  std::string Comparable(const std::string& column) const override { return column; }
  // An array literal, each element quoted; the server reads it as an array
  // of the column's own type.
  std::string ValueSet(const std::vector<std::string>& texts) const override {
    std::string set = "{";
    for (const std::string& text : texts) {
      set += set.size() == 1 ? "\"" : ",\"";
      for (char c : text) {
        if (c == '"' || c == '\\') set += '\\';
        set += c;
      }
      set += '"';
    }
    return set + "}";
  }
  std::string InValueSet(const std::string& column, size_t n) const override {
    return Comparable(column) + " = ANY(" + Parameter(n) + ")";
  }

  void Stream(const std::string& sql, const RowFn& row,
              const std::vector<std::string>& params = {}) override {
    std::vector<const char*> texts;
    for (const std::string& param : params) texts.push_back(param.c_str());
    if (PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(texts.size()), nullptr, texts.data(), nullptr,
                          nullptr, 0) == 0)
      throw FileError(LostMessage(FirstLines(PQerrorMessage(conn_))));
    // One row at a time: the result is never held whole by libpq.
    PQsetSingleRowMode(conn_);
    std::vector<const char*> values;
    std::vector<size_t> lengths;
    std::string failure;
    for (;;) {
      Result result(PQgetResult(conn_));
      if (!result) break;
      const ExecStatusType status = PQresultStatus(result.get());
      if (!failure.empty()) continue;  // drain what is left after a failure
      if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
        const int fields = PQnfields(result.get());
        values.resize(static_cast<size_t>(fields));
        lengths.resize(static_cast<size_t>(fields));
        for (int r = 0; r < PQntuples(result.get()); ++r) {
          for (int c = 0; c < fields; ++c) {
            const bool null = PQgetisnull(result.get(), r, c) != 0;
            values[static_cast<size_t>(c)] = null ? nullptr : PQgetvalue(result.get(), r, c);
            lengths[static_cast<size_t>(c)] = null ? 0 : static_cast<size_t>(PQgetlength(result.get(), r, c));
          }
          try {
            row(values, lengths);
          } catch (...) {
            // Stop reading: a cancel or a refusal. The connection is
            // closed with the engine, which also ends the query.
            throw;
          }
        }
      } else {
        failure = FirstLines(PQresultErrorMessage(result.get()));
        if (failure.empty()) failure = FirstLines(PQerrorMessage(conn_));
        if (failure.empty()) failure = PQresStatus(status);
      }
    }
    if (!failure.empty()) throw FileError(LostMessage(failure));
  }

 private:
  struct Table {
    std::string schema, name, shown;
  };

  std::vector<Table> Catalogue() {
    std::vector<Table> tables;
    Stream(
        "SELECT n.nspname, c.relname, pg_catalog.pg_table_is_visible(c.oid) FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN ('r','v','m','p','f') "
        "AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' ORDER BY 1, 2",
        [&](const std::vector<const char*>& v, const std::vector<size_t>&) {
          Table t{v[0], v[1], ""};
          t.shown = std::strcmp(v[2], "t") == 0 ? t.name : t.schema + "." + t.name;
          tables.push_back(std::move(t));
        });
    return tables;
  }

  std::string TypeName(Oid type, int modifier) {
    const std::string oid = std::to_string(type), mod = std::to_string(modifier);
    const char* params[] = {oid.c_str(), mod.c_str()};
    Result result(PQexecParams(conn_, "SELECT pg_catalog.format_type($1::oid, $2::int)", 2, nullptr, params,
                               nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) return "type " + oid;
    return PQgetvalue(result.get(), 0, 0);
  }

  void Command(const char* sql) {
    Result result(PQexec(conn_, sql));
    Check(result.get(), PGRES_COMMAND_OK);
  }

  void Check(PGresult* result, ExecStatusType wanted) {
    if (PQresultStatus(result) == wanted) return;
    std::string said = FirstLines(PQresultErrorMessage(result));
    if (said.empty()) said = FirstLines(PQerrorMessage(conn_));
    throw FileError(LostMessage(said));
  }

  std::string ConnectMessage(const std::string& said) const {
    const std::string head = "Could not connect to " + Quoted(shown_);
    if (said.find("password") != std::string::npos || said.find("authentication") != std::string::npos) {
      return head +
             ": the server refused the login. Give the password through ~/.pgpass, PGPASSWORD or a service "
             "file, and check the user's name. (The server said: " +
             said + ")";
    }
    if (said.find("does not exist") != std::string::npos)
      return head + ": " + said + ". Check the names in the connection text.";
    return head + ": is the server running, and does it accept connections on that host and port? (" + said +
           ")";
  }

  std::string LostMessage(const std::string& said) const {
    if (PQstatus(conn_) != CONNECTION_OK) {
      return "The connection to " + Quoted(shown_) + " was lost: is the server still running? (" + said + ")";
    }
    return Quoted(shown_) + ": the server refused the request: " + said;
  }

  PGconn* conn_ = nullptr;
};

// --- SQLite ---

class Sqlite : public Engine {
 public:
  explicit Sqlite(const std::string& path) {
    // A text in libpq's keyword form is no file's path; with a password it
    // is refused, as a URI with one is, before any message could show it.
    shown_ = ConnectionTextWithoutPassword(path);
    if (shown_ != path) throw FileError(NoPasswordInText());
    uint64_t size = 0;
    close(OpenRegularFile(path, size, "an SQLite database"));
    // A name that starts like a URI is a file name here.
    const std::string name = StartsWith(path, "file:") ? "./" + path : path;
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const std::string said = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw FileError(Quoted(path) + " cannot be opened as an SQLite database: " + said + ".");
    }
    Exec("PRAGMA query_only = 1");
    // One snapshot for everything read.
    Exec("BEGIN");
  }
  ~Sqlite() override {
    if (db_ != nullptr) sqlite3_close(db_);
  }

  const char* Reader() const override { return "sqlite"; }

  std::vector<std::string> Tables() override {
    std::vector<std::string> names;
    views_.clear();
    Stream(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\' ORDER BY name",
        [&](const std::vector<const char*>& v, const std::vector<size_t>&) {
          names.emplace_back(v[0]);
          if (std::strcmp(v[1], "view") == 0) views_.push_back(QuoteIdentifier(v[0]));
        });
    return names;
  }

  std::string Relation(const std::string& table) override {
    for (const std::string& name : Tables())
      if (name == table) return QuoteIdentifier(name);
    return {};
  }

  std::vector<ColumnInfo> Columns(const std::string& relation) override {
    Statement statement(*this, "SELECT * FROM " + relation);
    std::vector<ColumnInfo> columns;
    for (int c = 0; c < sqlite3_column_count(statement.get()); ++c) {
      ColumnInfo column;
      column.name = sqlite3_column_name(statement.get(), c);
      const char* declared = sqlite3_column_decltype(statement.get(), c);
      const std::string type = declared == nullptr ? "" : Upper(declared);
      column.typeName = declared == nullptr ? "no declared type" : declared;
      if (type.find("INT") != std::string::npos) {
        column.kind = Kind::Integer;
      } else if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
                 type.find("TEXT") != std::string::npos) {
        column.kind = Kind::Text;
      } else if (type.find("BOOL") != std::string::npos) {
        column.kind = Kind::Boolean;
      } else if (type.find("DATETIME") != std::string::npos || type.find("TIMESTAMP") != std::string::npos) {
        column.kind = Kind::Timestamp;
      } else if (type.find("DATE") != std::string::npos) {
        column.kind = Kind::Date;
      } else if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
                 type.find("DOUB") != std::string::npos) {
        column.kind = Kind::Numeric;
      } else if (type.find("NUMERIC") != std::string::npos || type.find("DECIMAL") != std::string::npos ||
                 type.find("NUMBER") != std::string::npos) {
        column.kind = Kind::Numeric;
        const size_t comma = type.find(',');
        if (comma != std::string::npos) column.scale = std::atoi(type.c_str() + comma + 1);
        if (comma == std::string::npos && type.find('(') != std::string::npos) column.scale = 0;
      } else {
        column.kind = Kind::Other;
      }
      columns.push_back(std::move(column));
    }
    return columns;
  }

  std::string RowIdentity(const std::string& relation) override {
    // Views and tables WITHOUT ROWID have none.
    if (std::find(views_.begin(), views_.end(), relation) != views_.end()) return {};
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT rowid FROM " + relation + " LIMIT 0";
    const bool has = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    sqlite3_finalize(statement);
    return has ? "rowid" : "";
  }

  std::string QuoteIdentifier(const std::string& name) override {
    std::string quoted = "\"";
    for (char c : name) {
      if (c == '"') quoted += '"';
      quoted += c;
    }
    return quoted + "\"";
  }

  std::string Parameter(size_t n) const override { return "?" + std::to_string(n); }
  // A column without a declared type compares the number 5 and the text
  // '5' as different: compare texts, as the rows are read.
  std::string Comparable(const std::string& column) const override { return "CAST(" + column + " AS TEXT)"; }
  // A JSON array of strings, whose elements json_each gives back as texts.
  std::string ValueSet(const std::vector<std::string>& texts) const override {
    std::string set = "[";
    for (const std::string& text : texts) {
      set += set.size() == 1 ? "\"" : ",\"";
      for (char c : text) {
        if (c == '"' || c == '\\') {
          set += '\\';
          set += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          set += escaped;
        } else {
          set += c;
        }
      }
      set += '"';
    }
    return set + "]";
  }
  std::string InValueSet(const std::string& column, size_t n) const override {
    return Comparable(column) + " IN (SELECT value FROM json_each(" + Parameter(n) + "))";
  }

  void Stream(const std::string& sql, const RowFn& row,
              const std::vector<std::string>& params = {}) override {
    Statement statement(*this, sql);
    for (size_t k = 0; k < params.size(); ++k)
      if (sqlite3_bind_text(statement.get(), static_cast<int>(k) + 1, params[k].data(),
                            static_cast<int>(params[k].size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw FileError(Quoted(shown_) + " cannot be read: " + sqlite3_errmsg(db_) + ".");
    const int fields = sqlite3_column_count(statement.get());
    std::vector<const char*> values(static_cast<size_t>(fields));
    std::vector<size_t> lengths(static_cast<size_t>(fields));
    std::vector<std::string> held(static_cast<size_t>(fields));
    for (;;) {
      const int step = sqlite3_step(statement.get());
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW)
        throw FileError(Quoted(shown_) + " cannot be read: " + sqlite3_errmsg(db_) + ".");
      for (int c = 0; c < fields; ++c) {
        const auto slot = static_cast<size_t>(c);
        if (sqlite3_column_type(statement.get(), c) == SQLITE_NULL) {
          values[slot] = nullptr;
          lengths[slot] = 0;
          continue;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
        lengths[slot] = static_cast<size_t>(sqlite3_column_bytes(statement.get(), c));
        values[slot] = text == nullptr ? "" : text;
      }
      row(values, lengths);
    }
  }

 private:
  struct Statement {
    Statement(Sqlite& owner, const std::string& sql) {
      if (sqlite3_prepare_v2(owner.db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw FileError(Quoted(owner.shown_) + " cannot be read: " + sqlite3_errmsg(owner.db_) + ".");
    }
    ~Statement() { sqlite3_finalize(statement); }
    sqlite3_stmt* get() const { return statement; }
    sqlite3_stmt* statement = nullptr;
  };

  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string said = error != nullptr ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw FileError(Quoted(shown_) + " cannot be read: " + said + ".");
    }
  }

  sqlite3* db_ = nullptr;
  std::vector<std::string> views_;  // quoted, as Tables() last found them
};

std::unique_ptr<Engine> Connect(const std::string& source) {
  if (IsPostgresUri(source)) return std::make_unique<Postgres>(source);
  return std::make_unique<Sqlite>(source);
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// A table of an engine opened for reading or counting: its FROM text, its
// columns and the expression that orders its rows.
struct OpenTable {
  std::unique_ptr<Engine> engine;
  std::string name;      // as the user named it (or the only table)
  std::string relation;  // quoted
  std::vector<ColumnInfo> columns;
  std::string order;        // the expression of the row order
  bool orderIsKey = false;  // ordered by a key column the user named
  bool keyIsInteger = false;
};

OpenTable Open(const DatabaseRequest& request) {
  OpenTable open;
  open.engine = Connect(request.source);
  Engine& engine = *open.engine;
  const std::string where = Quoted(engine.Shown());
  open.name = request.table;
  if (open.name.empty()) {
    const std::vector<std::string> tables = engine.Tables();
    if (tables.empty()) throw FileError(where + " holds no table or view.\nNothing was loaded.");
    if (tables.size() > 1)
      throw FileError(where + " holds several tables and views (" + Joined(tables) +
                      "); name the one to read (--table NAME).\nNothing was loaded.");
    open.name = tables.front();
  }
  open.relation = engine.Relation(open.name);
  if (open.relation.empty()) {
    const std::vector<std::string> tables = engine.Tables();
    throw FileError(where + " has no table or view named \"" + open.name + "\"" +
                    (tables.empty() ? "; it holds none" : "; it holds " + Joined(tables)) +
                    ".\nNothing was loaded.");
  }
  open.columns = engine.Columns(open.relation);
  if (open.columns.empty())
    throw FileError("Table \"" + open.name + "\" of " + where + " has no columns.\nNothing was loaded.");

  const std::string table = "Table \"" + open.name + "\" of " + where;
  if (!request.orderBy.empty()) {
    const auto key = std::find_if(open.columns.begin(), open.columns.end(),
                                  [&](const ColumnInfo& c) { return c.name == request.orderBy; });
    if (key == open.columns.end())
      throw FileError(table + " has no column \"" + request.orderBy +
                      "\" to order its rows by.\nNothing was loaded.");
    open.order = engine.QuoteIdentifier(key->name);
    open.orderIsKey = true;
    open.keyIsInteger = key->kind == Kind::Integer;
    // A key that repeats or is empty leaves the order of some rows to the
    // engine's whim, and row numbers would change from one run to the next.
    int64_t rows = 0, filled = 0, distinct = 0;
    engine.Stream("SELECT COUNT(*), COUNT(" + open.order + "), COUNT(DISTINCT " + open.order + ") FROM " +
                      open.relation,
                  [&](const std::vector<const char*>& v, const std::vector<size_t>&) {
                    rows = std::atoll(v[0]);
                    filled = std::atoll(v[1]);
                    distinct = std::atoll(v[2]);
                  });
    if (filled < rows)
      throw FileError(
          table + ": the key column \"" + request.orderBy +
          "\" is empty (NULL) in some rows, so it cannot give the order of the rows; choose a column "
          "that every row fills with a value of its own.\nNothing was loaded.");
    if (distinct < filled)
      throw FileError(
          table + ": the key column \"" + request.orderBy +
          "\" holds the same value in several rows, so it cannot give the order of the rows; choose "
          "a column whose values are all different.\nNothing was loaded.");
  } else {
    open.order = engine.RowIdentity(open.relation);
    if (open.order.empty())
      throw FileError(
          table +
          " has no row identity that gives the order of its rows; name a key column to "
          "order them by (the key column of \"From a database...\", --order-by COLUMN in vorn-batch).\n"
          "Nothing was loaded.");
  }
  return open;
}

std::string SelectList(Engine& engine, const std::vector<ColumnInfo>& columns,
                       const std::vector<int>& which) {
  std::string list;
  for (int c : which)
    list += (list.empty() ? "" : ", ") + engine.QuoteIdentifier(columns[static_cast<size_t>(c)].name);
  return list;
}

std::vector<int> AllColumns(size_t count) {
  std::vector<int> all(count);
  for (size_t c = 0; c < count; ++c) all[c] = static_cast<int>(c);
  return all;
}

std::string OddNote(const ColumnInfo& column, const ColumnSeen& seen, const char* wanted) {
  return "Field " + column.name + " is read as text: row " + std::to_string(seen.firstOdd) + " holds \"" +
         seen.odd + "\", which is not " + wanted + ".";
}

const char* KindWanted(Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return "a whole number";
    case Kind::Numeric:
      return "a plain decimal number";
    case Kind::Boolean:
      return "true or false";
    case Kind::Date:
      return "a date (YYYY-MM-DD)";
    case Kind::Timestamp:
      return "a date and time (YYYY-MM-DD HH:MM:SS)";
    default:
      return "text";
  }
}

}  // namespace

// --- the interface -------------------------------------------------------------------

bool IsPostgresUri(const std::string& source) {
  return StartsWith(source, "postgresql://") || StartsWith(source, "postgres://");
}

bool IsDatabaseSource(const std::string& source) { return IsPostgresUri(source) || IsSqliteFile(source); }

std::string ConnectionTextWithoutPassword(const std::string& source) {
  if (!IsPostgresUri(source)) return KeywordsWithoutPassword(source);
  std::string text = source;
  size_t length = 0;
  for (size_t parameter; (parameter = PasswordParameter(text, length)) != std::string::npos;) {
    // Drop the parameter and the & or ? that joins it.
    size_t from = parameter, count = length;
    if (from + count < text.size()) {
      ++count;  // its '&'
    } else {
      --from;  // the '?' or '&' before it
      ++count;
    }
    text.erase(from, count);
  }
  size_t begin = 0, end = 0;
  if (UserPart(text, begin, end)) {
    const size_t colon = text.find(':', begin);
    if (colon < end) text.erase(colon, end - colon);
  }
  return text;
}

std::string RecentEntryOf(const DatabaseRequest& request) {
  // nlohmann::json keeps its keys sorted: one text for one table.
  const nlohmann::json entry = {{"source", ConnectionTextWithoutPassword(request.source)},
                                {"table", request.table},
                                {"order_by", request.orderBy}};
  return entry.dump();
}

bool DatabaseOfRecentEntry(const std::string& entry, DatabaseRequest& request) {
  if (!StartsWith(entry, "{")) return false;
  const nlohmann::json object = nlohmann::json::parse(entry, nullptr, false);
  if (!object.is_object() || !object.contains("source") || !object["source"].is_string()) return false;
  const auto text = [&](const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  request.source = text("source");
  request.table = text("table");
  request.orderBy = text("order_by");
  return !request.source.empty();
}

std::string RecentCaptionOf(const DatabaseRequest& request) {
  const std::string database = IsPostgresUri(request.source)
                                   ? request.source
                                   : std::filesystem::path(request.source).filename().string();
  return request.table.empty() ? database : request.table + " in " + database;
}

std::string RecentPlaceOf(const DatabaseRequest& request) {
  std::string where = request.source;
  if (!request.table.empty()) where += ", table " + request.table;
  if (!request.orderBy.empty()) where += ", rows in the order of " + request.orderBy;
  return where;
}

std::vector<std::string> DatabaseTables(const std::string& source) { return Connect(source)->Tables(); }

std::vector<std::string> DatabaseColumns(const std::string& source, const std::string& table) {
  std::unique_ptr<Engine> engine = Connect(source);
  const std::string relation = engine->Relation(table);
  if (relation.empty())
    throw FileError(Quoted(engine->Shown()) + " has no table or view named \"" + table + "\".");
  std::vector<std::string> names;
  for (const ColumnInfo& column : engine->Columns(relation)) names.push_back(column.name);
  return names;
}

std::shared_ptr<WorkTable> ReadDatabaseTable(const DatabaseRequest& request, std::vector<std::string>* notes,
                                             StepProgress* progress) {
  OpenTable open = Open(request);
  Engine& engine = *open.engine;
  const std::vector<ColumnInfo>& columns = open.columns;
  std::vector<FieldDef> fields;
  for (const ColumnInfo& column : columns) fields.push_back({column.name, TypeLetter(column.kind), 0, 0});
  auto table = std::make_shared<WorkTable>(std::move(fields));
  std::vector<ColumnSeen> seen(columns.size());
  std::vector<uint32_t> codes(columns.size());
  std::string text;
  int64_t rows = 0;
  SetStage(progress, "Reading the rows of " + open.name);
  engine.Stream(
      "SELECT " + SelectList(engine, columns, AllColumns(columns.size())) + " FROM " + open.relation +
          " ORDER BY " + open.order,
      [&](const std::vector<const char*>& values, const std::vector<size_t>& lengths) {
        ++rows;
        if (rows > std::numeric_limits<int32_t>::max())
          throw FileError(Quoted(engine.Shown()) + ": table \"" + open.name +
                          "\" has more rows than a working table can hold (2,147,483,647); count it "
                          "in the database instead.\nNothing was loaded.");
        for (size_t c = 0; c < columns.size(); ++c) {
          int decimals = 0;
          if (values[c] == nullptr) {
            text.clear();
          } else if (!Render(columns[c], std::string_view(values[c], lengths[c]), text, decimals)) {
            if (seen[c].firstOdd == 0) {
              seen[c].firstOdd = rows;
              seen[c].odd = text;
            }
          }
          seen[c].decimals = std::max(seen[c].decimals, decimals);
          codes[c] = table->Encode(static_cast<int>(c), text);
        }
        table->AppendCodes(codes.data());
        if ((rows & 4095) == 0) {
          CheckStop(progress);
          AdvanceProgress(progress, 4096);
        }
      });
  table->FinishLoading();
  CodePage utf8("UTF-8");
  readers::ConvertTableToCp1252(*table, utf8, engine.Shown() + " (table " + open.name + ")");

  std::vector<std::string> found;
  for (size_t c = 0; c < columns.size(); ++c) {
    FieldDef def = table->Field(static_cast<int>(c));
    const ColumnInfo& column = columns[c];
    if (seen[c].firstOdd > 0 && column.kind != Kind::Text && column.kind != Kind::Other) {
      def.Type = 'C';
      found.push_back(OddNote(column, seen[c], KindWanted(column.kind)));
    }
    if (column.kind == Kind::Other)
      found.push_back("Field " + column.name + " (" + column.typeName + ") is read as its text form.");
    size_t width = 1;
    for (const std::string& value : table->Distinct(static_cast<int>(c)))
      width = std::max(width, value.size());
    def.Width = static_cast<int>(std::min<size_t>(width, std::numeric_limits<int>::max()));
    if (def.Type == 'N') def.Decimals = column.scale >= 0 ? column.scale : seen[c].decimals;
    table->SetFieldDef(static_cast<int>(c), std::move(def));
  }
  table->SetOrigin({engine.Reader(), "utf-8"});
  if (notes != nullptr) *notes = std::move(found);
  return table;
}

std::vector<std::string> LoadDatabaseTable(AnalysisState& state, const DatabaseRequest& request,
                                           StepProgress* progress) {
  std::vector<std::string> notes;
  auto table = ReadDatabaseTable(request, &notes, progress);
  const std::string table_name =
      request.table.empty() ? ConnectionTextWithoutPassword(request.source) : request.table;
  SetWorkDataSet(state, std::move(table), table_name);
  return notes;
}

// --- counting in the database -------------------------------------------------------

struct DatabaseCounter::Impl {
  OpenTable open;
  std::vector<FieldDef> fields;
  // The stored forms of each column's values, by the text they render to:
  // the texts the database gives for the column, and whether NULL
  // (which renders empty) is one of them. Looked up once per column.
  struct Stored {
    std::vector<std::string> texts;
    bool null = false;
  };
  std::map<int, std::map<std::string, Stored>> stored;

  const std::map<std::string, Stored>& StoredOf(int col);
  // The WHERE text of a condition, its parameters appended to params.
  std::string Where(const RowCondition& where, std::vector<std::string>& params);
};

const std::map<std::string, DatabaseCounter::Impl::Stored>& DatabaseCounter::Impl::StoredOf(int col) {
  const auto found = stored.find(col);
  if (found != stored.end()) return found->second;
  Engine& engine = *open.engine;
  const ColumnInfo& column = open.columns.at(static_cast<size_t>(col));
  std::map<std::string, Stored> forms;
  std::string rendered;
  engine.Stream("SELECT " + engine.Comparable(engine.QuoteIdentifier(column.name)) + " FROM " +
                    open.relation + " GROUP BY 1",
                [&](const std::vector<const char*>& v, const std::vector<size_t>& lengths) {
                  int decimals = 0;
                  if (v[0] == nullptr) {
                    forms[""].null = true;
                    return;
                  }
                  const std::string_view raw(v[0], lengths[0]);
                  Render(column, raw, rendered, decimals);
                  forms[rendered].texts.emplace_back(raw);
                });
  return stored.emplace(col, std::move(forms)).first->second;
}

std::string DatabaseCounter::Impl::Where(const RowCondition& where, std::vector<std::string>& params) {
  Engine& engine = *open.engine;
  std::string text;
  for (const RowTerm& term : where) {
    const std::string column = engine.QuoteIdentifier(open.columns.at(static_cast<size_t>(term.column)).name);
    const std::map<std::string, Stored>& forms = StoredOf(term.column);
    // The term's stored texts go as one parameter, so that a term of any
    // number of values is one comparison and never spliced into the SQL.
    std::vector<std::string> texts;
    bool null = false;
    for (const std::string& value : term.values) {
      const auto found = forms.find(value);
      if (found == forms.end()) continue;
      null = null || found->second.null;
      texts.insert(texts.end(), found->second.texts.begin(), found->second.texts.end());
    }
    std::string held;
    if (!texts.empty()) {
      params.push_back(engine.ValueSet(texts));
      held = engine.InValueSet(column, params.size());
    }
    if (null) held += (held.empty() ? "" : " OR ") + column + " IS NULL";
    if (held.empty()) held = "1 = 0";
    text += (text.empty() ? "(" : " AND (") + held + ")";
  }
  return text;
}

DatabaseCounter::DatabaseCounter(const DatabaseRequest& request) : impl_(std::make_unique<Impl>()) {
  impl_->open = Open(request);
  CodePage utf8("UTF-8");
  const std::string where = impl_->open.engine->Shown() + " (table " + impl_->open.name + ")";
  for (size_t c = 0; c < impl_->open.columns.size(); ++c) {
    const ColumnInfo& column = impl_->open.columns[c];
    impl_->fields.push_back(
        {readers::ConvertTextToCp1252(column.name, utf8, where, "the name of field " + std::to_string(c + 1)),
         TypeLetter(column.kind), 0, 0});
  }
}

DatabaseCounter::~DatabaseCounter() = default;

const std::vector<FieldDef>& DatabaseCounter::Fields() const { return impl_->fields; }
const std::string& DatabaseCounter::SourceName() const { return impl_->open.engine->Shown(); }
const std::string& DatabaseCounter::TableName() const { return impl_->open.name; }

int64_t DatabaseCounter::RowCount() {
  int64_t rows = 0;
  impl_->open.engine->Stream(
      "SELECT COUNT(*) FROM " + impl_->open.relation,
      [&](const std::vector<const char*>& v, const std::vector<size_t>&) { rows = std::atoll(v[0]); });
  return rows;
}

int64_t DatabaseCounter::CountWhere(const RowCondition& where) {
  std::vector<std::string> params;
  const std::string condition = impl_->Where(where, params);
  int64_t rows = 0;
  impl_->open.engine->Stream(
      "SELECT COUNT(*) FROM " + impl_->open.relation + (condition.empty() ? "" : " WHERE " + condition),
      [&](const std::vector<const char*>& v, const std::vector<size_t>&) { rows = std::atoll(v[0]); },
      params);
  return rows;
}

std::vector<int64_t> DatabaseCounter::RowNumbers(const RowCondition& where) {
  OpenTable& open = impl_->open;
  std::vector<std::string> params;
  std::string condition = impl_->Where(where, params);
  if (condition.empty()) condition = "1 = 1";
  // Every row is numbered in the order first, then the condition picks:
  // the subquery names only its own two columns, so no column of the
  // table can be mistaken for them.
  const std::string sql = "SELECT r FROM (SELECT ROW_NUMBER() OVER (ORDER BY " + open.order +
                          ") AS r, CASE WHEN " + condition + " THEN 1 ELSE 0 END AS m FROM " + open.relation +
                          ") AS rows_ WHERE m = 1 ORDER BY r";
  std::vector<int64_t> rows;
  open.engine->Stream(
      sql,
      [&](const std::vector<const char*>& v, const std::vector<size_t>&) {
        rows.push_back(std::atoll(v[0]));
      },
      params);
  return rows;
}

std::vector<GroupCount> DatabaseCounter::Count(const std::vector<int>& columns, const RowCondition& where) {
  OpenTable& open = impl_->open;
  Engine& engine = *open.engine;
  // The position of a row in the order: the row identity or an integer key
  // order the groups as their ranks would, without ranking every row.
  const bool rank = open.orderIsKey && !open.keyIsInteger;
  std::string inner = "SELECT ";
  std::string groups;
  for (size_t k = 0; k < columns.size(); ++k) {
    const std::string alias = "g" + std::to_string(k);
    inner +=
        engine.QuoteIdentifier(open.columns.at(static_cast<size_t>(columns[k])).name) + " AS " + alias + ", ";
    groups += (k == 0 ? "" : ", ") + alias;
  }
  inner += rank ? "ROW_NUMBER() OVER (ORDER BY " + open.order + ") AS r" : open.order + " AS r";
  inner += " FROM " + open.relation;
  std::vector<std::string> params;
  const std::string condition = impl_->Where(where, params);
  if (!condition.empty()) inner += " WHERE " + condition;
  const std::string sql =
      "SELECT " + groups + ", COUNT(*), MIN(r) FROM (" + inner + ") AS rows_ GROUP BY " + groups;

  std::map<std::vector<std::string>, size_t> index;
  std::vector<GroupCount> counted;
  GroupCount group;
  group.values.resize(columns.size());
  engine.Stream(
      sql,
      [&](const std::vector<const char*>& v, const std::vector<size_t>& lengths) {
        for (size_t k = 0; k < columns.size(); ++k) {
          int decimals = 0;
          if (v[k] == nullptr)
            group.values[k].clear();
          else
            Render(open.columns[static_cast<size_t>(columns[k])], std::string_view(v[k], lengths[k]),
                   group.values[k], decimals);
        }
        group.count = std::atoll(v[columns.size()]);
        group.firstRow = std::atoll(v[columns.size() + 1]);
        // Values that render alike (an SQLite REAL 12.5 and a text 12.50) are
        // one value of the working table, so they are one group here too.
        const auto [at, fresh] = index.try_emplace(group.values, counted.size());
        if (fresh) {
          counted.push_back(group);
        } else {
          GroupCount& same = counted[at->second];
          same.count += group.count;
          same.firstRow = std::min(same.firstRow, group.firstRow);
        }
      },
      params);
  return counted;
}

ValueFreqs FieldValueFreqsInDatabase(DatabaseCounter& counter, int col, const TextCollator& collator) {
  const std::vector<FieldDef>& fields = counter.Fields();
  if (col < 0 || col >= static_cast<int>(fields.size()))
    throw VornError("The table has no column " + std::to_string(col + 1) + " (its columns are 1 to " +
                    std::to_string(fields.size()) + ").");
  std::vector<GroupCount> groups = counter.Count({col});
  std::sort(groups.begin(), groups.end(),
            [](const GroupCount& a, const GroupCount& b) { return a.firstRow < b.firstRow; });
  // One row per distinct value, in the order of their first rows: the
  // frequencies of that table list the same values in the same forms.
  WorkTable distinct({fields[static_cast<size_t>(col)]});
  CodePage utf8("UTF-8");
  const std::string where = counter.SourceName() + " (table " + counter.TableName() + ")";
  for (const GroupCount& group : groups)
    distinct.AppendRow({readers::ConvertTextToCp1252(
        group.values[0], utf8, where, "field " + Cp1252ToUtf8(fields[static_cast<size_t>(col)].Name))});
  distinct.FinishLoading();
  ValueFreqs freqs = FieldValueFreqs(distinct, 0, collator);
  std::map<std::string, size_t> entryOf;
  for (size_t k = 0; k < freqs.distinct.size(); ++k) entryOf[collator.SortKey(freqs.distinct[k])] = k;
  std::vector<int64_t> counts(freqs.distinct.size(), 0);
  for (int32_t r = 1; r <= distinct.RowCount(); ++r)
    counts[entryOf.at(collator.SortKey(distinct.Value(0, r)))] += groups[static_cast<size_t>(r - 1)].count;
  for (size_t k = 0; k < counts.size(); ++k) {
    if (counts[k] > std::numeric_limits<int32_t>::max())
      throw VornError("A value occurs in more rows than a frequency table can count (2,147,483,647).");
    freqs.counts[k + 1] = static_cast<int32_t>(counts[k]);
  }
  return freqs;
}

}  // namespace vorn

/*
 * Turns the texts of a table grid into dBase fields and records, writes them, and adds a
 * comma-separated list of categories when the column fields carry only symbols. One test on the
 * first column's header decides both the field names and whether that list exists, so the two
 * agree. Every cell value is read from the grid's text, not from a count matrix.
 */
#include "tables/TableSave.h"

#include <algorithm>
#include <charconv>

#include "core/ClasFund.h"
#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "data/DBaseWriter.h"

namespace vorn {

namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same double, with a
// point whatever the locale: 0.5 gives "0.5".
std::string ShortestText(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// One test names every column field: the length of the first column's header.
bool NamedByHeaders(const StringGrid& grid) { return grid.Cell(1, 0).size() <= 15; }

// A field of a comma-separated line, quoted when it holds a comma, a quote
// or a line end (the quote doubled).
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// "dir/TC_name.DBF" -> "dir/TC_name.columns.csv".
std::string ColumnsPathOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // A dot counts as an extension only after the last slash: "a.b/TC_x" has none and becomes
  // "a.b/TC_x.columns.csv".
  const std::string base =
      dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
  return base + ".columns.csv";
}

}  // namespace

std::string ColumnsListPath(const StringGrid& grid, const std::string& path) {
  return NamedByHeaders(grid) ? std::string() : ColumnsPathOf(path);
}

std::vector<std::string> ColumnFieldNames(const StringGrid& grid, int32_t colCount) {
  // The fixed fields' names are taken from the start, so a category called "NomFilas" cannot claim
  // one of them.
  std::vector<std::string> taken = {"NOMFILAS", "SIMBFILAS", "SIGNFILAS"};
  const bool headers = NamedByHeaders(grid);
  std::vector<std::string> names;
  for (int32_t c = 1; c <= colCount; ++c) {
    const std::string symbol = "C" + std::to_string(c);
    names.push_back(DBaseFieldName(headers ? grid.Cell(c, 0) : symbol, taken, "C"));
  }
  return names;
}

SavedTable SaveTableAsDbf(const StringGrid& grid, int32_t rowCount, int32_t colCount,
                          const std::string& path) {
  const std::vector<std::string> names = ColumnFieldNames(grid, colCount);
  // Entry 0 is no field: it carries the number of fields that follow. Three columns make 7 entries
  // and a Number of 6.
  TCampos fields(1);
  auto add = [&](std::string name, std::string kind, int32_t width) {
    TCampo field;
    field.Name = std::move(name);
    field.Kind = std::move(kind);
    field.Width = width;
    fields.push_back(std::move(field));
  };
  add("NomFilas", "C", 15);
  add("SimbFilas", "C", 4);
  for (const std::string& name : names) add(name, "R", 8);
  add("SignFilas", "C", 45);
  fields[0].Number = static_cast<int32_t>(fields.size()) - 1;

  std::vector<std::vector<std::string>> records;
  // A negative count would become a huge size_t here.
  records.reserve(static_cast<size_t>(std::max(rowCount, 0)));
  for (int32_t r = 1; r <= rowCount; ++r) {
    const std::string symbol = "F" + std::to_string(r);
    const std::string header = grid.Cell(0, r);
    std::vector<std::string> values;
    // Values must follow the order of the add calls above. A header over 15 characters gives way
    // to its symbol here, and the last field pairs symbol and header.
    values.push_back(header.size() <= 15 ? header : symbol);
    values.push_back(symbol);
    for (int32_t c = 1; c <= colCount; ++c) values.push_back(ShortestText(TextToReal(grid.Cell(c, r))));
    values.push_back(symbol + " = " + header);
    records.push_back(std::move(values));
  }

  SavedTable saved;
  saved.TablePath = path;
  // Named C1 .. CJ, the fields no longer say which category each column is:
  // the list beside the table keeps that.
  std::string columns;
  saved.ColumnsPath = ColumnsListPath(grid, path);
  if (!saved.ColumnsPath.empty()) {
    columns = "column,category\n";
    for (int32_t c = 1; c <= colCount; ++c)
      columns +=
          CsvField(names[static_cast<size_t>(c - 1)]) + "," + CsvField(Cp1252ToUtf8(grid.Cell(c, 0))) + "\n";
  }
  // The table goes first: if writing it throws, no list is written.
  WriteDBaseTable(path, fields[0].Number, fields, records);
  if (!saved.ColumnsPath.empty()) WriteFileAtomically(saved.ColumnsPath, columns);
  return saved;
}

}  // namespace vorn

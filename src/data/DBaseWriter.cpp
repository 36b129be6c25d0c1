// Creating dBase tables and appending rows to them.
#include "data/DBaseWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>

#include "core/Errors.h"
#include "core/Files.h"
#include "core/Format.h"
#include "data/DBaseFile.h"
#include "data/DBaseHooks.h"

namespace vorn {

using namespace dbase;

namespace {

// Both separators and a drive prefix count on each platform, so "\data\t.dbf" and "c:t.dbf" are
// absolute here even where the system would take them as plain names. "1:t.dbf" is not, because
// the character before the colon must be an ASCII letter.
bool IsAbsolute(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Uses the same IsAbsolute test as PlaceOf, so the directory that was checked is the one the table
// goes into. "data" and "t.dbf" give "data/t.dbf"; a directory that already ends in a separator
// gets no second one.
std::string JoinTablePath(const std::string& directory, const std::string& tableName) {
  if (directory.empty() || IsAbsolute(tableName)) return tableName;
  const char last = directory.back();
  if (last == '/' || last == '\\') return directory + tableName;
  return directory + "/" + tableName;
}

// The directory a new table goes into, as the caller named it, and the table's
// own name within it. An absolute table name brings its own directory; an
// empty directory means the working directory.
struct TablePlace {
  std::string directory;
  std::string name;
};

// The separator stays with the directory: "/data/t.dbf" gives "/data/" and "t.dbf". For "/t.dbf"
// that leaves "/", where dropping it would leave an empty directory, which callers take as the
// working directory and do not check.
TablePlace PlaceOf(const std::string& directory, const std::string& tableName) {
  if (!IsAbsolute(tableName)) return {directory, tableName};
  const size_t separator = tableName.find_last_of("/\\");
  if (separator == std::string::npos) return {tableName.substr(0, 2), tableName.substr(2)};  // "c:name"
  return {tableName.substr(0, separator + 1), tableName.substr(separator + 1)};
}

// stat follows symbolic links, so a link to a directory counts as one. Any failure of stat, such
// as a parent that may not be searched, gives false as well.
bool IsExistingDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The I/O error comes first, then the library's own message; the fixed text keeps the caller's
// message from ending after its colon when neither was recorded.
std::string FailureReason(const HookContext& context) {
  if (!context.ioError.empty()) return context.ioError;
  if (!context.libraryError.empty()) return context.libraryError;
  return "the dBase layer refused it";
}

// Numeric fields written from text: the number right-aligned in the field,
// with its decimals, or in exponent form when the fixed form is too wide.
std::string NumericCell(std::string_view text, int width, int decimals, const std::string& fieldName,
                        const std::string& path) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // An empty value becomes a blank cell, not a zero, so a missing number stays distinct from 0.
  if (text.empty()) return std::string(static_cast<size_t>(width), ' ');
  std::string_view digits = text;
  // std::from_chars takes a leading minus but no plus, so "+5" has to become "5" first.
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The comparison with the end refuses text that is only partly a number: "12abc" and "1,5" both
  // stop early. The isfinite test is needed because from_chars accepts "inf" and "nan".
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    throw FileError(Quoted(path) + ": the value \"" + Cp1252ToUtf8(text) + "\" of field " +
                    Cp1252ToUtf8(fieldName) + " is not a number");
  }
  // The largest double has 309 digits before the point, so with a sign, the point and six decimals
  // the fixed form takes 317 of these 400 characters.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  size_t length = static_cast<size_t>(result.ptr - buffer);
  // Takes the highest precision that fits, to lose as few digits as possible. For 1e20 in a field
  // of 20 with 6 decimals, the fixed form has 28 characters, precision 15 gives 21, and precision
  // 14 gives exactly 20.
  for (int precision = 15; length > static_cast<size_t>(width) && precision >= 0; --precision) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
    length = static_cast<size_t>(result.ptr - buffer);
  }
  // Reached when even one digit with an exponent is too wide: 12345 in a field of 4 without
  // decimals would need the five characters of "1e+04". A number is refused, never cut, since
  // cutting would change its value.
  if (length > static_cast<size_t>(width)) {
    throw FileError(Quoted(path) + ": the value \"" + Cp1252ToUtf8(text) + "\" of field " +
                    Cp1252ToUtf8(fieldName) + " does not fit its width " + std::to_string(width));
  }
  std::string cell(static_cast<size_t>(width) - length, ' ');
  cell.append(buffer, length);
  return cell;
}

// Changes only a to z, independent of the locale, which is enough for names reduced to ASCII
// letters, digits and "_".
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Stores the lowest byte first: 300 in two bytes becomes 0x2C 0x01. The bytes must already exist
// in the string, and higher bits are dropped without notice, so callers check the range
// beforehand.
void PutLittleEndian(std::string& bytes, size_t at, uint64_t value, int width) {
  for (int k = 0; k < width; ++k)
    bytes[at + static_cast<size_t>(k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

// Numeric fields as the create-then-append pair makes them: 20 characters, 6 decimals.
constexpr int kNumericWidth = 20;
// The point and six decimals take 7 of the 20 characters, which leaves 13 for the sign and the
// integer digits; longer numbers go to the exponent form of NumericCell.
constexpr int kNumericDecimals = 6;

}  // namespace

// One taken list has to serve all fields of a table, in field order: the first field keeps its
// name and later ones get the numbers. The fallback is not checked for valid characters, so it
// must be a valid name already.
std::string DBaseFieldName(const std::string& wanted, std::vector<std::string>& taken,
                           const std::string& fallback) {
  std::string base;
  for (char c : wanted) {
    const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    base.push_back(valid ? c : '_');
  }
  if (base.empty()) base = fallback;
  base = base.substr(0, XBASE_FLDNAME_LEN_WRITE);
  std::string name = base;
  // Each try starts again from base, so numbers replace one another instead of piling up, and the
  // cut makes room for the digits: a tenth COLUMNNAME becomes COLUMNNA10. The loop ends because
  // taken is finite.
  for (int k = 2; std::find(taken.begin(), taken.end(), UpperAscii(name)) != taken.end(); ++k) {
    const std::string suffix = std::to_string(k);
    name = base.substr(0, XBASE_FLDNAME_LEN_WRITE - suffix.size()) + suffix;
  }
  taken.push_back(UpperAscii(name));
  return name;
}

// Builds the complete file image in memory and writes it as the last step, so a bad width, row or
// number throws before the file at path is touched. The memory needed is about the number of rows
// times the record length.
void WriteDBaseTable(const std::string& path, int32_t count, const TCampos& fields,
                     const std::vector<std::vector<std::string>>& rows) {
  // With no directory passed, only an absolute path yields one to check here; a relative path goes
  // on to the write as it is.
  const TablePlace place = PlaceOf("", path);
  if (!place.directory.empty() && !IsExistingDirectory(place.directory)) {
    throw FileError("The directory " + Quoted(place.directory) + " does not exist: the table " + place.name +
                    " cannot be created there.");
  }
  const std::string cannot = "the dBase table " + Quoted(path) + " cannot be written: ";
  // Definitions start at index 1 and element 0 is not used, so a vector of four holds three. The
  // test for empty keeps the unsigned subtraction from wrapping around.
  const size_t given = fields.empty() ? 0 : fields.size() - 1;
  if (count < 0 || static_cast<size_t>(count) > given) {
    throw FileError(cannot + std::to_string(count) + " field definitions are asked for but " +
                    std::to_string(given) + " are given");
  }
  struct Column {
    std::string name;
    bool numeric = false;
    int width = 0;
  };
  std::vector<Column> columns;
  std::vector<std::string> taken;
  // Starts at 1 for the deletion flag that precedes the fields of each record.
  size_t recordLength = 1;
  for (int32_t i = 1; i <= count; ++i) {
    const TCampo& field = fields[static_cast<size_t>(i)];
    Column column;
    column.numeric = field.Kind == "R";
    column.width = column.numeric ? kNumericWidth : field.Width;
    // The field descriptor has a single byte for the width, so a larger one could not be stored.
    if (!column.numeric && (field.Width < 1 || field.Width > 254)) {
      throw FileError(cannot + "the character field " + Cp1252ToUtf8(field.Name) + " has the width " +
                      std::to_string(field.Width) + " (1 to 254 are possible)");
    }
    column.name = DBaseFieldName(field.Name, taken, "F" + std::to_string(i));
    recordLength += static_cast<size_t>(column.width);
    columns.push_back(std::move(column));
  }
  // The header and the record lengths are 16-bit numbers in the format.
  const size_t headerLength = 32 + 32 * columns.size() + 1;
  if (headerLength > 0xFFFF || recordLength > 0xFFFF) {
    throw FileError(cannot + "its " + std::to_string(columns.size()) +
                    " fields are more than a dBase table can hold");
  }
  // The header keeps the record count in four bytes.
  if (rows.size() > 0xFFFFFFFFu) throw FileError(cannot + "it has more records than a dBase table can hold");

  // Filling with zeros also sets the reserved bytes and ends each field name, so only the bytes
  // that differ are written below.
  std::string bytes(headerLength, '\0');
  bytes[0] = 0x03;  // dBase III without memo
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so the year 2000 is stored as 100. tm_mon counts from 0, hence the 1
  // added to the month.
  bytes[1] = static_cast<char>(local.tm_year % 256);
  bytes[2] = static_cast<char>(local.tm_mon + 1);
  bytes[3] = static_cast<char>(local.tm_mday);
  PutLittleEndian(bytes, 4, rows.size(), 4);
  PutLittleEndian(bytes, 8, headerLength, 2);
  PutLittleEndian(bytes, 10, recordLength, 2);
  bytes[29] = 87;  // language driver: the Windows ANSI code page, which is what the texts are
  for (size_t f = 0; f < columns.size(); ++f) {
    const size_t at = 32 + 32 * f;
    const Column& column = columns[f];
    // DBaseFieldName gives at most ten characters, so the eleventh byte of the name slot stays
    // zero, and the type follows at offset 11.
    std::memcpy(bytes.data() + at, column.name.data(), column.name.size());
    bytes[at + 11] = column.numeric ? 'N' : 'C';
    bytes[at + 16] = static_cast<char>(column.width);
    bytes[at + 17] = static_cast<char>(column.numeric ? kNumericDecimals : 0);
  }
  bytes[headerLength - 1] = 0x0D;
  // The additional byte is for the end mark; reserving the exact size avoids copying the image as
  // it grows.
  bytes.reserve(headerLength + rows.size() * recordLength + 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& values = rows[r];
    // Each record must have exactly recordLength bytes, because readers find records by
    // multiplication; a missing or surplus value would shift all that follows.
    if (values.size() != columns.size()) {
      throw FileError(Quoted(path) + ": row " + std::to_string(r + 1) + " has " +
                      std::to_string(values.size()) + " values for a table of " +
                      std::to_string(columns.size()) + " fields");
    }
    bytes.push_back(' ');  // not deleted
    for (size_t f = 0; f < columns.size(); ++f) {
      const Column& column = columns[f];
      const auto width = static_cast<size_t>(column.width);
      if (column.numeric) {
        bytes += NumericCell(values[f], column.width, kNumericDecimals, column.name, path);
      } else {
        const std::string& text = values[f];
        // The two appends always add up to width: in a field of 6, "Anna" gets two spaces and
        // "Johannes" is stored as "Johann".
        bytes.append(text, 0, std::min(width, text.size()));
        bytes.append(width - std::min(width, text.size()), ' ');
      }
    }
  }
  bytes.push_back(0x1A);
  WriteFileAtomically(path, bytes);
}

// The directory, the count and the widths are checked before DBFCreateLL runs, so a request
// refused for one of these leaves an existing table alone.
void CreateDBaseTable(int32_t count, const TCampos& fields, const std::string& directory,
                      const std::string& tableName) {
  // A directory that is not there, such as a Windows path on another system,
  // would otherwise be glued onto the file name and the table created under
  // that odd name in the working directory.
  const TablePlace place = PlaceOf(directory, tableName);
  if (!place.directory.empty() && !IsExistingDirectory(place.directory)) {
    throw FileError("The directory " + Quoted(place.directory) + " does not exist: the table " + place.name +
                    " cannot be created there.");
  }
  const std::string path = JoinTablePath(directory, tableName);
  const std::string cannot = "the dBase table " + Quoted(path) + " cannot be created: ";
  const size_t given = fields.empty() ? 0 : fields.size() - 1;
  if (count < 0 || static_cast<size_t>(count) > given) {
    throw FileError(cannot + std::to_string(count) + " field definitions are asked for but " +
                    std::to_string(given) + " are given");
  }
  std::vector<std::string> names;
  std::vector<std::string> taken;
  for (int32_t i = 1; i <= count; ++i) {
    const TCampo& field = fields[static_cast<size_t>(i)];
    if (field.Kind != "R" && (field.Width < 1 || field.Width > 254)) {
      throw FileError(cannot + "the character field " + Cp1252ToUtf8(field.Name) + " has the width " +
                      std::to_string(field.Width) + " (1 to 254 are possible)");
    }
    names.push_back(DBaseFieldName(field.Name, taken, "F" + std::to_string(i)));
  }

  // The library gets only kLibraryName, while the real path travels in this context. It is
  // declared before guard and dbf so that it outlives them: DbfCloser keeps its address and uses
  // it when the table is closed.
  HookContext context;
  context.tablePath = path;
  context.sidecarBase = WithoutExtension(path);
  ContextGuard guard(context);
  SAHooks hooks = MakeHooks();
  // LDID 87: the Windows ANSI code page, which is what the texts are.
  DbfPtr dbf(DBFCreateLL(kLibraryName, "LDID/87", &hooks), DbfCloser{&context});
  if (!dbf) throw FileError(cannot + FailureReason(context));
  for (int32_t i = 1; i <= count; ++i) {
    const TCampo& field = fields[static_cast<size_t>(i)];
    // names counts from 0 and fields from 1, hence the shift.
    const std::string& name = names[static_cast<size_t>(i - 1)];
    // The numbers 20 and 6 must agree with kNumericWidth and kNumericDecimals, or the two ways of
    // writing a table would give different numeric fields.
    const int added = field.Kind == "R" ? DBFAddField(dbf.get(), name.c_str(), FTDouble, 20, 6)
                                        : DBFAddField(dbf.get(), name.c_str(), FTString, field.Width, 0);
    if (added < 0)
      throw FileError(cannot + "the field " + Cp1252ToUtf8(field.Name) +
                      " was refused: " + FailureReason(context));
  }
  // Writes the header of the empty table now; closing alone would not.
  DBFUpdateHeader(dbf.get());
  // Closed explicitly so that an error during the final writes is in ioError before the check
  // below; leaving it to the end of the function would lose that error.
  dbf.reset();
  if (!context.ioError.empty()) throw FileError(cannot + context.ioError);
}

// context stands before dbf because members are destroyed in reverse order, and the closer of dbf
// still needs it. fields and kinds run in parallel, one entry per column; record is the image of
// one row, reused for each append.
struct DBaseAppender::Impl {
  std::string path;
  HookContext context;
  DbfPtr dbf{nullptr, DbfCloser{nullptr}};
  std::vector<FieldLayout> fields;
  std::vector<CellKind> kinds;
  std::vector<char> record;
};

// Checks the file, opens it through the library and works out where each field lies in a record,
// so that AppendRow only has to fill in the cells.
DBaseAppender::DBaseAppender(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  {
    // The same checks as for reading, with their plain messages.
    uint64_t size = 0;
    // This descriptor serves the checks only and is closed at the end of the block, before the
    // library opens the table itself.
    const int fd = OpenRegularFile(path, size, "a dBase table");
    FdCloser fdCloser(fd);
    CheckHeader(path, fd, size);
  }
  Impl& impl = *impl_;
  impl.context.tablePath = path;
  impl.context.sidecarBase = WithoutExtension(path);
  ContextGuard guard(impl.context);
  SAHooks hooks = MakeHooks();
  // "rb+" opens for reading and writing without emptying the file, and fails when it does not
  // exist.
  impl.dbf = DbfPtr(DBFOpenLL(kLibraryName, "rb+", &hooks), DbfCloser{&impl.context});
  if (!impl.dbf)
    throw FileError(Quoted(path) + " cannot be opened for appending: " + FailureReason(impl.context));
  const int fieldCount = DBFGetFieldCount(impl.dbf.get());
  // Byte 0 of a record is the deletion flag. Fields of widths 20 and 8 therefore begin at 1 and
  // 21, and the next one at 29.
  size_t offset = 1;
  for (int f = 0; f < fieldCount; ++f) {
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    int width = 0;
    int decimals = 0;
    DBFGetFieldInfo(impl.dbf.get(), f, name, &width, &decimals);
    FieldLayout field;
    field.def.Name = name;
    field.def.Type = DBFGetNativeFieldType(impl.dbf.get(), f);
    field.def.Width = width;
    field.def.Decimals = decimals;
    field.offset = offset;
    offset += static_cast<size_t>(width);
    impl.kinds.push_back(KindOf(field.def.Type));
    impl.fields.push_back(std::move(field));
  }
  impl.record.assign(static_cast<size_t>(impl.dbf->nRecordLength), ' ');
}

// A failure while closing is lost here, so a caller that must know whether the rows reached the
// file has to call Close itself.
DBaseAppender::~DBaseAppender() {
  try {
    Close();
  } catch (...) {
    // Close() reports failures to callers that ask; a destructor cannot.
  }
}

// The whole record is formatted before the library is called, so a value that NumericCell refuses
// leaves no partial record in the table.
void DBaseAppender::AppendRow(const std::vector<std::string>& values) {
  Impl& impl = *impl_;
  if (!impl.dbf) throw FileError(Quoted(impl.path) + " is closed: no row can be appended");
  if (values.size() != impl.fields.size()) {
    throw FileError(Quoted(impl.path) + ": a row of " + std::to_string(values.size()) +
                    " values cannot go into a table of " + std::to_string(impl.fields.size()) + " fields");
  }
  // Removes the previous row's values, marks the record as not deleted through the space in byte
  // 0, and pads texts shorter than their field.
  std::fill(impl.record.begin(), impl.record.end(), ' ');
  for (size_t k = 0; k < values.size(); ++k) {
    const FieldLayout& field = impl.fields[k];
    const auto width = static_cast<size_t>(field.def.Width);
    char* cell = impl.record.data() + field.offset;
    std::string_view text = values[k];
    switch (impl.kinds[k]) {
      case CellKind::Numeric: {
        // The decimals are those of the opened table, not kNumericDecimals. The result is exactly
        // as long as the field, so copying width bytes is within bounds.
        const std::string formatted =
            NumericCell(text, field.def.Width, field.def.Decimals, field.def.Name, impl.path);
        std::memcpy(cell, formatted.data(), width);
        break;
      }
      case CellKind::Date: {
        std::string compact;
        // dBase stores dates without separators: "2000-03-15" becomes "20000315", which fills the
        // eight characters of a date field.
        for (char c : text) {
          if (c != '-') compact.push_back(c);
        }
        std::memcpy(cell, compact.data(), std::min(width, compact.size()));
        break;
      }
      default:
        // Text longer than the field is cut to its width.
        std::memcpy(cell, text.data(), std::min(width, text.size()));
        break;
    }
  }
  // The guard made in the constructor ended with it, so each append sets up its own around the
  // library calls.
  ContextGuard guard(impl.context);
  // Records are numbered from 0 in the library, so the present count is the index just past the
  // last one, and writing there appends. The message adds 1 to count as people do.
  const int next = DBFGetRecordCount(impl.dbf.get());
  if (!DBFWriteTuple(impl.dbf.get(), next, impl.record.data()) || !impl.context.ioError.empty()) {
    throw FileError(Quoted(impl.path) + ": record " + std::to_string(next + 1) +
                    " cannot be written: " + FailureReason(impl.context));
  }
}

// Closing makes the library write what it still holds, so an error of the last rows may show only
// here. The handle is gone before the check, so a second call, including the destructor's, returns
// at once and reports nothing again.
void DBaseAppender::Close() {
  Impl& impl = *impl_;
  if (!impl.dbf) return;
  impl.dbf.reset();
  if (!impl.context.ioError.empty()) {
    throw FileError(Quoted(impl.path) + " cannot be written: " + impl.context.ioError);
  }
}

}  // namespace vorn

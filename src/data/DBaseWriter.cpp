// Creating dBase tables and appending rows to them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/Errors.h"
#include "core/Format.h"
#include "data/DBaseFile.h"
#include "data/DBaseHooks.h"

namespace vorn {

using namespace dbase;

namespace {

bool IsAbsolute(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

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

TablePlace PlaceOf(const std::string& directory, const std::string& tableName) {
  if (!IsAbsolute(tableName)) return {directory, tableName};
  const size_t separator = tableName.find_last_of("/\\");
  if (separator == std::string::npos) return {tableName.substr(0, 2), tableName.substr(2)};  // "c:name"
  return {tableName.substr(0, separator + 1), tableName.substr(separator + 1)};
}

bool IsExistingDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
  if (text.empty()) return std::string(static_cast<size_t>(width), ' ');
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    throw FileError(Quoted(path) + ": the value \"" + Cp1252ToUtf8(text) + "\" of field " +
                    Cp1252ToUtf8(fieldName) + " is not a number");
  }
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  size_t length = static_cast<size_t>(result.ptr - buffer);
  for (int precision = 15; length > static_cast<size_t>(width) && precision >= 0; --precision) {
    result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, precision);
    length = static_cast<size_t>(result.ptr - buffer);
  }
  if (length > static_cast<size_t>(width)) {
    throw FileError(Quoted(path) + ": the value \"" + Cp1252ToUtf8(text) + "\" of field " +
                    Cp1252ToUtf8(fieldName) + " does not fit its width " + std::to_string(width));
  }
  std::string cell(static_cast<size_t>(width) - length, ' ');
  cell.append(buffer, length);
  return cell;
}

}  // namespace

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
  // Field names are stored in at most ten bytes, as the format allows. A name
  // that is empty, or equal to an earlier one once cut, gets a number at its
  // end ("LONGNAME_2"), so that every field keeps a name of its own.
  std::vector<std::string> names;
  for (int32_t i = 1; i <= count; ++i) {
    const TCampo& field = fields[static_cast<size_t>(i)];
    std::string name = field.Name.substr(0, XBASE_FLDNAME_LEN_WRITE);
    if (name.empty()) name = "F" + std::to_string(i);
    for (int suffix = 2; std::find(names.begin(), names.end(), name) != names.end(); ++suffix) {
      const std::string tail = "_" + std::to_string(suffix);
      name = field.Name.substr(0, XBASE_FLDNAME_LEN_WRITE - tail.size()) + tail;
    }
    if (field.Kind != "R" && (field.Width < 1 || field.Width > 254)) {
      throw FileError(cannot + "the character field " + Cp1252ToUtf8(field.Name) + " has the width " +
                      std::to_string(field.Width) + " (1 to 254 are possible)");
    }
    names.push_back(std::move(name));
  }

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
    const std::string& name = names[static_cast<size_t>(i - 1)];
    const int added = field.Kind == "R" ? DBFAddField(dbf.get(), name.c_str(), FTDouble, 20, 6)
                                        : DBFAddField(dbf.get(), name.c_str(), FTString, field.Width, 0);
    if (added < 0)
      throw FileError(cannot + "the field " + Cp1252ToUtf8(field.Name) +
                      " was refused: " + FailureReason(context));
  }
  // Writes the header of the empty table now; closing alone would not.
  DBFUpdateHeader(dbf.get());
  dbf.reset();
  if (!context.ioError.empty()) throw FileError(cannot + context.ioError);
}

struct DBaseAppender::Impl {
  std::string path;
  HookContext context;
  DbfPtr dbf{nullptr, DbfCloser{nullptr}};
  std::vector<FieldLayout> fields;
  std::vector<CellKind> kinds;
  std::vector<char> record;
};

DBaseAppender::DBaseAppender(const std::string& path) : impl_(std::make_unique<Impl>()) {
  impl_->path = path;
  {
    // The same checks as for reading, with their plain messages.
    uint64_t size = 0;
    const int fd = OpenRegularFile(path, size, "a dBase table");
    FdCloser fdCloser(fd);
    CheckHeader(path, fd, size);
  }
  Impl& impl = *impl_;
  impl.context.tablePath = path;
  impl.context.sidecarBase = WithoutExtension(path);
  ContextGuard guard(impl.context);
  SAHooks hooks = MakeHooks();
  impl.dbf = DbfPtr(DBFOpenLL(kLibraryName, "rb+", &hooks), DbfCloser{&impl.context});
  if (!impl.dbf)
    throw FileError(Quoted(path) + " cannot be opened for appending: " + FailureReason(impl.context));
  const int fieldCount = DBFGetFieldCount(impl.dbf.get());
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

DBaseAppender::~DBaseAppender() {
  try {
    Close();
  } catch (...) {
    // Close() reports failures to callers that ask; a destructor cannot.
  }
}

void DBaseAppender::AppendRow(const std::vector<std::string>& values) {
  Impl& impl = *impl_;
  if (!impl.dbf) throw FileError(Quoted(impl.path) + " is closed: no row can be appended");
  if (values.size() != impl.fields.size()) {
    throw FileError(Quoted(impl.path) + ": a row of " + std::to_string(values.size()) +
                    " values cannot go into a table of " + std::to_string(impl.fields.size()) + " fields");
  }
  std::fill(impl.record.begin(), impl.record.end(), ' ');
  for (size_t k = 0; k < values.size(); ++k) {
    const FieldLayout& field = impl.fields[k];
    const auto width = static_cast<size_t>(field.def.Width);
    char* cell = impl.record.data() + field.offset;
    std::string_view text = values[k];
    switch (impl.kinds[k]) {
      case CellKind::Numeric: {
        const std::string formatted =
            NumericCell(text, field.def.Width, field.def.Decimals, field.def.Name, impl.path);
        std::memcpy(cell, formatted.data(), width);
        break;
      }
      case CellKind::Date: {
        std::string compact;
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
  ContextGuard guard(impl.context);
  const int next = DBFGetRecordCount(impl.dbf.get());
  if (!DBFWriteTuple(impl.dbf.get(), next, impl.record.data()) || !impl.context.ioError.empty()) {
    throw FileError(Quoted(impl.path) + ": record " + std::to_string(next + 1) +
                    " cannot be written: " + FailureReason(impl.context));
  }
}

void DBaseAppender::Close() {
  Impl& impl = *impl_;
  if (!impl.dbf) return;
  impl.dbf.reset();
  if (!impl.context.ioError.empty()) {
    throw FileError(Quoted(impl.path) + " cannot be written: " + impl.context.ioError);
  }
}

}  // namespace vorn

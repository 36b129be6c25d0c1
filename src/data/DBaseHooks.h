// What the dBase reader and writer share: the I/O hooks through which
// shapelib reads and writes exactly the chosen file, and the header check
// that gives each kind of bad file its own message. Private to
// DBaseHooks.cpp, DBaseReader.cpp and DBaseWriter.cpp; DBaseFile.h is the
// interface. The general file helpers they use live in core/Files.h.
#pragma once

#include <shapefil.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/Files.h"
#include "data/WorkTable.h"

namespace vorn::dbase {

// I/O hooks. shapelib derives "<base>.dbf", "<base>.DBF" and "<base>.cpg" from
// the name it is given; we give it a fixed name and map its requests here, so
// that exactly the chosen file is read or written whatever its extension.
// The hooks carry no user data, so the mapping lives in a per-thread context
// set around every call into shapelib.

inline constexpr const char* kLibraryName = "vorn-table";

struct HookContext {
  std::string tablePath;     // every request for the table itself opens this
  std::string sidecarBase;   // chosen path without its extension, for ".cpg"
  int tableFd = -1;          // when set, the table is read through this descriptor
  std::string ioError;       // first I/O failure met, as text
  std::string libraryError;  // last message of shapelib
  void NoteIoError(const std::string& what) {
    if (ioError.empty()) ioError = what;
  }
};

// Makes a context the current one of this thread for as long as it lives.
class ContextGuard {
 public:
  explicit ContextGuard(HookContext& context);
  ~ContextGuard();
  ContextGuard(const ContextGuard&) = delete;
  ContextGuard& operator=(const ContextGuard&) = delete;

 private:
  HookContext* previous_;
};

// The hooks that route shapelib's file requests through the current context.
SAHooks MakeHooks();

// Closes a shapelib handle with its context current, so that the last writes
// go where the handle's own did.
struct DbfCloser {
  HookContext* context;
  void operator()(DBFInfo* handle) const;
};
using DbfPtr = std::unique_ptr<DBFInfo, DbfCloser>;

using vorn::FdCloser;
using vorn::OpenRegularFile;
using vorn::Quoted;
using vorn::WithoutExtension;

// --- the header ---------------------------------------------------------------

struct FieldLayout {
  FieldDef def;
  size_t offset = 0;  // within the record; byte 0 is the deletion flag
};

struct TableLayout {
  unsigned char version = 0;         // the first byte of the file
  unsigned char languageDriver = 0;  // byte 29: the declared code page, 0 for none
  uint32_t records = 0;
  uint64_t extraRecords = 0;  // complete records in the file after the declared ones
  size_t headerLength = 0;
  size_t recordLength = 0;
  std::vector<FieldLayout> fields;
};

// What CheckHeader throws when a file does not even start like a dBase table,
// as opposed to a dBase table that is damaged or truncated: other readers
// may then try it. Detail() is what is wrong, without the file's name.
class NotDBaseTable : public FileError {
 public:
  NotDBaseTable(const std::string& message, std::string detail)
      : FileError(message), detail_(std::move(detail)) {}
  const std::string& Detail() const { return detail_; }

 private:
  std::string detail_;
};

// Checks the header before shapelib sees it, so that each kind of bad file
// gets a message that says what is wrong with it.
TableLayout CheckHeader(const std::string& path, int fd, uint64_t fileSize);

enum class CellKind { Character, Numeric, Date, Logical, Other, Integer, Double, Currency, DateTime, Memo };

// How the cells of a field of this dBase type letter are read and written.
CellKind KindOf(char type);
// How the reader decodes a field of this type and width: the binary types
// only at the width they have in the file formats that define them, memo
// block numbers as digits (10 bytes) or as a binary number (4 bytes).
CellKind ReadKindOf(char type, size_t width);

}  // namespace vorn::dbase

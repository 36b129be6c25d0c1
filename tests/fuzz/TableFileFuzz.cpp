// Fuzz target of Read Data's other readers: any bytes read as delimited text
// or as a statistics file must end in a table or in a FileError, never in a
// crash, a hang or a sanitizer report.
//
// The first byte of an input chooses the file's extension, and so the reader
// tried first; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/Errors.h"
#include "data/TableFile.h"

namespace {

const std::filesystem::path& WorkDirectory() {
  static const std::filesystem::path directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    // Gone with the process, so that runs over the corpus leave nothing behind.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(WorkDirectory(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".csv", ".tsv", ".txt", ".dat", ".sav", ".por", ".dta", ".xpt"};
  const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  const std::filesystem::path file = WorkDirectory() / (std::string("t") + extension);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  try {
    std::vector<std::string> notes;
    const auto read = vorn::ReadTableFile(file.string(), &notes);
    size_t bytes = 0;
    for (int col = 0; col < read->FieldCount(); ++col)
      for (int32_t row = 1; row <= read->RowCount(); ++row) bytes += read->Value(col, row).size();
    if (bytes == SIZE_MAX) std::abort();
  } catch (const vorn::FileError&) {
    // A refused file is a correct answer; any other exception is a fault.
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return 0;
}

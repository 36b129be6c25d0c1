// Fuzz target of Read Data's other readers: any bytes read as delimited text
// or as a statistics file must end in a table or in a FileError, never in a
// crash, a hang or a sanitizer report.
//
// The first byte of an input chooses the file's extension, and so the reader
// tried first; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzFiles.h"
#include "core/Errors.h"
#include "data/TableFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".csv", ".tsv", ".txt", ".dat", ".sav", ".por", ".dta", ".xpt"};
  const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  const std::filesystem::path file = vorn::fuzz::WorkDirectory() / (std::string("t") + extension);
  vorn::fuzz::Write(file, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  try {
    std::vector<std::string> notes;
    vorn::fuzz::ReadEveryCell(*vorn::ReadTableFile(file.string(), &notes));
  } catch (const vorn::FileError&) {
    // A refused file is a correct answer; any other exception is a fault.
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return 0;
}

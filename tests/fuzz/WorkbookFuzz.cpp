// Fuzz target of the workbook reader: any bytes read as an .xlsx or an .ods
// workbook must end in a table or in a FileError, never in a crash, a hang
// or a sanitizer report.
//
// The first byte of an input chooses the kind; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzFiles.h"
#include "core/Errors.h"
#include "data/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool ods = (data[0] & 1) != 0;
  const std::filesystem::path file = vorn::fuzz::WorkDirectory() / (ods ? "w.ods" : "w.xlsx");
  vorn::fuzz::Write(file, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const auto kind = ods ? vorn::readers::WorkbookKind::Ods : vorn::readers::WorkbookKind::Xlsx;
  try {
    vorn::readers::WorkbookSheets(file.string(), kind);
    std::vector<std::string> notes;
    vorn::fuzz::ReadEveryCell(*vorn::readers::ReadWorkbook(file.string(), kind, {}, &notes, nullptr));
  } catch (const vorn::FileError&) {
    // A refused file is a correct answer; any other exception is a fault.
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return 0;
}

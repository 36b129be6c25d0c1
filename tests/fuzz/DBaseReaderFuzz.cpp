// Fuzz target of the dBase reader: any bytes read as a table must end in a
// table or in a FileError, never in a crash, a hang or a sanitizer report.
//
// An input may carry a memo file: the bytes after the first kMemoMark go to
// the ".dbt" (or, with kFptMark, the ".fpt") beside the table, so that memo
// texts are fuzzed too.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzFiles.h"
#include "core/Errors.h"
#include "data/DBaseFile.h"

namespace {

using vorn::fuzz::WorkDirectory;
using vorn::fuzz::Write;

constexpr std::string_view kMemoMark = "\n--dbt--\n";
constexpr std::string_view kFptMark = "\n--fpt--\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path& directory = WorkDirectory();
  const std::filesystem::path table = directory / "t.dbf";
  std::error_code ignored;
  std::filesystem::remove(directory / "t.dbt", ignored);
  std::filesystem::remove(directory / "t.fpt", ignored);

  std::string_view tableBytes = input;
  for (const auto& [mark, extension] : {std::pair{kMemoMark, ".dbt"}, std::pair{kFptMark, ".fpt"}}) {
    const size_t at = input.find(mark);
    if (at == std::string_view::npos) continue;
    tableBytes = input.substr(0, at);
    Write(directory / (std::string("t") + extension), input.substr(at + mark.size()));
    break;
  }
  Write(table, tableBytes);

  try {
    std::vector<std::string> notes;
    vorn::fuzz::ReadEveryCell(*vorn::ReadDBaseTable(table.string(), &notes));
  } catch (const vorn::FileError&) {
    // A refused file is a correct answer; any other exception is a fault.
  }
  return 0;
}

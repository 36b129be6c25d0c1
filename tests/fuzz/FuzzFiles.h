// What the fuzz targets of the readers share: a directory of their own for
// the files they write, made on the first input and removed when the process
// ends, so that runs over the corpus leave nothing behind; and a look at
// every cell of a table that was read.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "data/WorkTable.h"

namespace vorn::fuzz {

inline const std::filesystem::path& WorkDirectory() {
  static const std::filesystem::path directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(WorkDirectory(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return directory;
}

inline void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every cell must be there to look at.
inline void ReadEveryCell(const WorkTable& table) {
  size_t bytes = 0;
  for (int col = 0; col < table.FieldCount(); ++col)
    for (int32_t row = 1; row <= table.RowCount(); ++row) bytes += table.Value(col, row).size();
  if (bytes == SIZE_MAX) std::abort();
}

}  // namespace vorn::fuzz

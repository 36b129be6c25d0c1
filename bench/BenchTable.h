// The generated table the benchmarks run on: VORN_BENCH_TABLE, or
// bench/data/t1m20.dbf (1,000,000 rows x 20 character fields), written with
// the generator beside the benchmark when it is missing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"
#include "graph/Nodes.h"

namespace vorn::bench {

inline std::string TablePath() {
  if (const char* chosen = std::getenv("VORN_BENCH_TABLE"); chosen != nullptr && *chosen != '\0')
    return chosen;
  // This file lies in bench/; the build passes its full path.
  return (std::filesystem::path(__FILE__).parent_path() / "data" / "t1m20.dbf").string();
}

inline bool EnsureTable(const std::string& path, const char* argv0) {
  namespace fs = std::filesystem;
  if (fs::exists(path)) return true;
  fs::create_directories(fs::path(path).parent_path());
  const fs::path generator = fs::absolute(fs::path(argv0)).parent_path() / "vorn-gentable";
  const std::string command = "\"" + generator.string() + "\" \"" + path + "\" 1000000 20";
  std::fprintf(stderr, "writing %s\n", path.c_str());
  return std::system(command.c_str()) == 0 && fs::exists(path);
}

// The benchmark table, read once: null, after saying why on stderr, when it
// is not there and cannot be written.
inline std::shared_ptr<WorkTable> ReadBenchTable(const char* program, const char* argv0) {
  const std::string path = TablePath();
  if (!EnsureTable(path, argv0)) {
    std::fprintf(stderr, "%s: no table at %s\n", program, path.c_str());
    return nullptr;
  }
  return ReadDBaseTable(path);
}

// Every field of the table as a node field, in column order.
inline NodeFieldChoice EveryField(const WorkTable& table) {
  std::vector<int> cols(static_cast<size_t>(table.FieldCount()));
  std::iota(cols.begin(), cols.end(), 0);
  return NodeFieldsByColumn(table, std::move(cols));
}

// The row numbers 1..n of the table, as Create Nodes scans them.
inline VectI EveryRow(const WorkTable& table) {
  std::vector<int32_t> rows(static_cast<size_t>(table.RowCount()));
  std::iota(rows.begin(), rows.end(), 1);
  return MakeVectI(rows);
}

}  // namespace vorn::bench

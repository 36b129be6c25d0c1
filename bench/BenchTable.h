// The generated table the benchmarks run on: VORN_BENCH_TABLE, or
// bench/data/t1m20.dbf (1,000,000 rows x 20 character fields), written with
// the generator beside the benchmark when it is missing.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace vorn::bench

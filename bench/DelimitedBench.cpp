// Reading delimited text into the working table.
//
// The table is VORN_BENCH_CSV when set, else bench/data/t1m20.csv under the
// source tree: the 1,000,000 x 20 benchmark table (the draws of t1m20.dbf)
// as CSV, written there by vorn-gentable --csv when it is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/DelimitedText.h"
#include "data/WorkTable.h"

namespace {

namespace fs = std::filesystem;

std::string gTable;

std::string CsvPath() {
  if (const char* chosen = std::getenv("VORN_BENCH_CSV"); chosen != nullptr && *chosen != '\0') return chosen;
  // This file lies in bench/; the build passes its full path.
  return (fs::path(__FILE__).parent_path() / "data" / "t1m20.csv").string();
}

bool EnsureCsv(const std::string& path, const char* argv0) {
  if (fs::exists(path)) return true;
  fs::create_directories(fs::path(path).parent_path());
  const fs::path generator = fs::absolute(fs::path(argv0)).parent_path() / "vorn-gentable";
  const std::string command = "\"" + generator.string() + "\" --csv \"" + path + "\" 1000000 20";
  std::fprintf(stderr, "writing %s\n", path.c_str());
  return std::system(command.c_str()) == 0 && fs::exists(path);
}

// Arg 0: the reader as Read Data runs it (blocks on every core); arg 1: the
// whole file as one block on the calling thread.
void BM_ReadDelimitedText(benchmark::State& state) {
  vorn::readers::DelimitedOptions options;
  if (state.range(0) == 1) options.chunkBytes = SIZE_MAX;
  int64_t rows = 0;
  for (auto _ : state) {
    auto table = vorn::readers::ReadDelimitedText(gTable, nullptr, nullptr, options);
    rows = table->RowCount();
    benchmark::DoNotOptimize(table);
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(fs::file_size(gTable)) / 1e6;
}
BENCHMARK(BM_ReadDelimitedText)
    ->ArgName("sequential")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gTable = CsvPath();
  if (!EnsureCsv(gTable, argv[0])) {
    std::fprintf(stderr, "DelimitedBench: no table at %s\n", gTable.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

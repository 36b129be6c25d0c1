// Reading delimited text into the working table.
//
// The table is VORN_BENCH_CSV when set, else bench/data/t1m20.csv under the
// source tree: the 1,000,000 x 20 benchmark table (the draws of t1m20.dbf)
// as CSV, written there by vorn-gentable --csv when it is missing.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/DelimitedText.h"
#include "data/WorkTable.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string gTable;

std::string CsvPath() {
  if (const char* chosen = std::getenv("VORN_BENCH_CSV"); chosen != nullptr && *chosen != '\0') return chosen;
  // This file lies in bench/; the build passes its full path.
  return (fs::path(__FILE__).parent_path() / "data" / "t1m20.csv").string();
}

// Runs the generator beside the benchmark with the path as an argument of
// its own (no shell, so that no character of the path can become a command).
bool EnsureCsv(const std::string& path, const char* argv0) {
  if (fs::exists(path)) return true;
  fs::create_directories(fs::path(path).parent_path());
  const std::string generator = (fs::absolute(fs::path(argv0)).parent_path() / "vorn-gentable").string();
  std::vector<std::string> args = {generator, "--csv", path, "1000000", "20"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fprintf(stderr, "writing %s\n", path.c_str());
  pid_t child;
  if (posix_spawn(&child, generator.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(path);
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

// Loading a dBase table into the working table.
//
// The table is VORN_BENCH_TABLE when set, else bench/data/t1m20.dbf under the
// source tree (1,000,000 rows x 20 character fields), written there by
// vorn-gentable's generator when it is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTable.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"

namespace {

namespace fs = std::filesystem;

std::string gTable;

void BM_ReadDBaseTable(benchmark::State& state) {
  int64_t rows = 0;
  for (auto _ : state) {
    auto table = vorn::ReadDBaseTable(gTable);
    rows = table->RowCount();
    benchmark::DoNotOptimize(table);
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["file MB"] = static_cast<double>(fs::file_size(gTable)) / 1e6;
}
BENCHMARK(BM_ReadDBaseTable)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gTable = vorn::bench::TablePath();
  if (!vorn::bench::EnsureTable(gTable, argv[0])) {
    std::fprintf(stderr, "LoadBench: no table at %s\n", gTable.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

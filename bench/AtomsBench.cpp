// Building the atoms of every field of the benchmark table.
//
// The table is VORN_BENCH_TABLE when set, else bench/data/t1m20.dbf under the
// source tree (1,000,000 rows x 20 character fields), written there by
// vorn-gentable's generator when it is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>

#include "BenchTable.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"

namespace {

std::shared_ptr<vorn::WorkTable> gTable;

void BM_BuildAtoms(benchmark::State& state) {
  const vorn::WorkTable& table = *gTable;
  const vorn::VectI rowNumbers = vorn::bench::EveryRow(table);
  const vorn::NodeFieldChoice choice = vorn::bench::EveryField(table);

  size_t atoms = 0;
  for (auto _ : state) {
    vorn::TCAtomList list = vorn::BuildAtoms(table, choice, rowNumbers);
    atoms = list.size();
    benchmark::DoNotOptimize(list);
  }
  state.counters["atoms"] = static_cast<double>(atoms);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(table.RowCount()) * table.FieldCount() * state.iterations(),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildAtoms)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gTable = vorn::bench::ReadBenchTable("AtomsBench", argv[0]);
  if (!gTable) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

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
  std::vector<int32_t> cols(static_cast<size_t>(table.FieldCount()));
  std::iota(cols.begin(), cols.end(), 0);
  std::vector<int32_t> rows(static_cast<size_t>(table.RowCount()));
  std::iota(rows.begin(), rows.end(), 1);
  const vorn::VectI rowNumbers = vorn::MakeVectI(rows);
  vorn::NodeFieldChoice choice{vorn::EmptyVectS(), vorn::MakeVectI(cols), vorn::EmptyVectS()};
  for (const vorn::FieldDef& field : table.Fields()) {
    vorn::AppendCounted(choice.names, field.Name);
    vorn::AppendCounted(choice.kinds, "C");
  }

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
  const std::string path = vorn::bench::TablePath();
  if (!vorn::bench::EnsureTable(path, argv[0])) {
    std::fprintf(stderr, "AtomsBench: no table at %s\n", path.c_str());
    return 1;
  }
  gTable = vorn::ReadDBaseTable(path);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

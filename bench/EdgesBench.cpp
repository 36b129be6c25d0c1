// Building the edges (limit 1) between the atoms of every field of the
// benchmark table, and filling the edge grid from them.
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
#include "core/StringGrid.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"
#include "graph/Edges.h"

namespace {

vorn::TCAtoms gAtoms;
int32_t gRows = 0;

void BM_BuildEdges(benchmark::State& state) {
  const int32_t limit = static_cast<int32_t>(state.range(0));
  size_t edges = 0;
  for (auto _ : state) {
    vorn::TArcsCAtom list = vorn::BuildEdges(gAtoms, limit);
    edges = list.size() - 1;
    benchmark::DoNotOptimize(list);
  }
  state.counters["edges"] = static_cast<double>(edges);
  state.counters["atoms"] = static_cast<double>(gAtoms.size() - 1);
  state.counters["rows"] = static_cast<double>(gRows);
}
BENCHMARK(BM_BuildEdges)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grid itself is only a band over the shared edges; rendering every cell
// once is what printing or scrolling through it costs.
void BM_RenderEdgeGrid(benchmark::State& state) {
  auto edges = std::make_shared<const vorn::TArcsCAtom>(vorn::BuildEdges(gAtoms, 1));
  vorn::StringGrid grid;
  vorn::ShowEdgeGrid(grid, edges, gAtoms);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int row = 2; row < grid.RowCount() - 3; ++row)
      for (int col = 0; col < 10; ++col) bytes += grid.Cell(col, row).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["rows"] = static_cast<double>(grid.RowCount() - 5);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderEdgeGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const auto table = vorn::bench::ReadBenchTable("EdgesBench", argv[0]);
  if (!table) return 1;
  {
    const vorn::NodeFieldChoice choice = vorn::bench::EveryField(*table);
    gAtoms = vorn::AtomListToVec(vorn::BuildAtoms(*table, choice, vorn::bench::EveryRow(*table)));
    gRows = table->RowCount();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

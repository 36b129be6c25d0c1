// The neighbourhood of a group of every second row (500,000 rows) of the
// generated 1,000,000 x 20 table, atoms of all 20 fields: counted from the
// group rows' codes (what the graph window and vorn-batch do while the atoms
// are current) and from the atoms' supports, wall time of the study alone.
// bench/compare/neighbourhood_pandas.py times pandas' value counts on
// categorical columns of the same rows.
#include <benchmark/benchmark.h>

#include "BenchTable.h"
#include "data/DBaseFile.h"
#include "graph/Neighbourhood.h"
#include "graph/Nodes.h"

namespace {

struct Study {
  vorn::AnalysisState state;
  vorn::VectI group = vorn::EmptyVectI();
};

Study& Built() {
  static Study study = [] {
    Study s;
    vorn::LoadWorkDataSet(s.state, vorn::bench::TablePath());
    vorn::CreateNodes(s.state, vorn::bench::EveryField(*s.state.WorkDataSet));
    for (int32_t row = 1; row <= s.state.NumObs; row += 2) vorn::AppendCounted(s.group, row);
    return s;
  }();
  return study;
}

void NeighbourhoodFromCodes(benchmark::State& st) {
  Study& s = Built();
  for (auto _ : st) {
    const vorn::Neighbourhood study = vorn::SortedNeighbourhood(s.group, s.state);
    benchmark::DoNotOptimize(study.Order.data());
  }
}
BENCHMARK(NeighbourhoodFromCodes)->Unit(benchmark::kMillisecond)->UseRealTime();

void NeighbourhoodFromSupports(benchmark::State& st) {
  Study& s = Built();
  for (auto _ : st) {
    const vorn::Neighbourhood study =
        vorn::SortedNeighbourhood(s.group, s.state.AtomVec, s.state.NodeFieldIdx);
    benchmark::DoNotOptimize(study.Order.data());
  }
}
BENCHMARK(NeighbourhoodFromSupports)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!vorn::bench::EnsureTable(vorn::bench::TablePath(), argv[0])) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

// The description of a group of about 300,000 rows (the support of the query
// F01 = Male, F02 = v1) over the atoms of every field of the benchmark table,
// and the two query terms that make the group: from the fields' codes, and
// through the supports.
//
// The table is VORN_BENCH_TABLE when set, else bench/data/t1m20.dbf under the
// source tree (1,000,000 rows x 20 character fields), written there by
// vorn-gentable's generator when it is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Atoms.h"
#include "query/Describe.h"
#include "query/Query.h"

namespace {

vorn::TCAtoms gAtoms;
vorn::VectI gColumns;
vorn::VectI gGroup;

void BM_QueryTerm(benchmark::State& state) {
  for (auto _ : state) {
    vorn::QueryState query;
    vorn::ApplyQueryTerm(query, 1, vorn::MakeVectS({"Male"}), gAtoms);
    if (state.range(0) == 2) vorn::ApplyQueryTerm(query, 2, vorn::MakeVectS({"v1"}), gAtoms);
    benchmark::DoNotOptimize(query.QuerySupport.data());
    state.counters["support"] = vorn::CountOf(query.QuerySupport);
  }
}
// The first term, then the first and the second.
BENCHMARK(BM_QueryTerm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DescribeGroup(benchmark::State& state) {
  for (auto _ : state) {
    const vorn::ConjDescription description = vorn::DescribeGroup(gGroup, gAtoms, gColumns, gColumns);
    benchmark::DoNotOptimize(description.Affinity);
  }
  state.counters["group"] = vorn::CountOf(gGroup);
  state.counters["atoms"] = vorn::CountOf(gAtoms);
}
BENCHMARK(BM_DescribeGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the atoms' supports, made at the first iteration (the
// two above count from the fields' codes and make none; they run first).
void BM_DescribeGroupFromSupports(benchmark::State& state) {
  for (auto _ : state) {
    const vorn::ConjDescription description =
        vorn::DescribeGroupFromSupports(gGroup, gAtoms, gColumns, gColumns);
    benchmark::DoNotOptimize(description.Affinity);
  }
}
BENCHMARK(BM_DescribeGroupFromSupports)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const auto table = vorn::bench::ReadBenchTable("DescribeBench", argv[0]);
  if (!table) return 1;
  {
    const vorn::NodeFieldChoice choice = vorn::bench::EveryField(*table);
    gAtoms = vorn::AtomListToVec(vorn::BuildAtoms(*table, choice, vorn::bench::EveryRow(*table)));
    gColumns = choice.indices;
    vorn::QueryState query;
    vorn::ApplyQueryTerm(query, 1, vorn::MakeVectS({"Male"}), gAtoms);
    vorn::ApplyQueryTerm(query, 2, vorn::MakeVectS({"v1"}), gAtoms);
    gGroup = query.QuerySupport;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

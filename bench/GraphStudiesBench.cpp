// The graph studies on the generated 1,000,000 x 20 table with its edges at
// limit 1: the two distributions and the three sorts over the edge grid, and
// the neighbourhood of a group of every second row (500,000 rows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "BenchTable.h"
#include "core/Collation.h"
#include "data/DBaseFile.h"
#include "data/WorkTable.h"
#include "graph/Edges.h"
#include "graph/GraphStats.h"
#include "graph/Neighbourhood.h"
#include "graph/Nodes.h"

namespace {

// What the studies share, built once by Built(): the loaded table with its nodes and edges, the
// edge grid and a group of rows. The benchmarks only read it, and those that need a grid to change
// make their own.
struct Graph {
  vorn::AnalysisState state;
  vorn::StringGrid edges;
  vorn::VectI group = vorn::EmptyVectI();
  // Kept apart from the grid, whose RowCount() also takes in rows that hold no edge.
  int32_t edgeCount = 0;
};

// The first call builds the graph and later calls return the same one. Each benchmark calls this
// ahead of its timed loop, so loading and building stay out of the figures. The steps depend on
// each other: fields need the loaded table, edges need nodes, and the grid needs both.
Graph& Built() {
  static Graph graph = [] {
    Graph g;
    vorn::LoadWorkDataSet(g.state, vorn::bench::TablePath());
    vorn::CreateNodes(g.state, vorn::bench::EveryField(*g.state.WorkDataSet));
    vorn::CreateEdges(g.state, 1);
    vorn::ShowEdgeGrid(g.edges, g.state.ArcVec, g.state.AtomVec);
    g.edgeCount = vorn::CountOf(*g.state.ArcVec);
    // Row numbers start at 1, so 1,000,000 rows give 1, 3, ... 999,999.
    for (int32_t row = 1; row <= g.state.NumObs; row += 2) vorn::AppendCounted(g.group, row);
    return g;
  }();
  return graph;
}

// A distribution over the edge grid with its table and chart, as the graph
// window shows them.
using DistributionOf = vorn::Distribution (*)(const vorn::StringGrid&, int32_t, const vorn::TextCollator&);

void TableAndChart(benchmark::State& st, DistributionOf distribution, const vorn::FreqHeaders& headers) {
  Graph& g = Built();
  const vorn::TextCollator collator("en_US");
  for (auto _ : st) {
    const vorn::Distribution d = distribution(g.edges, g.edgeCount, collator);
    vorn::StringGrid grid;
    vorn::FreqTableByCount(d.Distinct, d.Counts, grid, headers, '.');
    benchmark::DoNotOptimize(vorn::FreqChartByCount(d.Counts, d.Distinct, {vorn::kConnectivityTitle}));
  }
}

void EdgeWeights(benchmark::State& st) {
  TableAndChart(st, vorn::EdgeWeightDistribution, vorn::kWeightHeaders);
}
BENCHMARK(EdgeWeights)->Unit(benchmark::kMillisecond);

void Degrees(benchmark::State& st) { TableAndChart(st, vorn::DegreeDistribution, vorn::kDegreeHeaders); }
BENCHMARK(Degrees)->Unit(benchmark::kMillisecond);

void SortEdges(benchmark::State& st) {
  Graph& g = Built();
  for (auto _ : st) {
    // A fresh copy each round, so no round starts from rows already sorted; the copying is timed
    // too.
    vorn::StringGrid grid = g.edges;
    vorn::SortEdgeTable(grid, g.edgeCount, static_cast<int>(st.range(0)));
    benchmark::DoNotOptimize(grid.SourceRow(0));
  }
}
BENCHMARK(SortEdges)
    ->Arg(vorn::ByFirstSymbol)
    ->Arg(vorn::BySecondSymbol)
    ->Arg(vorn::ByWeight)
    ->Unit(benchmark::kMillisecond);

void NeighbourhoodOfHalfTheRows(benchmark::State& st) {
  Graph& g = Built();
  for (auto _ : st) {
    const vorn::Neighbourhood study =
        vorn::SortedNeighbourhood(g.group, g.state.AtomVec, g.state.NodeFieldIdx);
    benchmark::DoNotOptimize(study.Order.data());
  }
}
BENCHMARK(NeighbourhoodOfHalfTheRows)->Unit(benchmark::kMillisecond);

}  // namespace

// The table must exist before any benchmark runs, since Built() loads the path without checking
// it.
int main(int argc, char** argv) {
  if (!vorn::bench::EnsureTable(vorn::bench::TablePath(), argv[0])) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

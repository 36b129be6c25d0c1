// See Table, the chi-square test and the meaning of cells on the benchmark
// table, with two row fields and two column fields.
//
// Two shapes: F01,F02 x F03,F04 (2 x 5 and 8 x 11 values) and F05,F06 x
// F07,F08 (14 x 17 and 20 x 23 values, a wide, sparse table). The nodes are
// created once on the four fields; each iteration is one press of the button.
// The Monte Carlo p of sparse tables is left out of the test's timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchTable.h"
#include "core/Collation.h"
#include "core/Messages.h"
#include "data/DBaseFile.h"
#include "graph/Nodes.h"
#include "tables/ContingencyTable.h"
#include "tables/IndependenceTest.h"
#include "tables/TableGrid.h"
#include "tables/TableSave.h"

namespace {

std::shared_ptr<vorn::WorkTable> gTable;

struct Prepared {
  vorn::AnalysisState analysis;
  vorn::ContingencyState tables;
  vorn::StringGrid grid;
};

Prepared Prepare(int first) {
  Prepared p;
  p.analysis.WorkDataSet = gTable;
  p.analysis.NumObs = gTable->RowCount();
  p.analysis.NumVars = gTable->FieldCount();
  vorn::CreateNodes(p.analysis, vorn::NodeFieldsByColumn(*gTable, {first, first + 1, first + 2, first + 3}));
  p.tables.TcRowVars = vorn::MakeVectI({1, 2});
  p.tables.TcColVars = vorn::MakeVectI({3, 4});
  return p;
}

void BM_SeeTable(benchmark::State& state) {
  Prepared p = Prepare(static_cast<int>(state.range(0)));
  const vorn::TextCollator collator = vorn::TextCollator::ForUser();
  for (auto _ : state) vorn::BuildContingencyTable(p.tables, p.analysis, p.grid, collator);
  state.counters["I"] = p.tables.TcNumRows;
  state.counters["J"] = p.tables.TcNumCols;
}
BENCHMARK(BM_SeeTable)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Chi2TestAndCells(benchmark::State& state) {
  Prepared p = Prepare(static_cast<int>(state.range(0)));
  vorn::BuildContingencyTable(p.tables, p.analysis, p.grid, vorn::TextCollator::ForUser());
  vorn::StringGrid chi2, cells;
  vorn::RecordingMessages messages;
  for (auto _ : state) {
    vorn::RunChiSquareTest(p.tables, p.grid, chi2, messages);
    const vorn::CellMeanings meanings = vorn::MeaningOfCells(*p.tables.Table, 0);
    vorn::ShowCellMeanings(cells, p.tables.Table, meanings);
  }
  state.counters["cells"] = static_cast<double>(p.tables.TcNumRows) * p.tables.TcNumCols;
}
BENCHMARK(BM_Chi2TestAndCells)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gTable = vorn::bench::ReadBenchTable("TablesBench", argv[0]);
  if (!gTable) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

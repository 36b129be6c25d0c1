// The data browser's two steps on the benchmark table: sorting the working
// table by a key of three fields, and the frequency table of one field.
//
// The table is VORN_BENCH_TABLE when set, else bench/data/t1m20.dbf under the
// source tree (1,000,000 rows x 20 character fields), written there by
// vorn-gentable's generator when it is missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <numeric>
#include <string>

#include "BenchTable.h"
#include "core/Collation.h"
#include "core/StringGrid.h"
#include "data/DBaseFile.h"
#include "data/FieldFreqs.h"
#include "data/TableSort.h"
#include "data/WorkTable.h"

namespace {

std::shared_ptr<vorn::WorkTable> gTable;

std::string ThreeFieldKey(const vorn::WorkTable& table) {
  return vorn::SortKeyText({table.Field(0).Name, table.Field(1).Name, table.Field(2).Name});
}

void BM_SortByThreeFields(benchmark::State& state) {
  vorn::AnalysisState analysis;
  analysis.WorkDataSet = gTable;
  vorn::BrowserState browser;
  const vorn::TextCollator collator = vorn::TextCollator::ForUser();
  const std::string key = ThreeFieldKey(*gTable);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint32_t> loadOrder(static_cast<size_t>(gTable->RowCount()));
    std::iota(loadOrder.begin(), loadOrder.end(), 0u);
    gTable->SetOrder(std::move(loadOrder));  // every round sorts the table as loaded
    state.ResumeTiming();
    benchmark::DoNotOptimize(vorn::SortWorkDataSet(analysis, browser, key, collator));
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(gTable->RowCount()) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SortByThreeFields)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrequencyTableOfAField(benchmark::State& state) {
  const vorn::TextCollator collator = vorn::TextCollator::ForUser();
  const std::string field = gTable->Field(state.range(0)).Name;
  size_t values = 0;
  for (auto _ : state) {
    const vorn::ValueFreqs freqs = vorn::FieldValueFreqs(*gTable, field, collator);
    vorn::StringGrid grid;
    vorn::FreqTableInOrder(freqs.distinct, freqs.counts, grid, vorn::UserDecimalSeparatorText());
    values = freqs.distinct.size();
    benchmark::DoNotOptimize(grid);
  }
  state.counters["values"] = static_cast<double>(values);
}
BENCHMARK(BM_FrequencyTableOfAField)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  gTable = vorn::bench::ReadBenchTable("BrowserBench", argv[0]);
  if (!gTable) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

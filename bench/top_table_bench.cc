// Micro-benchmarks of TopTable::offer with N = 99: the common case (a long
// tail of small counts, nearly every file turned away after one comparison)
// and the worst case (rising counts, every file taken in at the top).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "generator/top_table.h"

namespace {

constexpr int kFiles = 1 << 16;

// Counts with a long tail: most files are rarely downloaded, a few often.
std::vector<uint16_t> longTailCounts() {
  std::mt19937 random(7);
  std::exponential_distribution<double> tail(1.0 / 40.0);
  std::vector<uint16_t> counts(kFiles);
  for (uint16_t& count : counts) {
    double value = tail(random);
    count = static_cast<uint16_t>(value > 65535 ? 65535 : value);
  }
  return counts;
}

std::vector<uint16_t> risingCounts() {
  std::vector<uint16_t> counts(kFiles);
  for (int i = 0; i < kFiles; ++i) counts[i] = static_cast<uint16_t>(i);
  return counts;
}

void offerAll(benchmark::State& state, const std::vector<uint16_t>& counts) {
  AreaNameString areaName;
  areaName.assign("|12Utilities |07and tools");
  NameString fileName;
  fileName.assign("PKZ204G.EXE");
  TopTable table;
  for (auto _ : state) {
    table.reset(99);
    for (uint16_t count : counts) table.offer(areaName, fileName, count);
    benchmark::DoNotOptimize(table.row(1).count);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}

void BM_OfferLongTail(benchmark::State& state) { offerAll(state, longTailCounts()); }
void BM_OfferRising(benchmark::State& state) { offerAll(state, risingCounts()); }

}  // namespace

BENCHMARK(BM_OfferLongTail);
BENCHMARK(BM_OfferRising);
BENCHMARK_MAIN();

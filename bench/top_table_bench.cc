// Micro-benchmarks of the ranked table with N = 99: the common case (a long
// tail of small counts, nearly every file turned away after one comparison)
// and the worst case (rising counts, every file taken in at the top), both
// through offer, one file at a time, and through offerRecords, one 64 KiB
// block of listing records at a time as the generator hands them over.
//
// `bench_top_table --passes P ORDER` instead hands ORDER's blocks (longtail,
// rising, boardR or risefall) over P times, untimed: a fixed run for
// valgrind's instruction and branch counts, which do not move with the
// machine's load as times do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "board/records.h"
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

// Board R's counts: rising over its two million files, so that about 31
// files in a row share a count and a block holds some 15 counts.
std::vector<uint16_t> boardRCounts() {
  constexpr int64_t kBoardFiles = 1024 * 2000;
  std::vector<uint16_t> counts(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    int64_t index = kBoardFiles / 2 + i;
    counts[i] = static_cast<uint16_t>(index * 65535 / (kBoardFiles - 1));
  }
  return counts;
}

// Rising from block to block, and within each block rising to its middle
// and falling after it: neither end of a block looks higher, and the half
// read first holds only some of the best.
std::vector<uint16_t> riseAndFallCounts() {
  constexpr int kBlock = (64 << 10) / kDirRecordSize;
  std::vector<uint16_t> counts(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    int inBlock = i % kBlock, fromEdge = std::min(inBlock, kBlock - 1 - inBlock);
    counts[i] = static_cast<uint16_t>((i / kBlock) * 300 + fromEdge);
  }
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

// The counts as listing records, each named "PKZ204G.EXE".
std::vector<uint8_t> recordsOf(const std::vector<uint16_t>& counts) {
  std::vector<uint8_t> records(counts.size() * kDirRecordSize);
  for (size_t i = 0; i < counts.size(); ++i) {
    uint8_t* record = records.data() + i * kDirRecordSize;
    record[DirRecord::kFileNameOffset] = 11;
    std::memcpy(record + DirRecord::kFileNameOffset + 1, "PKZ204G.EXE", 11);
    record[DirRecord::kDownloadsOffset] = static_cast<uint8_t>(counts[i] & 0xFF);
    record[DirRecord::kDownloadsOffset + 1] = static_cast<uint8_t>(counts[i] >> 8);
  }
  return records;
}

// All the counts offered in 64 KiB blocks of listing records, as the
// generator hands them over. The generator's table finds each block in the
// core's cache, where the reader's read(2) has just copied it; records read
// from memory here would measure the memory instead. So each block's counts
// are written into one block of records first, a cost the same for every
// order.
class BlockOffers {
 public:
  static constexpr size_t kBlockRecords = (64 << 10) / kDirRecordSize;

  explicit BlockOffers(const std::vector<uint16_t>& counts) : counts_(counts) {
    std::vector<uint8_t> records = recordsOf(counts);
    block_.assign(records.begin(), records.begin() + kBlockRecords * kDirRecordSize);
    areaName_.assign("|12Utilities |07and tools");
  }

  uint16_t pass(TopTable& table) {
    table.reset(99);
    table.startArea(areaName_);
    for (size_t first = 0; first < counts_.size(); first += kBlockRecords) {
      size_t count = std::min(kBlockRecords, counts_.size() - first);
      for (size_t i = 0; i < count; ++i) {
        uint8_t* record = block_.data() + i * kDirRecordSize;
        record[DirRecord::kDownloadsOffset] = static_cast<uint8_t>(counts_[first + i] & 0xFF);
        record[DirRecord::kDownloadsOffset + 1] = static_cast<uint8_t>(counts_[first + i] >> 8);
      }
      table.offerRecords(block_.data(), count);
    }
    return table.row(1).count;
  }

 private:
  std::vector<uint16_t> counts_;
  std::vector<uint8_t> block_;
  AreaNameString areaName_;
};

void offerBlocks(benchmark::State& state, const std::vector<uint16_t>& counts) {
  BlockOffers offers(counts);
  TopTable table;
  for (auto _ : state) benchmark::DoNotOptimize(offers.pass(table));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
}

// The fixed run of --passes; prints the last pass's rows so that two
// builds can be seen to agree.
int fixedPasses(int passes, std::string_view order) {
  std::vector<uint16_t> counts;
  if (order == "longtail") counts = longTailCounts();
  else if (order == "rising") counts = risingCounts();
  else if (order == "boardR") counts = boardRCounts();
  else if (order == "risefall") counts = riseAndFallCounts();
  else {
    std::fprintf(stderr, "bench_top_table: no order %.*s\n", static_cast<int>(order.size()), order.data());
    return 2;
  }
  BlockOffers offers(counts);
  TopTable table;
  for (int p = 0; p < passes; ++p) offers.pass(table);
  unsigned long sum = 0;
  for (int i = 1; i <= kTopRows; ++i) sum = sum * 31 + table.row(i).count;
  std::printf("%s: row 1 %u, row 99 %u, rows' sum %lu\n", std::string(order).c_str(), table.row(1).count,
              table.row(kTopRows).count, sum);
  return 0;
}

void BM_OfferLongTail(benchmark::State& state) { offerAll(state, longTailCounts()); }
void BM_OfferRising(benchmark::State& state) { offerAll(state, risingCounts()); }
void BM_BlocksLongTail(benchmark::State& state) { offerBlocks(state, longTailCounts()); }
void BM_BlocksRising(benchmark::State& state) { offerBlocks(state, risingCounts()); }
void BM_BlocksBoardR(benchmark::State& state) { offerBlocks(state, boardRCounts()); }
void BM_BlocksRiseAndFall(benchmark::State& state) { offerBlocks(state, riseAndFallCounts()); }

}  // namespace

BENCHMARK(BM_OfferLongTail);
BENCHMARK(BM_OfferRising);
BENCHMARK(BM_BlocksLongTail);
BENCHMARK(BM_BlocksRising);
BENCHMARK(BM_BlocksBoardR);
BENCHMARK(BM_BlocksRiseAndFall);

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--passes") return fixedPasses(std::atoi(argv[2]), argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

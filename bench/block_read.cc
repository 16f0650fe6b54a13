// bench_block_read: the floor under the generator's scan. Reads each listing
// file given on the command line with read(2) in blocks of 1 MiB (or of
// --block KIB) and touches the download count of every 146-byte record,
// nothing more:
//
//   bench_block_read [--block KIB] [--readers N] FILE.DIR...
//
// With --readers, N threads share the files (the i-th file goes to thread
// i mod N), so that a device that serves several reads at once is kept
// busy: the floor of a scan whose page cache is cold.
// prints the number of records and the sum of their counts (so the work is
// not optimised away). Records may straddle two blocks: the piece left at
// the end of a block is moved to the front before the next read. A
// measuring tool, not part of the system: it calls the C library directly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr size_t kDefaultBlockSize = 1 << 20;

// Touches every whole record in bytes[0, size); returns the bytes used.
size_t touchRecords(const uint8_t* bytes, size_t size, ScanTotals* totals) {
  size_t used = 0;
  for (; used + kDirRecordSize <= size; used += kDirRecordSize) totals->add(bytes + used);
  return used;
}

bool scanFile(const char* path, uint8_t* buffer, size_t blockSize, ScanTotals* totals) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  size_t held = 0;  // bytes of an unfinished record at the front
  for (;;) {
    ssize_t n = ::read(fd, buffer + held, blockSize);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    size_t size = held + static_cast<size_t>(n);
    size_t used = touchRecords(buffer, size, totals);
    held = size - used;
    std::memmove(buffer, buffer + used, held);
  }
  return ::close(fd) == 0;
}

// Each of `readers` threads scans every readers-th file with a block of its
// own; prints the totals of all of them.
int scanInParallel(int argc, char** argv, size_t blockSize, int readers) {
  std::vector<ScanTotals> totals(static_cast<size_t>(readers));
  std::vector<int> failed(static_cast<size_t>(readers), 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < readers; ++t) {
    threads.emplace_back([&, t] {
      auto buffer = std::make_unique<uint8_t[]>(blockSize + kDirRecordSize);
      for (int i = 1 + t; i < argc; i += readers) {
        if (!scanFile(argv[i], buffer.get(), blockSize, &totals[static_cast<size_t>(t)])) {
          std::fprintf(stderr, "bench_block_read: cannot read %s\n", argv[i]);
          failed[static_cast<size_t>(t)] = 1;
          return;
        }
      }
    });
  }
  ScanTotals sum;
  for (int t = 0; t < readers; ++t) {
    threads[static_cast<size_t>(t)].join();
    if (failed[static_cast<size_t>(t)]) return 1;
    sum.records += totals[static_cast<size_t>(t)].records;
    sum.downloads += totals[static_cast<size_t>(t)].downloads;
  }
  std::printf("%llu records, %llu downloads\n", static_cast<unsigned long long>(sum.records),
              static_cast<unsigned long long>(sum.downloads));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  size_t blockSize = kDefaultBlockSize;
  int readers = 1;
  while (argc > 2 && (std::strcmp(argv[1], "--block") == 0 || std::strcmp(argv[1], "--readers") == 0)) {
    if (argv[1][2] == 'b') {
      blockSize = std::strtoul(argv[2], nullptr, 10) << 10;
      if (blockSize < kDirRecordSize) return 2;
    } else {
      readers = std::atoi(argv[2]);
      if (readers < 1 || readers > 64) return 2;
    }
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  if (readers > 1) return scanInParallel(argc, argv, blockSize, readers);
  auto buffer = std::make_unique<uint8_t[]>(blockSize + kDirRecordSize);
  return scanListings(argc, argv, "bench_block_read", [&](const char* path, ScanTotals* totals) {
    return scanFile(path, buffer.get(), blockSize, totals);
  });
}

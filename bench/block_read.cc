// bench_block_read: the floor under the generator's scan. Reads each listing
// file given on the command line with read(2) in blocks of 1 MiB (or of
// --block KIB) and touches the download count of every 146-byte record,
// nothing more:
//
//   bench_block_read [--block KIB] FILE.DIR...
//
// prints the number of records and the sum of their counts (so the work is
// not optimised away). Records may straddle two blocks: the piece left at
// the end of a block is moved to the front before the next read. A
// measuring tool, not part of the system: it calls the C library directly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

}  // namespace

int main(int argc, char** argv) {
  size_t blockSize = kDefaultBlockSize;
  if (argc > 2 && std::strcmp(argv[1], "--block") == 0) {
    blockSize = std::strtoul(argv[2], nullptr, 10) << 10;
    if (blockSize < kDirRecordSize) return 2;
    argv[2] = argv[0];
    argc -= 2;
    argv += 2;
  }
  auto buffer = std::make_unique<uint8_t[]>(blockSize + kDirRecordSize);
  return scanListings(argc, argv, "bench_block_read", [&](const char* path, ScanTotals* totals) {
    return scanFile(path, buffer.get(), blockSize, totals);
  });
}

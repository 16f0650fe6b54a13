// bench_block_read: the floor under the generator's scan. Reads each listing
// file given on the command line with read(2) in 1 MiB blocks and touches
// the download count of every 146-byte record, nothing more:
//
//   bench_block_read FILE.DIR...
//
// prints the number of records and the sum of their counts (so the work is
// not optimised away). Records may straddle two blocks: the piece left at
// the end of a block is moved to the front before the next read. A
// measuring tool, not part of the system: it calls the C library directly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kRecordSize = 146;
constexpr size_t kDownloadsOffset = 76;
constexpr size_t kBlockSize = 1 << 20;

struct Totals {
  uint64_t records = 0;
  uint64_t downloads = 0;
};

// Touches every whole record in bytes[0, size); returns the bytes used.
size_t touchRecords(const uint8_t* bytes, size_t size, Totals* totals) {
  size_t used = 0;
  for (; used + kRecordSize <= size; used += kRecordSize) {
    const uint8_t* count = bytes + used + kDownloadsOffset;
    totals->downloads += static_cast<uint16_t>(count[0] | (count[1] << 8));
    ++totals->records;
  }
  return used;
}

bool scanFile(const char* path, uint8_t* buffer, Totals* totals) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  size_t held = 0;  // bytes of an unfinished record at the front
  for (;;) {
    ssize_t n = ::read(fd, buffer + held, kBlockSize);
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
  auto buffer = std::make_unique<uint8_t[]>(kBlockSize + kRecordSize);
  Totals totals;
  for (int i = 1; i < argc; ++i) {
    if (!scanFile(argv[i], buffer.get(), &totals)) {
      std::fprintf(stderr, "bench_block_read: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  std::printf("%llu records, %llu downloads\n", static_cast<unsigned long long>(totals.records),
              static_cast<unsigned long long>(totals.downloads));
  return 0;
}

// bench_map_read: the other floor under the generator's scan. Maps each
// listing file given on the command line with mmap(2) and touches the
// download count of every 146-byte record, nothing more:
//
//   bench_map_read FILE.DIR...
//
// prints the number of records and the sum of their counts. The generator
// does not map its files (a listing cut short while mapped would end the run
// with SIGBUS); this is only the price of the bytes without a copy. A
// measuring tool, not part of the system: it calls the C library directly.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "bench/bench_support.h"

namespace {

bool scanFile(const char* path, ScanTotals* totals) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return false;
  }
  size_t size = static_cast<size_t>(info.st_size);
  if (size > 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) {
      ::close(fd);
      return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(mapped);
    for (size_t used = 0; used + kDirRecordSize <= size; used += kDirRecordSize) totals->add(bytes + used);
    ::munmap(mapped, size);
  }
  return ::close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) { return scanListings(argc, argv, "bench_map_read", scanFile); }

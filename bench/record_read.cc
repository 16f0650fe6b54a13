// bench_record_read: the scan as a straightforward port would do it, one
// read(2) of 146 bytes per record, touching each record's download count:
//
//   bench_record_read FILE.DIR...
//
// prints the number of records and the sum of their counts. A measuring
// tool, not part of the system: it calls the C library directly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "bench/bench_support.h"

namespace {

bool scanFile(const char* path, ScanTotals* totals) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  uint8_t record[kDirRecordSize];
  ssize_t n;
  while ((n = ::read(fd, record, kDirRecordSize)) == static_cast<ssize_t>(kDirRecordSize)) totals->add(record);
  bool closed = ::close(fd) == 0;
  return n == 0 && closed;  // a short last record is a failure, as in the generator
}

}  // namespace

int main(int argc, char** argv) { return scanListings(argc, argv, "bench_record_read", scanFile); }

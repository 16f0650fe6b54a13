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
#include <cstdio>

namespace {

constexpr size_t kRecordSize = 146;
constexpr size_t kDownloadsOffset = 76;

struct Totals {
  uint64_t records = 0;
  uint64_t downloads = 0;
};

bool scanFile(const char* path, Totals* totals) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return false;
  uint8_t record[kRecordSize];
  ssize_t n;
  while ((n = ::read(fd, record, kRecordSize)) == static_cast<ssize_t>(kRecordSize)) {
    const uint8_t* count = record + kDownloadsOffset;
    totals->downloads += static_cast<uint16_t>(count[0] | (count[1] << 8));
    ++totals->records;
  }
  bool closed = ::close(fd) == 0;
  return n == 0 && closed;  // a short last record is a failure, as in the generator
}

}  // namespace

int main(int argc, char** argv) {
  Totals totals;
  for (int i = 1; i < argc; ++i) {
    if (!scanFile(argv[i], &totals)) {
      std::fprintf(stderr, "bench_record_read: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  std::printf("%llu records, %llu downloads\n", static_cast<unsigned long long>(totals.records),
              static_cast<unsigned long long>(totals.downloads));
  return 0;
}

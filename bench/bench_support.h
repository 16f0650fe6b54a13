// What the measuring tools share: the command line of the tools that start
// a program, and the totals of the tools that scan listing files. Measuring
// tools, not part of the system: they call the C library directly.
#ifndef VARNO_BENCH_BENCH_SUPPORT_H
#define VARNO_BENCH_BENCH_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string_view>

#include "board/records.h"

// Reads "[--NAME VALUE]... -- PROGRAM ARGS...", handing each option to
// setOption (which returns false for a name it does not know). Returns the
// program and its arguments, or nullptr when the line is not of that form.
char** parseProgramLine(int argc, char** argv, const std::function<bool(std::string_view name, const char* value)>& setOption);

// The records a scan has touched and the sum of their download counts (so
// that the work is not optimised away).
struct ScanTotals {
  uint64_t records = 0;
  uint64_t downloads = 0;

  void add(const uint8_t* record) {
    downloads += DirRecord::downloads(record);
    ++records;
  }
};

// Scans every listing file named on the command line with scanFile, then
// prints the totals; a file it cannot read is named on standard error as
// tool's. Returns main's exit status.
int scanListings(int argc, char** argv, const char* tool,
                 const std::function<bool(const char* path, ScanTotals* totals)>& scanFile);

#endif

/*
 * Handles the command lines of the measuring tools. Options are taken strictly in pairs up to
 * "--", and a scan stops at the first file its callback refuses, printing no totals.
 */
#include "bench/bench_support.h"

#include <cstdio>
#include <cstring>

char** parseProgramLine(int argc, char** argv, const std::function<bool(std::string_view name, const char* value)>& setOption) {
  for (int i = 1; i < argc; ++i) {
    // The result points into argv itself, so the list keeps the terminating null pointer that
    // execvp needs.
    if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc) return argv + i + 1;
    if (i + 1 >= argc || !setOption(argv[i], argv[i + 1])) return nullptr;
    ++i;
  }
  return nullptr;
}

int scanListings(int argc, char** argv, const char* tool,
                 const std::function<bool(const char* path, ScanTotals* totals)>& scanFile) {
  ScanTotals totals;
  for (int i = 1; i < argc; ++i) {
    if (!scanFile(argv[i], &totals)) {
      std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[i]);
      return 1;
    }
  }
  std::printf("%llu records, %llu downloads\n", static_cast<unsigned long long>(totals.records),
              static_cast<unsigned long long>(totals.downloads));
  return 0;
}

// The bytes an xterm sends for the keys the benchmark scripts type.
#ifndef VARNO_BENCH_PTY_KEYS_H
#define VARNO_BENCH_PTY_KEYS_H

#include <string>

inline std::string keyBytes(const std::string& word) {
  struct Named {
    const char* name;
    const char* bytes;
  };
  static constexpr Named kKeys[] = {
      {"down", "\x1b[B"},  {"up", "\x1b[A"},    {"pgdn", "\x1b[6~"}, {"pgup", "\x1b[5~"},
      {"ins", "\x1b[2~"},  {"del", "\x1b[3~"},  {"enter", "\r"},     {"esc", "\x1b"},
  };
  for (const Named& key : kKeys) {
    if (word == key.name) return key.bytes;
  }
  return word;
}

#endif

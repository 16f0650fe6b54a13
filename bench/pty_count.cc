// bench_pty: runs a program in a pseudo-terminal of 80 by 25, types a
// script of keys into it and counts the bytes it sends the terminal:
//
//   bench_pty [--cwd DIR] [--term TERM] [--settle MS] [--keys SCRIPT] -- PROGRAM ARGS...
//
// SCRIPT is a list of words: "wait" waits until the program has been quiet
// for the settle time (150 ms); down, up, pgdn, pgup, ins, del, enter and esc
// type that key as an xterm sends it; any other word is typed as it stands.
// Prints "total N", then "start N" for the bytes before the first key and
// one "WORD N" per key for the bytes that came after it, up to the next key.
// A measuring tool, not part of the system: it calls the C library directly.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/pty_keys.h"

namespace {

struct Options {
  std::string cwd;
  std::string term = "xterm-256color";
  int settleMs = 150;
  std::string keys;
  char** argv = nullptr;
};

bool parse(int argc, char** argv, Options* options) {
  options->argv = parseProgramLine(argc, argv, [&](std::string_view name, const char* value) {
    if (name == "--cwd") options->cwd = value;
    else if (name == "--term") options->term = value;
    else if (name == "--settle") options->settleMs = std::atoi(value);
    else if (name == "--keys") options->keys = value;
    else return false;
    return true;
  });
  return options->argv != nullptr;
}

// Reads what the program sends until it has been quiet for timeoutMs, or
// until it ends (then *ended is set). Returns the bytes read.
long drain(int master, int timeoutMs, bool* ended) {
  long total = 0;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0) return total;
    if (ready < 0) continue;
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) {
      *ended = true;
      return total;
    }
    total += n;
  }
}

pid_t start(const Options& options, int* master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_t pid = ::forkpty(master, nullptr, nullptr, &size);
  if (pid != 0) return pid;
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(126);
  ::setenv("TERM", options.term.c_str(), 1);
  ::execvp(options.argv[0], options.argv);
  _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: bench_pty [--cwd DIR] [--term TERM] [--settle MS] [--keys SCRIPT] -- PROGRAM ARGS...\n");
    return 2;
  }
  int master = -1;
  pid_t pid = start(options, &master);
  if (pid < 0) return 1;
  std::vector<std::pair<std::string, long>> segments{{"start", 0}};
  bool ended = false;
  std::istringstream words(options.keys);
  std::string word;
  while (!ended && words >> word) {
    if (word == "wait") {
      segments.back().second += drain(master, options.settleMs, &ended);
      continue;
    }
    std::string bytes = keyBytes(word);
    if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) break;
    segments.emplace_back(word, 0);
  }
  // The rest of the run, up to the program's end (at most 30 s more).
  for (int quiet = 0; !ended && quiet < 30; ++quiet) segments.back().second += drain(master, 1000, &ended);
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long total = 0;
  for (const auto& segment : segments) total += segment.second;
  std::printf("total %ld\n", total);
  for (const auto& segment : segments) std::printf("%s %ld\n", segment.first.c_str(), segment.second);
  return ended ? 0 : 1;
}

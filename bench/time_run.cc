// bench_time: runs one program once and prints its wall time and its own
// peak resident memory, as the benchmark driver needs them:
//
//   bench_time [--cwd DIR] [--stdin FILE] [--stdout FILE] -- PROGRAM ARGS...
//
// prints "SECONDS MAXRSS_KIB STATUS USER_SECONDS SYSTEM_SECONDS" on one line. The program is started
// directly (no shell between), so the time covers fork, exec and the run,
// and wait4 gives the rusage of that one process, not of a shell around it.
// Standard input and output default to /dev/null: output is never a
// terminal. A measuring tool, not part of the system: it calls the C
// library directly.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/bench_support.h"

namespace {

struct Options {
  std::string cwd;
  std::string stdinPath = "/dev/null";
  std::string stdoutPath = "/dev/null";
  char** argv = nullptr;  // the program and its arguments
};

bool parse(int argc, char** argv, Options* options) {
  options->argv = parseProgramLine(argc, argv, [&](std::string_view name, const char* value) {
    if (name == "--cwd") options->cwd = value;
    else if (name == "--stdin") options->stdinPath = value;
    else if (name == "--stdout") options->stdoutPath = value;
    else return false;
    return true;
  });
  return options->argv != nullptr;
}

bool redirect(const std::string& path, int flags, int target) {
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return false;
  bool ok = ::dup2(fd, target) >= 0;
  ::close(fd);
  return ok;
}

[[noreturn]] void runChild(const Options& options) {
  if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) _exit(126);
  if (!redirect(options.stdinPath, O_RDONLY, 0)) _exit(126);
  if (!redirect(options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 1)) _exit(126);
  ::execvp(options.argv[0], options.argv);
  std::fprintf(stderr, "bench_time: cannot run %s: %s\n", options.argv[0], std::strerror(errno));
  _exit(127);
}

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: bench_time [--cwd DIR] [--stdin FILE] [--stdout FILE] -- PROGRAM ARGS...\n");
    return 2;
  }
  timespec start{}, end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) runChild(options);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return 1;
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d %.6f %.6f\n", seconds(end) - seconds(start), usage.ru_maxrss, code,
              usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6);
  return 0;
}

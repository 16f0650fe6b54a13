// The built programs run as real processes, from the build directory, with
// their standard files captured and the environment, limits and user chosen:
//
//   bbs::ProcessResult r = bbs::runProgram("varno", {.directory = bbs.path()});
//   EXPECT_EQ(r.exitStatus, 0);
//
// The C library is used directly: these are fixtures, not the programs' own
// file operations.
#ifndef VARNO_TESTS_HELPERS_PROCESS_H
#define VARNO_TESTS_HELPERS_PROCESS_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bbs {

struct ProcessOptions {
  std::vector<std::string> arguments;  // after the program's name
  std::string directory;  // the child's current directory; "" keeps ours
  // Variables set (or replaced) in the child's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Variables removed from it (e.g. "TERM", "VARNO_DRIVE_C").
  std::vector<std::string> unset;
  std::string input;             // fed to standard input, then closed
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes for the child; -1 none
  long long openFilesLimit = -1; // RLIMIT_NOFILE for the child; -1 none
  uid_t user = static_cast<uid_t>(-1);  // run as this user (and its group = uid)
  int timeoutSeconds = 30;       // then the child is killed
};

struct ProcessResult {
  int exitStatus = -1;  // the exit status, or 128 + the signal that ended it
  bool timedOut = false;
  long peakMemoryKb = -1;  // the child's peak resident memory, in KiB
  std::string out;
  std::string err;
};

// A program found on PATH (an empty entry is the current directory), or "".
std::string onPath(std::string_view name);

// The path of a built program: VARNO_BIN_DIR/name.
std::string programPath(std::string_view name);
// Runs a program (a name in VARNO_BIN_DIR, or a path with "/") with the
// options' arguments, standard output and error captured through pipes.
// Run as another user, it runs a copy in a directory that user may enter.
ProcessResult runProgram(std::string_view program, const ProcessOptions& options);

// The user "nobody" (65534) when tests run as root and may drop privileges;
// -1 when they cannot.
uid_t unprivilegedUser();

// A program's output as its lines, without their line ends.
std::vector<std::string> linesOf(const std::string& output);
// The text with every from in it put as to: a test's temporary directory
// named by a fixed word in an expected line.
std::string replacedAll(std::string text, const std::string& from, const std::string& to);

}  // namespace bbs

#endif

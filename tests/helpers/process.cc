/*
 * Starts a program in a forked child, feeds its standard input, collects both outputs and reports
 * how it ended. runProgram() prepares the path, environment and arguments, startChild() sets up
 * the child and replaces it with the program, and pump() moves the data until both outputs close
 * or the deadline passes. runProgram() then waits for the child, so that no zombie is left. The
 * remaining functions find programs and tidy captured text for comparisons.
 */
#include "tests/helpers/process.h"

#include "tests/helpers/temp_dir.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace bbs {

std::string onPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    std::string candidate = (directory.empty() ? "." : directory) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}

std::string programPath(std::string_view name) { return std::string(VARNO_BIN_DIR) + "/" + std::string(name); }

namespace {

// The child's environment: ours, less `unset`, with `environment` applied.
std::vector<std::string> childEnvironment(const ProcessOptions& options) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
  auto drop = [&entries](const std::string& name) {
    // The "=" is part of the comparison, so dropping TERM leaves TERMINFO in place.
    std::erase_if(entries, [&name](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
  };
  // Removals come first, so a variable named in both lists ends up set.
  for (const std::string& name : options.unset) drop(name);
  for (const auto& [name, value] : options.environment) {
    drop(name);
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// Runs in the child between fork and exec; only async-signal-safe calls.
[[noreturn]] void startChild(const std::string& program, const ProcessOptions& options, char** argv,
                             char** envp, int in[2], int out[2], int err[2]) {
  // The duplicates on 0 to 2 do not inherit O_CLOEXEC, so they stay open across execve().
  dup2(in[0], 0);
  dup2(out[1], 1);
  dup2(err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
  // The program starts with the three standard files only, as from a shell.
  close_range(3, ~0U, 0);
  // The parent ignores SIGPIPE, and an ignored signal stays ignored across execve(), so the
  // default is restored here.
  signal(SIGPIPE, SIG_DFL);
  // This runs before the change of user, with the caller's rights. A relative program path is
  // resolved after it, from the new directory. Status 126 means that a setup step failed, 127 that
  // execve() did.
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  if (options.fileSizeLimit >= 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (options.openFilesLimit >= 0) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.openFilesLimit);
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  if (options.user != static_cast<uid_t>(-1)) {
    // The order matters: once setuid() has given up root, the groups could no longer be changed.
    if (setgroups(0, nullptr) != 0 || setgid(options.user) != 0 || setuid(options.user) != 0) _exit(126);
  }
  execve(program.c_str(), argv, envp);
  _exit(127);
}

// Feeds the input and drains both outputs until they close or time runs out.
bool pump(int inFd, std::string_view input, int outFd, int errFd, ProcessResult* result,
          std::chrono::steady_clock::time_point deadline) {
  size_t written = 0;
  auto closeAll = [&] {
    for (int* fd : {&inFd, &outFd, &errFd}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  };
  // With nothing to send, closing at once lets the child see end of file.
  if (input.empty()) { close(inFd); inFd = -1; }
  while (outFd >= 0 || errFd >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is worked out anew on each pass, so steady output cannot extend the deadline.
    if (left.count() <= 0) {
      closeAll();
      return false;
    }
    // poll() skips negative descriptors, so closed ones can stay in the array. Building it afresh
    // also leaves revents at 0 when a signal interrupts poll(), and that pass then does nothing.
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
      closeAll();
      return false;
    }
    if (inFd >= 0 && fds[0].revents) {
      ssize_t n = write(inFd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      // A write error, such as EPIPE from a child that has stopped reading, ends the feeding but
      // not the capture of its output.
      if (n < 0 || written == input.size()) { close(inFd); inFd = -1; }
    }
    int* fdsToRead[2] = {&outFd, &errFd};
    std::string* into[2] = {&result->out, &result->err};
    for (int i = 0; i < 2; ++i) {
      if (*fdsToRead[i] < 0 || !fds[i + 1].revents) continue;
      char block[4096];
      ssize_t n = read(*fdsToRead[i], block, sizeof block);
      if (n > 0) {
        // After a hang-up, read() still returns what is left in the pipe; only 0 marks its end.
        into[i]->append(block, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(*fdsToRead[i]);
        *fdsToRead[i] = -1;
      }
    }
  }
  closeAll();
  return true;
}

}  // namespace

namespace {

// A copy of a program in a directory every user may enter, for runs as
// another user: the build tree may lie where that user cannot go (a clone
// in root's 0700 home). One copy a program, kept for the test binary's life.
std::string runnableByEveryone(const std::string& path) {
  static TempDir copies;
  fs::path copy = fs::path(copies.path()) / fs::path(path).filename();
  // Errors are not reported here; a copy that failed shows up when execve() cannot start it.
  std::error_code ignored;
  if (!fs::exists(copy, ignored)) {
    fs::permissions(copies.path(), fs::perms(0755), ignored);
    fs::copy_file(path, copy, ignored);
    fs::permissions(copy, fs::perms(0755), ignored);
  }
  return copy.string();
}

}  // namespace

ProcessResult runProgram(std::string_view program, const ProcessOptions& options) {
  std::string path = program.find('/') == std::string_view::npos ? programPath(program) : std::string(program);
  if (options.user != static_cast<uid_t>(-1)) path = runnableByEveryone(path);
  // The strings and pointer arrays are built before fork(), because allocating memory in the child
  // is not async-signal-safe. `environment` and `words` own the characters that envp and argv
  // point to, so they must not change after this.
  std::vector<std::string> environment = childEnvironment(options);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = options.arguments;
  std::vector<char*> argv{path.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  ProcessResult result;
  int in[2], out[2], err[2];
  // When a pipe or the fork fails, the result keeps its initial exit status of -1.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  signal(SIGPIPE, SIG_IGN);  // a child that ends before reading its input
  pid_t child = fork();
  if (child < 0) return result;
  if (child == 0) startChild(path, options, argv.data(), envp.data(), in, out, err);
  // The parent must close its copies of the child's ends: while it held the write ends of the
  // output pipes, pump() would never see end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  if (!pump(in[1], options.input, out[0], err[0], &result, deadline)) {
    result.timedOut = true;
    // A child killed here is still reaped below and gives 128 + 9 = 137. timedOut is what sets it
    // apart from one killed by SIGKILL for another reason.
    kill(child, SIGKILL);
  }
  int status = 0;
  struct rusage usage = {};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peakMemoryKb = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exitStatus = 128 + WTERMSIG(status);
  return result;
}

// The -1 equals the default of ProcessOptions::user, so passing it on runs the program as the
// current user.
uid_t unprivilegedUser() { return geteuid() == 0 ? 65534 : static_cast<uid_t>(-1); }

std::vector<std::string> linesOf(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(output.substr(start, end - start));
  }
  // Text after the last newline still counts as a line, while a final newline adds no empty one:
  // "a\n\nb" and "a\n\nb\n" both give "a", "" and "b".
  if (start < output.size()) lines.push_back(output.substr(start));
  return lines;
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so `to` may contain `from`: "a" to "aa" in "aba"
  // gives "aabaa". An empty `from` leaves the text unchanged.
  for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace bbs

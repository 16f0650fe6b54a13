/*
 * Drives a command inside a detached tmux session by running the tmux client once for each request
 * and reading what it prints. start() wraps the command in a shell script that leaves its pid and
 * exit status in files under directory_; commandPid(), exited() and exitStatus() read those, while
 * rows(), screenText() and cursor() ask the server. The wait methods poll the same answers until
 * they hold or time runs out. directory_ lasts until the destructor, so the status can still be
 * read after hangUp().
 */
#include "tests/helpers/tmux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Runs a program (found on PATH) and gives its standard output.
std::string runCapture(const std::vector<std::string>& argv, int* status) {
  // When no pipe can be made, *status is left untouched, so a caller that reads it sets it to -1
  // first.
  int out[2];
  // Close-on-exec: a tmux server that inherited the pipe would hold it open.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go, or read() would never see end of file. When the spawn failed
  // this was the last writer, so the loop ends at its first read and the status becomes -1.
  close(out[1]);
  std::string output;
  char buffer[4096];
  ssize_t n;
  // A tmux command answers at once; one that still holds the pipe after ten
  // seconds is stuck, and the test must fail rather than hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{out[0], POLLIN, 0};
    // A poll that fails counts as a stuck command too. The child is killed so that waitpid below
    // returns, and death by a signal is reported as -1.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
      if (spawned == 0) kill(pid, SIGKILL);
      break;
    }
    if ((n = read(out[0], buffer, sizeof buffer)) <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int result = -1;
  if (spawned == 0) waitpid(pid, &result, 0);
  if (status) *status = (spawned == 0 && WIFEXITED(result)) ? WEXITSTATUS(result) : -1;
  return output;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

template <typename Done>
bool waitUntil(int timeoutMs, Done done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is asked before the clock, so it is tried at least once even with a timeout of
    // 0.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

TmuxSession::TmuxSession() {
  static std::atomic<int> counter{0};
  // Process id and counter together keep sessions apart, within one test program and between
  // programs running at once: process 812 gets varno-test-812-0, then varno-test-812-1.
  socket_ = "varno-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  char pattern[] = "/tmp/varno-tmux-XXXXXX";
  // mkdtemp fills in the X's in place, hence the writable array. If it fails, directory_ stays
  // empty and start() refuses.
  if (mkdtemp(pattern)) directory_ = pattern;
}

TmuxSession::~TmuxSession() {
  if (running_) tmux({"kill-server"});
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

bool TmuxSession::available() {
  int status = -1;
  runCapture({"tmux", "-V"}, &status);
  return status == 0;
}

// The sanitizers' runtime wants to be first among the preloaded libraries;
// here it need not be.
std::string TmuxSession::heldReadCommand(const std::string& program, const std::string& library,
                                         const std::string& heldFile, const std::string& letGo) {
  const char* sanitizer = getenv("ASAN_OPTIONS");
  std::string asan = std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0";
  return "env " + quote("LD_PRELOAD=" + library) + " " + quote("VARNO_HELD_FILE=" + heldFile) + " " +
         quote("VARNO_HELD_UNTIL=" + letGo) + " " + quote("ASAN_OPTIONS=" + asan) + " " + quote(program);
}

std::string TmuxSession::quote(const std::string& text) {
  std::string quoted = "'";
  // Inside single quotes only the quote itself is special to sh, so it closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool TmuxSession::start(const std::string& command, const std::string& directory,
                        const std::vector<std::string>& environment, int columns, int rows) {
  if (directory_.empty() || running_) return false;
  // new-session below starts the server, which reads this file as it comes up, so the file must be
  // complete by then. The temporary stream closes at the end of the statement.
  std::ofstream(file("tmux.conf")) << "set -g status off\nset -g default-terminal xterm-256color\n";
  std::string script = "trap '' HUP; cd " + quote(directory) + " || exit 1; export TERM=xterm-256color;";
  for (const std::string& entry : environment) script += " export " + quote(entry) + ";";
  // The inner shell records its own pid, then becomes the command.
  script += " sh -c " + quote("echo $$ > " + quote(file("pid")) + "; exec " + command) + ";";
  // The status is written aside and then renamed, because exited() only tests that the file exists
  // and could otherwise find it before the number is in.
  script += " echo $? > " + quote(file("status.tmp")) + "; mv " + quote(file("status.tmp")) + " " +
            quote(file("status")) + ";";
  // The sleep keeps the pane alive for captures; SIGHUP gets its default action back first, so the
  // sleep ends with the terminal.
  script += " trap - HUP; exec sleep 86400";
  int status = -1;
  tmux({"-f", file("tmux.conf"), "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows),
        "sh -c " + quote(script)},
       &status);
  running_ = status == 0;
  return running_;
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments, int* status) const {
  std::vector<std::string> argv{"tmux", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runCapture(argv, status);
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments{"send-keys", "-t", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  tmux(arguments);
}

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::sendText(const std::string& text) { tmux({"send-keys", "-t", "0", "-l", text}); }

bool TmuxSession::waitForText(const std::string& text, int timeoutMs) {
  // The text must lie within one row, unless it holds the line break itself, and blanks at the end
  // of a row are already gone from what is searched.
  return waitUntil(timeoutMs, [&] { return screenText().find(text) != std::string::npos; });
}

bool TmuxSession::waitForExit(int timeoutMs) {
  return waitUntil(timeoutMs, [&] { return exited(); });
}

bool TmuxSession::exited() const { return access(file("status").c_str(), F_OK) == 0; }

std::optional<int> TmuxSession::exitStatus() const {
  std::string text = readFile(file("status"));
  if (text.empty()) return std::nullopt;
  return atoi(text.c_str());
}

pid_t TmuxSession::commandPid() const { return static_cast<pid_t>(atoi(readFile(file("pid")).c_str())); }

std::vector<std::string> TmuxSession::rows(bool colours) const {
  std::vector<std::string> arguments{"capture-pane", "-p", "-t", "0"};
  if (colours) arguments.push_back("-e");
  std::vector<std::string> lines = splitLines(tmux(arguments));
  lines.resize(std::max<size_t>(lines.size(), 25));
  // For a row of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // row is erased.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

std::string TmuxSession::screenText() const {
  std::string text;
  for (const std::string& row : rows()) text += row + "\n";
  return text;
}

std::pair<int, int> TmuxSession::cursor() const {
  std::string text = tmux({"display-message", "-p", "-t", "0", "#{cursor_x} #{cursor_y}"});
  int x = 0, y = 0;
  std::istringstream(text) >> x >> y;
  // tmux counts from 0: its answer "0 0" is given as (1, 1).
  return {x + 1, y + 1};
}

void TmuxSession::hangUp() {
  if (!running_) return;
  tmux({"kill-server"});
  running_ = false;
}

/*
 * Starts a program on a new pseudo-terminal and follows it through to its exit status. start()
 * forks with standard input and output on the terminal and standard error on a pipe; pump() moves
 * what arrives on either into output_ and errors_. A child started stopped advances only inside
 * runUntil(), which keeps the raw status in endStatus_ if the child ends there, so wait() can
 * still report it. start() must come first, since the other calls work on the pid and descriptors
 * it sets.
 */
#include "tests/helpers/pty_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

PtyChild::~PtyChild() {
  // SIGKILL ends a stopped child too, and waitpid leaves no zombie. After wait() pid_ is -1 and
  // this is skipped.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, errorsFd_}) {
    if (fd >= 0) close(fd);
  }
}

bool PtyChild::start(const std::string& program, const std::string& directory, bool stopped,
                     const char* terminalType) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int errorPipe[2];
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return false;
  // Read before the fork, so the program cannot have changed the modes yet.
  tcgetattr(slave_, &modesAtStart_);
  // The program must not inherit the master, or hangUp() would not close its last copy. The
  // child's dup2 copies on 0, 1 and 2 do not carry the flag and survive execl.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // The child: a session of its own with the terminal as its controlling
    // terminal, as a login shell would have it.
    setsid();
    // Only a session leader can take a controlling terminal, so setsid comes first.
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(errorPipe[1], 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (terminalType) setenv("TERM", terminalType, 1);
    else unsetenv("TERM");
    for (const auto& [name, value] : variables_) setenv(name.c_str(), value.c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    // Stops before execl, so the parent finds the child halted before the program's first
    // instruction.
    if (stopped) raise(SIGSTOP);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errorPipe[1]);
  errorsFd_ = errorPipe[0];
  if (stopped) {
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) return false;
  }
  return true;
}

bool PtyChild::runUntil(const std::function<bool()>& done, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    kill(pid_, SIGCONT);
    usleep(300);
    // SIGSTOP takes effect with a delay; the waitpid below returns once the child really stands
    // still, so done() looks at a fixed state.
    kill(pid_, SIGSTOP);
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    pump(0);
    if (!WIFSTOPPED(status)) {
      // waitpid reports an end only once, so the status is kept for wait().
      endStatus_ = status;
      return false;
    }
    if (done()) return true;
  }
  return false;
}

void PtyChild::drain(int fd, std::string* into) {
  char block[8192];
  ssize_t got = read(fd, block, sizeof block);
  if (got > 0) into->append(block, static_cast<size_t>(got));
}

void PtyChild::pump(int milliseconds) {
  // poll skips negative descriptors, so a master closed by hangUp() does no harm here.
  pollfd fds[2] = {{master_, POLLIN, 0}, {errorsFd_, POLLIN, 0}};
  if (poll(fds, 2, milliseconds) <= 0) return;
  if (fds[0].revents & POLLIN) drain(master_, &output_);
  if (fds[1].revents & POLLIN) drain(errorsFd_, &errors_);
}

void PtyChild::type(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t wrote = write(master_, keys.data(), keys.size());
    if (wrote <= 0) return;
    keys.remove_prefix(static_cast<size_t>(wrote));
  }
}

void PtyChild::signal(int number) { kill(pid_, number); }

void PtyChild::hangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

bool PtyChild::holdsOpen(std::string_view suffix) const {
  return holdsOpenWhere([suffix](std::string_view path) { return path.ends_with(suffix); });
}

bool PtyChild::holdsOpenWhere(const std::function<bool(std::string_view)>& chosen) const {
  std::string directory = "/proc/" + std::to_string(pid_) + "/fd";
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    // "." and ".." are no links, so readlink fails on them and they are skipped. It adds no
    // terminating zero; length bounds the path.
    ssize_t length = readlink((directory + "/" + entry->d_name).c_str(), target, sizeof target);
    if (length <= 0) continue;
    std::string_view path(target, static_cast<size_t>(length));
    if (chosen(path)) found = true;
  }
  closedir(dir);
  return found;
}

int PtyChild::wait(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = endStatus_;
  while (endStatus_ < 0) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    // Reading while waiting matters: a child blocked on a full pipe or terminal would never end.
    pump(10);
  }
  pid_ = -1;
  // What is still buffered on the terminal and the pipe.
  for (int i = 0; i < 50; ++i) {
    size_t before = output_.size() + errors_.size();
    pump(0);
    if (output_.size() + errors_.size() == before) break;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGKILL (9) gives 137, as in a shell.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

termios PtyChild::modes() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

bool PtyChild::modesAsAtStart() const {
  termios now = modes();
  const termios& start = modesAtStart_;
  return now.c_iflag == start.c_iflag && now.c_oflag == start.c_oflag && now.c_lflag == start.c_lflag &&
         now.c_cflag == start.c_cflag;
}

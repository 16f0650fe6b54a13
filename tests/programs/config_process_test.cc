// varnocfg as a process: keys from a pipe, the end of the input, a failed
// save, and the ends that a signal or a hang-up bring, in a pipe and in a
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/scripted_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kOldConfig = bbs::configBytes("DATA\\", "MISC\\", "7", {"A2", "A_LONGER_NAME_THAN_12"});

class ConfigProcessTest : public ::testing::Test {
 protected:
  bbs::ProcessResult run(std::string input, long long fileSizeLimit = -1) {
    bbs::ProcessOptions options;
    options.directory = bbs.path();
    options.input = std::move(input);
    options.fileSizeLimit = fileSizeLimit;
    options.timeoutSeconds = 10;
    return bbs::runProgram("varnocfg", options);
  }
  bbs::TempDir bbs;
};

TEST_F(ConfigProcessTest, KeysFromAPipe) {
  bbs::ProcessResult saved = run("S");
  EXPECT_EQ(saved.exitStatus, 0);
  EXPECT_EQ(bbs.read("VARNO.CFG"), std::string("\r\n\r\n0"));
  // No control sequences in a pipe: the final screen as plain lines.
  EXPECT_EQ(saved.out.find('\x1b'), std::string::npos);
  EXPECT_NE(saved.out.find("C) Top ## Downloaded  : 0\n"), std::string::npos);
  EXPECT_NE(saved.out.find("\nSaving VARNO.CFG...\n"), std::string::npos);
  EXPECT_EQ(saved.err, "");

  // Extended keys arrive as 0 and the scan code: Insert selects all areas.
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(3));
  bbs.write("VARNO.CFG", kOldConfig);
  bbs::ProcessResult selected = run(std::string("d\0R\x1bs", 5));
  EXPECT_EQ(selected.exitStatus, 0);
  EXPECT_EQ(bbs.read("VARNO.CFG"), bbs::configBytes("DATA\\", "MISC\\", "7", {"A1", "A2", "A3"}));
}

TEST_F(ConfigProcessTest, EndOfInputQuitsWithoutWriting) {
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(3));
  for (const char* input : {"", "c5", "aDATA", "d\r"}) {
    bbs.write("VARNO.CFG", kOldConfig);
    bbs::ProcessResult r = run(input);
    EXPECT_FALSE(r.timedOut) << input;
    EXPECT_EQ(r.exitStatus, 0) << input;
    EXPECT_NE(r.out.find("\nAborting...\n"), std::string::npos) << input << r.out;
    EXPECT_EQ(r.err, "") << input;
    EXPECT_EQ(bbs.read("VARNO.CFG"), kOldConfig) << input;
  }
}

TEST_F(ConfigProcessTest, FailedSaveKeepsTheOldFile) {
  bbs.write("VARNO.CFG", kOldConfig);
  bbs::ProcessResult r = run("c9\rS", 10);  // the new file cannot grow past 10 bytes
  EXPECT_EQ(r.exitStatus, 101);
  EXPECT_NE(r.out.find("Saving VARNO.CFG...\nSAVE FAILED!"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.rfind("varnocfg: error 101 (disk write error): VARNO.CFG", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(bbs.read("VARNO.CFG"), kOldConfig);
  EXPECT_EQ(bbs.list(), std::vector<std::string>{"VARNO.CFG"});
}

TEST_F(ConfigProcessTest, FailedLoadEndsWithItsNumber) {
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(2) + "xy");
  bbs.write("VARNO.CFG", kOldConfig);
  bbs::ProcessResult r = run("dS");
  EXPECT_EQ(r.exitStatus, 100);
  EXPECT_EQ(r.err.rfind("varnocfg: error 100 (disk read error): DATA\\FBASES.DAT", 0), 0u) << r.err;
  EXPECT_EQ(bbs.read("VARNO.CFG"), kOldConfig);
}

// A child whose keys come from a pipe held open or from a pseudo-terminal.
class Child {
 public:
  Child(const std::string& directory, bool terminal) {
    int slave = -1;
    if (terminal) {
      keys_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (keys_ < 0 || grantpt(keys_) != 0 || unlockpt(keys_) != 0) return;
      struct winsize size = {25, 80, 0, 0};
      ioctl(keys_, TIOCSWINSZ, &size);
      slaveName_ = ptsname(keys_);
    } else {
      int in[2];
      if (pipe2(in, O_CLOEXEC) != 0) return;
      slave = in[0];
      keys_ = in[1];
    }
    if (terminal) tcgetattr(keys_, &modesAtStart_);
    int errors[2] = {-1, -1};
    if (!terminal && pipe2(errors, O_CLOEXEC) != 0) return;
    errors_ = errors[0];
    std::string program = bbs::programPath("varnocfg");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (terminal) {
        int fd = open(slaveName_.c_str(), O_RDWR);  // becomes the controlling terminal
        if (fd < 0) _exit(126);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
      } else {
        int null = open("/dev/null", O_WRONLY);
        dup2(slave, 0);
        dup2(null, 1);
        dup2(errors[1], 2);
      }
      signal(SIGPIPE, SIG_DFL);
      if (chdir(directory.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm", 1);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (slave >= 0) close(slave);
    if (errors[1] >= 0) close(errors[1]);
  }
  ~Child() {
    closeKeys();
    if (errors_ >= 0) close(errors_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void closeKeys() {
    if (keys_ >= 0) close(keys_);
    keys_ = -1;
  }

  // The handshake before a signal: true once the program has its handler
  // for it (the kernel's list of caught signals says so), false after
  // milliseconds. Until then the signal would end it by its default action.
  bool waitUntilItCatches(int signal, int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        if ((std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < deadline);
    return false;
  }

  // What the program wrote on standard error (a pipe, with keys from a
  // pipe), once it ended.
  std::string errors() {
    std::string text;
    char block[4096];
    ssize_t n;
    while (errors_ >= 0 && (n = read(errors_, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
    return text;
  }
  const std::string& output() const { return output_; }
  // The terminal's modes now against those before the program started.
  bool modesAsAtStart() const {
    termios now;
    if (keys_ < 0 || tcgetattr(keys_, &now) != 0) return false;
    return now.c_iflag == modesAtStart_.c_iflag && now.c_oflag == modesAtStart_.c_oflag &&
           now.c_lflag == modesAtStart_.c_lflag && now.c_cflag == modesAtStart_.c_cflag;
  }

  // Reads what the terminal shows until `text` appears or time runs out.
  bool waitForOutput(const std::string& text, int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (output_.find(text) == std::string::npos) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return false;
      pollfd fd = {keys_, POLLIN, 0};
      if (poll(&fd, 1, left) <= 0) continue;
      char block[4096];
      ssize_t n = read(keys_, block, sizeof block);
      if (n <= 0) return false;
      output_.append(block, static_cast<size_t>(n));
    }
    return true;
  }

  // The exit status (128 + a signal that ended it), or -1 when the child is
  // still there after the time given. Keeps a terminal's output drained.
  int waitForExit(int milliseconds) {
    auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // What the terminal still holds of the program's last output.
        if (!slaveName_.empty() && keys_ >= 0) waitForOutput("\x01never\x01", 50);
        return status_;
      }
      if (!slaveName_.empty() && keys_ >= 0) waitForOutput("\x01never\x01", 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int errors_ = -1;
  termios modesAtStart_ = {};
  int status_ = -1;
  std::string slaveName_;
  std::string output_;
};

// Signals and hang-ups while the program waits for a key: it is gone within
// a second with 128 + the signal's number, and VARNO.CFG stays as it was.
// The signal's default action would give the same status, so the test also
// looks for what only the program's own end does: its error line (on the
// terminal below the menu, or on standard error) and the terminal's modes
// put back.
TEST_F(ConfigProcessTest, SignalsAndHangUpWhileWaitingForAKey) {
  struct Case {
    const char* name;
    bool terminal;
    int signal;     // 0: close the terminal's master side
    int exitStatus;
  } cases[] = {
      {"SIGTERM, keys from a pipe", false, SIGTERM, 143},
      {"SIGHUP, keys from a pipe", false, SIGHUP, 129},
      {"SIGTERM in a terminal", true, SIGTERM, 143},
      {"SIGHUP in a terminal", true, SIGHUP, 129},
      {"the terminal goes away", true, 0, 129},
  };
  for (const Case& c : cases) {
    bbs.write("VARNO.CFG", kOldConfig);
    Child child(bbs.path(), c.terminal);
    ASSERT_TRUE(child.started()) << c.name;
    if (c.terminal) {
      EXPECT_TRUE(child.waitForOutput("Quit", 5000)) << c.name;
    }
    if (c.signal) {
      ASSERT_TRUE(child.waitUntilItCatches(c.signal, 5000)) << c.name;
    }
    auto sent = Clock::now();
    if (c.signal) {
      kill(child.pid(), c.signal);
    } else {
      child.closeKeys();
    }
    int status = child.waitForExit(1000);
    // A program still running would hold its standard error open, and the
    // read of it below would wait for good.
    ASSERT_NE(status, -1) << c.name << ": still running a second after the signal";
    EXPECT_EQ(status, c.exitStatus) << c.name;
    EXPECT_LT(Clock::now() - sent, std::chrono::milliseconds(1000)) << c.name;
    EXPECT_EQ(bbs.read("VARNO.CFG"), kOldConfig) << c.name;
    EXPECT_EQ(bbs.list(), std::vector<std::string>{"VARNO.CFG"}) << c.name;
    if (!c.signal) continue;  // a terminal that is gone shows nothing
    const std::string line = "varnocfg: error " + std::to_string(c.exitStatus) + " (stopped by a signal)";
    if (c.terminal) {
      // On the row below the menu's last one, not where the cursor was.
      EXPECT_NE(child.output().find(";1H\r\n" + line + "\r\n"), std::string::npos) << c.name;
      EXPECT_TRUE(child.modesAsAtStart()) << c.name << ": the terminal's modes were not put back";
    } else {
      EXPECT_EQ(child.errors(), line + "\n") << c.name;
    }
  }
}

}  // namespace

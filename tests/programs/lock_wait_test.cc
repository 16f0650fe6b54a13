// The programs wait for a lock another process holds (a sysop's flock -x on
// VARNO.CFG, or on a hard-linked bulletin) with a warning on standard error,
// and a stop signal ends the wait at once with 128 + n, the file as it was.
// The warning line is the handshake: the signal goes once the program says
// it waits.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/pty_child.h"
#include "tests/helpers/temp_dir.h"

namespace {

struct HeldLock {
  const char* name;
  const char* program;
  const char* held;  // the file whose lock this test holds
  int signal;
};

void PrintTo(const HeldLock& c, std::ostream* out) { *out << c.name; }

const HeldLock kCases[] = {
    {"VarnoOnTheConfigurationTerm", "varno", "VARNO.CFG", SIGTERM},
    {"VarnoOnAHardLinkedBulletinHangUp", "varno", "MISC/VARNO.ASC", SIGHUP},
    {"VarnocfgOnTheConfigurationInterrupt", "varnocfg", "VARNO.CFG", SIGINT},
};

// Reads what the descriptor gives into *text until it holds fragment, for
// at most ten seconds; false when it never does.
bool readUntil(int fd, const std::string& fragment, std::string* text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (text->find(fragment) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
    char block[512];
    ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) return false;
    text->append(block, static_cast<size_t>(got));
  }
  return true;
}

// A board whose bulletin has a second name.
class LockBoard : public testing::Test {
 protected:
  void SetUp() override {
    dir_.write("DATA/FBASES.DAT", bbs::areaRecord("First", "FIRST"));
    dir_.write("DATA/FIRST.DIR", bbs::dirRecord("DOOM.ZIP", 500));
    dir_.write("MISC/VARNO.ASC", "yesterday's bulletin\r\n");
    ASSERT_EQ(::link((dir_ / "MISC/VARNO.ASC").c_str(), (dir_ / "MISC/BULLETIN.ASC").c_str()), 0);
    dir_.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"FIRST"}));
  }
  bbs::TempDir dir_;
};

class LockWait : public LockBoard, public testing::WithParamInterface<HeldLock> {
 protected:
  // The program in the board with standard input and output on /dev/null
  // and standard error on a pipe.
  pid_t start(int* errorPipe) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    std::string path = bbs::programPath(GetParam().program);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(ends[1], 2);
      close_range(3, ~0U, 0);
      if (chdir(dir_.path().c_str()) != 0) _exit(126);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    *errorPipe = ends[0];
    return pid;
  }
};

TEST_P(LockWait, AStopSignalEndsTheWaitAtOnce) {
  const HeldLock& c = GetParam();
  std::string before = dir_.read(c.held);
  int held = open((dir_ / c.held).c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int errorPipe = -1;
  pid_t pid = start(&errorPipe);
  ASSERT_GT(pid, 0);
  std::string err;
  std::string warning = std::string(c.program) + ": warning: waiting for the lock on ";
  bool waits = readUntil(errorPipe, warning, &err);
  kill(pid, waits ? c.signal : SIGKILL);
  std::string rest;
  readUntil(errorPipe, "\x01", &rest);  // to the end of its output
  err += rest;
  close(errorPipe);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  flock(held, LOCK_UN);
  close(held);
  ASSERT_TRUE(waits) << err;
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << err;
  std::string line = err.substr(err.find(warning), err.find('\n', err.find(warning)) - err.find(warning));
  // The file by its absolute path, whatever the configuration's paths are.
  EXPECT_NE(line.find(warning + (dir_ / c.held) + " "), std::string::npos) << line;
  EXPECT_EQ(err.find(warning), err.rfind(warning)) << "told once: " << err;
  EXPECT_NE(err.find("error " + std::to_string(128 + c.signal) + " (stopped by a signal)"), std::string::npos) << err;
  EXPECT_EQ(dir_.read(c.held), before);
  EXPECT_FALSE(dir_.exists(std::string(c.held) + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Held, LockWait, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On its terminal, in raw mode, varnocfg waits for the lock of VARNO.CFG at
// start; SIGTERM ends the wait and the program with the terminal's modes
// as they were.
TEST_F(LockBoard, OnATerminalTheModesComeBackWhenASignalEndsTheWait) {
  int held = open((dir_ / "VARNO.CFG").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath("varnocfg"), dir_.path(), true));
  bool waits = child.runUntil([&] { return child.errors().find("waiting for the lock") != std::string::npos; }, 20);
  child.signal(waits ? SIGTERM : SIGKILL);
  child.signal(SIGCONT);
  int status = child.wait(10);
  close(held);
  ASSERT_TRUE(waits) << child.errors();
  EXPECT_EQ(status, 128 + SIGTERM) << child.errors();
  EXPECT_TRUE(child.modesAsAtStart()) << "terminal modes not restored";
  EXPECT_NE(child.errors().find("varnocfg: error 143 (stopped by a signal)"), std::string::npos) << child.errors();
}

}  // namespace

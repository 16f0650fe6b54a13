// The terminal layer as the programs meet it: in a child process whose
// standard streams are pipes or a pseudo-terminal. Under tmux, with the
// built generator: tests/programs/terminal_tmux_test.cc.
#include "terminal/terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "console/console.h"
#include "terminal/signal_watch.h"
#include "terminal/terminal_input.h"

namespace {

// The child's exit status for the signal its keys stopped at: 128 + n as a
// shell gives it, 0 when no signal stopped them.
int stopStatus(int signal) { return signal ? 128 + signal : 0; }

using namespace std::chrono_literals;

struct ChildResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  std::string reports;  // what the child wrote to fd 3
  std::chrono::milliseconds took{0};
  termios modesAtStart = {};  // a pseudo-terminal's modes before the child
  termios modes = {};         // and once the child ended
};

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else return text;  // end, or EIO once a pty's other side is gone
  }
}

void report(const std::string& text) { [[maybe_unused]] ssize_t n = write(3, text.data(), text.size()); }

int statusOf(int wait) { return WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait); }

// Reads fd until what came holds text or the time is up; what came.
std::string readUntil(int fd, const std::string& text, std::chrono::milliseconds timeout) {
  std::string seen;
  auto end = std::chrono::steady_clock::now() + timeout;
  while (seen.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return seen;
}

// The parent's side of a running child.
struct ChildLink {
  pid_t pid;
  int master;          // the pseudo-terminal's master side, or -1
  int reports;         // the read end of the child's fd 3
  std::string reported = {};  // read from it so far

  // The handshake: waits until the child has reported text, so the parent
  // acts when the child is ready, however slow the machine.
  bool waitForReport(const std::string& text) { return reportCame(text, 10s); }
  bool reportCame(const std::string& text, std::chrono::milliseconds within) {
    if (reported.find(text) == std::string::npos) reported += readUntil(reports, text, within);
    return reported.find(text) != std::string::npos;
  }
};

// How the child's standard input and output are connected.
struct ChildSetup {
  std::string input;        // written to a stdin pipe
  bool closeInput = true;   // then the pipe ends (else it stays open)
  bool pty = false;         // stdin and stdout are a pseudo-terminal instead
  winsize size = {};        // the pseudo-terminal's size, when not 0 by 0
  bool errorsToTerminal = false;  // standard error is the terminal too
  std::function<void(ChildLink&)> meanwhile;  // the parent's part
};

// A child that hangs is ended by this alarm, and the test fails on its
// status instead of waiting for ctest's timeout.
constexpr unsigned kChildAlarmSeconds = 20;

ChildResult runChild(const ChildSetup& setup, const std::function<int()>& body) {
  int in[2], out[2], err[2], rep[2];
  EXPECT_EQ(pipe(in) | pipe(out) | pipe(err) | pipe(rep), 0);
  int master = -1;
  std::string slave;
  if (setup.pty) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master) | unlockpt(master), 0);
    slave = ptsname(master);
    if (setup.size.ws_row != 0) ioctl(master, TIOCSWINSZ, &setup.size);
  }
  ChildResult result;
  if (master >= 0) tcgetattr(master, &result.modesAtStart);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    alarm(kChildAlarmSeconds);
    setenv("TERM", "xterm-256color", 1);
    if (setup.pty) {
      setsid();  // the pty becomes the controlling terminal: hang-ups reach us
      int fd = open(slave.c_str(), O_RDWR);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(setup.errorsToTerminal ? fd : err[1], 2);
    } else {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
    }
    dup2(rep[1], 3);
    for (int* p : {in, out, err, rep}) {
      for (int i : {0, 1}) {
        if (p[i] > 3) close(p[i]);
      }
    }
    if (master >= 0) close(master);
    _exit(body());
  }
  close(in[0]), close(out[1]), close(err[1]), close(rep[1]);
  if (!setup.input.empty()) {
    EXPECT_EQ(write(in[1], setup.input.data(), setup.input.size()), ssize_t(setup.input.size()));
  }
  if (setup.closeInput) close(in[1]);
  ChildLink link{pid, master, rep[0]};
  if (setup.meanwhile) setup.meanwhile(link);
  master = link.master;
  result.out = setup.pty ? (master >= 0 ? readAll(master) : "") : readAll(out[0]);
  if (master >= 0) tcgetattr(master, &result.modes);
  result.err = readAll(err[0]);
  result.reports = link.reported + readAll(rep[0]);
  int wait = 0;
  waitpid(pid, &wait, 0);
  result.status = statusOf(wait);
  result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  if (!setup.closeInput) close(in[1]);
  close(out[0]), close(err[0]), close(rep[0]);
  if (master >= 0) close(master);
  return result;
}

// The farthest row and column that any cursor move in bytes goes to.
std::pair<int, int> farthestMove(const std::string& bytes) {
  int row = 0, column = 0;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    int r = 0, c = 0;
    char final = 0;
    if (sscanf(bytes.c_str() + at, "\x1b[%d;%d%c", &r, &c, &final) == 3 && final == 'H') {
      row = std::max(row, r);
      column = std::max(column, c);
    } else if (sscanf(bytes.c_str() + at, "\x1b[%d%c", &c, &final) == 2 && final == 'G') {
      column = std::max(column, c);
    }
  }
  return {row, column};
}

std::string keyList(Terminal* terminal, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += std::to_string(terminal->nextKey()) + " ";
  return keys;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(TerminalPlain, DumpsTheRowsAsTextAndTheErrorLineToStandardError) {
  ChildResult r = runChild({}, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenOnly);
    Console console(terminal.get(), terminal.get());
    console.screen().setForeground(12);
    console.screen().write("Hello   \r\n\r\n");
    console.screen().writeGlyphs("\x01\xb0 x\a   ");
    console.screen().write("\a");
    console.changed();
    console.flush();
    terminal->finish(console.screen(), "Error 2 (file not found): C:\\\x1b[2J\a.DAT (/\x1b[2J\a.dat) \xc3\xa9");
    terminal->finish(console.screen(), "again");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Hello\n\n\u263a\u2591 x\u2022\n");
  // Control codes from file names show as glyphs; other bytes stay.
  EXPECT_EQ(r.err, "Error 2 (file not found): C:\\\u2190[2J\u2022.DAT (/\u2190[2J\u2022.dat) \xc3\xa9\n");
}

// Outside a UTF-8 locale the plain screen a nightly job mails and its error
// line are ASCII, every glyph through the fallback table, whatever TERM says.
TEST(TerminalPlain, InAnAsciiLocaleTheRowsAndTheErrorLineAreAscii) {
  ChildResult r = runChild({}, [] {
    setenv("LC_ALL", "C", 1);
    setenv("TERM", "ansi", 1);
    auto terminal = Terminal::open(TerminalMode::kScreenOnly);
    Console console(terminal.get(), terminal.get());
    console.screen().writeGlyphs("\xda\xc4\xbf M\x84rchen \x01\xdb");
    console.flush();
    terminal->finish(console.screen(), "Error 2 (file not found): C:\\M\x84RCHEN\x1b.DIR (/b\xc3\xa4r)");
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "+-+ Marchen o#\n");
  EXPECT_EQ(r.err, "Error 2 (file not found): C:\\MaRCHEN<.DIR (/b+nr)\n");
}

TEST(TerminalPlain, BlankScreenWritesNothing) {
  ChildResult r = runChild({}, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenOnly);
    Screen screen;
    terminal->finish(screen, "");
    return 0;
  });
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(TerminalPipeKeys, BytesAreTheKeysAsTheyAreThenEndOfInput) {
  ChildSetup setup;
  setup.input = std::string("ab\0H\x1b[A\x7f\n", 9);
  ChildResult r = runChild(setup, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    report(keyList(terminal.get(), 11));
    return stopStatus(terminal->stopSignal());
  });
  EXPECT_EQ(r.reports, "97 98 0 72 27 91 65 127 10 -1 -1 ");
  EXPECT_EQ(r.status, 0);
}

// A stop signal while the program waits for a key: the wait ends at once
// with kKeyStop, and the program goes on to its end, where the terminal's
// modes go back and its error line is written. The signal's default action
// would end it with the same status, so the test also looks for what only
// the program's own end does.
struct StopCase {
  int signal;
  int status;
  bool pty;  // keys from a pseudo-terminal in raw mode, else from a pipe
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << "signal " << c.signal << (c.pty ? " pty" : " pipe"); }

class TerminalStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(TerminalStop, SignalEndsTheWaitForAKeyAtOnce) {
  const StopCase c = GetParam();
  ChildSetup setup;
  setup.closeInput = false;
  setup.pty = c.pty;
  std::chrono::steady_clock::time_point sent;
  setup.meanwhile = [&](ChildLink& child) {
    ASSERT_TRUE(child.waitForReport("waiting"));
    sent = std::chrono::steady_clock::now();
    kill(child.pid, c.signal);
  };
  ChildResult r = runChild(setup, [&] {
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    report("waiting ");
    int key = terminal->nextKey();
    int again = terminal->nextKey();
    if (key != kKeyStop || again != kKeyStop || terminal->pendingSignal() != c.signal) return 200;
    terminal->finish(Screen(), "stopped by " + std::to_string(c.signal));
    report("ended");
    return stopStatus(terminal->stopSignal());
  });
  EXPECT_EQ(r.status, c.status);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, 1200ms);
  EXPECT_EQ(r.reports, "waiting ended");
  EXPECT_EQ(r.err, "stopped by " + std::to_string(c.signal) + "\n");
  if (c.pty) {
    EXPECT_TRUE(sameModes(r.modesAtStart, r.modes)) << "the terminal's modes were not put back";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalStop,
                         ::testing::Values(StopCase{SIGTERM, 143, false}, StopCase{SIGINT, 130, false},
                                           StopCase{SIGHUP, 129, false}, StopCase{SIGTERM, 143, true},
                                           StopCase{SIGHUP, 129, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.signal) + (info.param.pty ? "Pty" : "Pipe");
                         });

// A stop signal that comes after the wait for a key has looked at the
// notes and before it blocks: the kernel holds it until the wait begins,
// and the wait takes it there and ends. Run anywhere else, its handler
// could be deferred by the thread sanitizer's runtime and then lost, and
// the program would wait for a key for good. The signal is sent from the
// hook the wait runs just before it blocks; a program whose wait does not
// open the held signals hangs until the child's alarm.
TEST(TerminalStopWindow, AStopJustBeforeTheWaitIsHeldUntilTheWaitTakesIt) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    ChildSetup setup;
    setup.closeInput = false;
    ChildResult r = runChild(setup, [signal] {
      SignalWatch watch;
      watch.install(/*heldOutsideWaits=*/true);
      TerminalInput input(STDIN_FILENO, false, {});
      int hooks = 0;
      bool heldThere = false;
      int key = input.next([&] {
        if (hooks++ > 0) return;
        kill(getpid(), signal);
        sigset_t pending;
        sigpending(&pending);
        heldThere = SignalWatch::stopSignal() == 0 && sigismember(&pending, signal);
      });
      if (!heldThere) return 201;
      if (key != kKeyStop || SignalWatch::stopSignal() != signal) return 202;
      return stopStatus(input.stopSignal());
    });
    EXPECT_EQ(r.status, 128 + signal) << "201: the signal was taken before the wait; 202: no stop came back";
  }
}

TEST(TerminalPty, RawKeysDecodedAndModesRestored) {
  ChildSetup setup;
  setup.pty = true;
  setup.meanwhile = [](ChildLink& child) {
    ASSERT_TRUE(child.waitForReport("raw "));
    const char keys[] = "\x1b[Ax\x03\x7f\r\x1b[6~\x1b";
    ASSERT_EQ(write(child.master, keys, sizeof keys - 1), ssize_t(sizeof keys - 1));
  };
  ChildResult r = runChild(setup, [] {
    termios before;
    if (tcgetattr(0, &before) != 0) return 10;
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    report("raw ");
    termios raw;
    tcgetattr(0, &raw);
    if (raw.c_lflag & (ECHO | ICANON | ISIG)) return 11;
    if (raw.c_iflag & (IXON | ICRNL)) return 12;
    report(keyList(terminal.get(), 9));
    Screen screen;
    terminal->finish(screen, "");
    termios after;
    tcgetattr(0, &after);
    return sameModes(before, after) ? 0 : 13;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.reports, "raw 0 72 120 3 8 13 0 81 27 ");
}

TEST(TerminalPty, HangUpStopsAsSighupAndNeverSpins) {
  ChildSetup setup;
  setup.pty = true;
  setup.meanwhile = [](ChildLink& child) {
    ASSERT_TRUE(child.waitForReport("waiting"));
    close(child.master);  // the terminal goes away
    child.master = -1;
  };
  ChildResult r = runChild(setup, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    Console console(terminal.get(), terminal.get());
    console.screen().write("Waiting");
    report("waiting");
    int key = console.readKey();
    console.screen().write("more");
    console.flush();
    terminal->finish(console.screen(), "");
    return key == kKeyStop ? stopStatus(terminal->stopSignal()) : 200;
  });
  EXPECT_EQ(r.status, 129);
  EXPECT_LT(r.took, 1200ms);
}

TEST(TerminalPty, DrawsBeepsOnceAndPutsTheErrorBelowTheLastRow) {
  ChildSetup setup;
  setup.pty = true;
  ChildResult r = runChild(setup, [] {
    termios before;
    tcgetattr(0, &before);
    auto terminal = Terminal::open(TerminalMode::kScreenOnly);
    termios quiet;
    tcgetattr(0, &quiet);
    Console console(terminal.get(), terminal.get());
    console.screen().write("Hi\a");
    console.flush();
    console.screen().moveTo(1, 3);
    console.screen().write("There");
    console.flush();
    console.flush();
    terminal->finish(console.screen(), "Error 5");
    termios after;
    tcgetattr(0, &after);
    if (quiet.c_lflag & ECHO) return 10;
    return sameModes(before, after) ? 0 : 11;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\a'), 1);
  EXPECT_NE(r.out.find("Hi"), std::string::npos);
  EXPECT_NE(r.out.find("\x1b[3;1HThere"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\x1b[3;1H\r\n"), std::string::npos) << r.out;  // the row below row 3
  EXPECT_EQ(r.out.find("Error"), std::string::npos);
  EXPECT_EQ(r.err, "Error 5\n");
}

TEST(TerminalPty, SizeChangeRedrawsTheScreenWhileWaitingForAKey) {
  ChildSetup setup;
  setup.pty = true;
  std::string first, redrawn;
  setup.meanwhile = [&](ChildLink& child) {
    first = readUntil(child.master, "\x1b[2JHello", 10s);
    winsize size = {30, 100, 0, 0};
    ioctl(child.master, TIOCSWINSZ, &size);  // SIGWINCH to the child
    redrawn = readUntil(child.master, "\x1b[2JHello", 10s);
    ASSERT_EQ(write(child.master, "q", 1), 1);
  };
  ChildResult r = runChild(setup, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    Console console(terminal.get(), terminal.get());
    console.screen().write("Hello");
    int key = console.readKey();
    terminal->finish(console.screen(), "");
    return key == 'q' ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(first.find("\x1b[2JHello"), std::string::npos) << first;
  EXPECT_NE(redrawn.find("\x1b[2JHello"), std::string::npos) << redrawn;
}

// A 60 by 20 terminal (a phone's SSH client, a split pane) gets only the
// cells that fit, nothing that could wrap or scroll, and its last row says
// what is needed; grown back to 80 by 25 it gets the whole screen again.
TEST(TerminalPty, SmallTerminalGetsWhatFitsUntilItGrowsBack) {
  ChildSetup setup;
  setup.pty = true;
  setup.size = {20, 60, 0, 0};
  std::string whileSmall, grown;
  setup.meanwhile = [&](ChildLink& child) {
    whileSmall = readUntil(child.master, "this terminal is 60x20", 5s);
    winsize size = {25, 80, 0, 0};
    ioctl(child.master, TIOCSWINSZ, &size);  // SIGWINCH to the child
    grown = readUntil(child.master, "Bottom", 5s);
    ASSERT_EQ(write(child.master, "q", 1), 1);
  };
  ChildResult r = runChild(setup, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    Console console(terminal.get(), terminal.get());
    console.screen().write("Top");
    console.screen().moveTo(75, 1);
    console.screen().write("Right");
    console.screen().moveTo(1, 25);
    console.screen().write("Bottom");
    console.screen().moveTo(70, 22);
    int key = console.readKey();
    terminal->finish(console.screen(), "");
    return key == 'q' ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(whileSmall.find("Top"), std::string::npos) << whileSmall;
  EXPECT_NE(whileSmall.find("VARNO needs 80x25"), std::string::npos) << whileSmall;
  EXPECT_EQ(whileSmall.find("Right"), std::string::npos) << whileSmall;
  EXPECT_EQ(whileSmall.find("Bottom"), std::string::npos) << whileSmall;
  auto [row, column] = farthestMove(whileSmall);
  EXPECT_LE(row, 20) << whileSmall;
  EXPECT_LE(column, 60) << whileSmall;
  size_t redraw = grown.find("\x1b[2J");
  ASSERT_NE(redraw, std::string::npos) << grown;
  EXPECT_NE(grown.find("Right", redraw), std::string::npos) << grown;
  EXPECT_NE(grown.find("Bottom", redraw), std::string::npos) << grown;
  EXPECT_EQ(grown.find("VARNO needs", redraw), std::string::npos) << grown;
}

TEST(TerminalPty, CrashPutsTheTerminalModesBack) {
  ChildSetup setup;
  setup.pty = true;
  ChildResult r = runChild(setup, [] {
    auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
    abort();
    return 0;
  });
  EXPECT_EQ(r.status, 128 + SIGABRT);
  EXPECT_TRUE(r.modes.c_lflag & ECHO);
  EXPECT_TRUE(r.modes.c_lflag & ICANON);
  EXPECT_TRUE(r.modes.c_lflag & ISIG);
}

// Whether a thread of pid is in the system call number call, its argument
// at index arg equal to value, as /proc/PID/task/TID/syscall tells: where
// the kernel has the child wait, without the child's word for it. *readable
// is false when no thread's file could be read (a ptrace rule stricter than
// a parent's right to its child).
bool threadWaitsIn(pid_t pid, long call, int arg, unsigned long value, bool* readable) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  *readable = false;
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    FILE* file = fopen((tasks + "/" + entry->d_name + "/syscall").c_str(), "r");
    if (file == nullptr) continue;
    *readable = true;
    long number = -1;
    unsigned long args[6] = {};
    int got = fscanf(file, "%ld %lx %lx %lx %lx %lx %lx", &number, &args[0], &args[1], &args[2], &args[3],
                     &args[4], &args[5]);
    fclose(file);
    if (got == 7 && number == call && args[arg] == value) found = true;
  }
  closedir(dir);
  return found;
}

bool procTellsSystemCalls() {
  FILE* file = fopen("/proc/self/syscall", "r");
  if (file == nullptr) return false;
  long number = -1;
  bool told = fscanf(file, "%ld", &number) == 1;
  fclose(file);
  return told;
}

// A terminal held by Ctrl-S takes no more output; a stop signal must still
// end the program at once, not leave it blocked in its last frame, and the
// descriptor it shares with the shell must keep its flags: blocking, or
// non-blocking where the shell left it so, and then every write answers
// EAGAIN and the frame waits for the terminal in poll. The test sends the
// signal once the kernel has the frame thread waiting so. The end lets the
// output go again, so the last frame and the error line below it arrive.
TEST(TerminalPty, StopSignalEndsAtOnceOnATerminalThatTakesNoOutput) {
  if (!procTellsSystemCalls()) GTEST_SKIP() << "/proc/PID/syscall cannot be read here";
#ifdef SYS_poll
  const long pollCall = SYS_poll;
#else
  const long pollCall = SYS_ppoll;
#endif
  struct HeldCase {
    const char* what;
    bool nonBlocking;
    long call;  // where the frame waits: write(1, ...), or poll(&one, 1, ...)
    int arg;
    unsigned long value;
  };
  const HeldCase cases[] = {
      {"a blocking descriptor", false, SYS_write, 0, 1},
      {"a non-blocking descriptor", true, pollCall, 1, 1},
  };
  for (const HeldCase& c : cases) {
    SCOPED_TRACE(c.what);
    ChildSetup setup;
    setup.pty = true;
    setup.errorsToTerminal = true;
    std::chrono::milliseconds endedAfter{0};
    bool held = false, readable = true;
    setup.meanwhile = [&](ChildLink& child) {
      pid_t pid = child.pid;
      int* master = &child.master;
      ASSERT_EQ(write(*master, "\x13", 1), 1);  // Ctrl-S
      for (int i = 0; i < 1000 && !held && readable; ++i) {
        held = threadWaitsIn(pid, c.call, c.arg, c.value, &readable);
        if (!held) std::this_thread::sleep_for(10ms);
      }
      auto signalled = std::chrono::steady_clock::now();
      kill(pid, SIGTERM);
      siginfo_t info = {};
      while (std::chrono::steady_clock::now() - signalled < 3s) {
        info.si_pid = 0;
        if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
        std::this_thread::sleep_for(10ms);
      }
      endedAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
      ASSERT_EQ(write(*master, "\x11", 1), 1);  // Ctrl-Q frees a program still blocked
    };
    const bool nonBlocking = c.nonBlocking;
    ChildResult r = runChild(setup, [nonBlocking] {
      if (nonBlocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
      auto terminal = Terminal::open(TerminalMode::kScreenOnly);
      Console console(nullptr, terminal.get());
      for (int i = 0; terminal->pendingSignal() == 0; ++i) {
        console.screen().moveTo(1, 1 + i % 25);
        console.screen().write(std::string(79, static_cast<char>('a' + i % 26)));
        console.flush();
      }
      terminal->finish(console.screen(), "Ended by a signal");
      if (((fcntl(1, F_GETFL) & O_NONBLOCK) != 0) != nonBlocking) return 10;
      return 128 + terminal->pendingSignal();
    });
    if (!readable) GTEST_SKIP() << "the child's /proc/PID/task/TID/syscall cannot be read here";
    EXPECT_TRUE(held) << "the frame thread never waited for the terminal";
    EXPECT_EQ(r.status, 143);
    EXPECT_LT(endedAfter, 1000ms);
    // The row below the last one drawn: a move to column 1, then a line feed.
    const std::string below = ";1H\r\nEnded by a signal\r\n";
    ASSERT_GE(r.out.size(), below.size());
    EXPECT_EQ(r.out.substr(r.out.size() - below.size()), below) << "the end of the output is not the error line";
  }
}

// Job control as a shell does it: the program runs in a foreground process
// group of its own under a parent in the same session, so a stop really
// stops it. While stopped the shell must find the terminal's own modes (a
// Ctrl-Z puts them back; after SIGSTOP the shell sets its own). Continued
// with fg the program reads raw keys again; continued with bg it must run
// on without touching the shell's terminal (which would stop it), and when
// fg later gives it the terminal, without a signal as bash does for a job
// that runs, it takes its raw keys back.
struct SuspendCase {
  const char* name;
  int stop;
  bool shellSetsModes;
  bool background;
  bool thenForeground;  // after the bg, the terminal is given back
  const char* reports;
};

void PrintTo(const SuspendCase& c, std::ostream* out) { *out << c.name; }

std::string modesReport(int fd) {
  termios modes;
  tcgetattr(fd, &modes);
  return std::string(modes.c_lflag & ICANON ? "cooked" : "raw") + (modes.c_lflag & ECHO ? " echo" : "");
}

// The terminal's modes once they read `wanted`, or as they are after ten
// seconds.
std::string modesOnceThey(const std::string& wanted) {
  for (int i = 0; i < 1000 && modesReport(0) != wanted; ++i) std::this_thread::sleep_for(10ms);
  return modesReport(0);
}

// The terminal's modes once they change from what they are, or after a
// while in which they did not: a check that nothing happens, never a head
// start (a slow program only makes it pass without proof).
std::string modesUnlessTheyChange() {
  std::string now = modesReport(0);
  for (int i = 0; i < 20 && modesReport(0) == now; ++i) std::this_thread::sleep_for(10ms);
  return modesReport(0);
}

// Runs program as a job of a shell that the caller plays: in a process
// group of its own, in the terminal's foreground or not.
pid_t startJob(bool foreground, const std::function<int()>& program) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(kChildAlarmSeconds);
  setpgid(0, 0);
  if (foreground) tcsetpgrp(0, getpgrp());
  signal(SIGTTOU, SIG_DFL);
  _exit(program());
}

class TerminalSuspend : public ::testing::TestWithParam<SuspendCase> {};

TEST_P(TerminalSuspend, StoppedTerminalIsTheShellsAndContinuedProgramGoesOn) {
  const SuspendCase c = GetParam();
  ChildSetup setup;
  setup.pty = true;
  setup.meanwhile = [&](ChildLink& shell) {
    if (!c.background) return;
    ASSERT_TRUE(shell.waitForReport("typing"));
    ASSERT_EQ(write(shell.master, "x\n", 2), 2);
  };
  ChildResult r = runChild(setup, [&] {
    signal(SIGTTOU, SIG_IGN);  // the "shell" sets modes from the background
    termios start;
    if (tcgetattr(0, &start) != 0) return 10;
    pid_t program = startJob(true, [] {
      auto terminal = Terminal::open(TerminalMode::kScreenAndKeys);
      Console console(terminal.get(), terminal.get());
      while (console.readKey() != kKeyStop) {
      }
      terminal->finish(console.screen(), "");
      return stopStatus(terminal->stopSignal());
    });
    if (modesOnceThey("raw") != "raw") return 11;
    kill(program, c.stop);
    int wait = 0;
    if (waitpid(program, &wait, WUNTRACED) != program || !WIFSTOPPED(wait)) return 12;
    if (c.shellSetsModes) tcsetattr(0, TCSANOW, &start);
    report(modesReport(0) + ", ");
    if (c.background) tcsetpgrp(0, getpgrp());
    kill(program, SIGCONT);
    report((c.background ? modesUnlessTheyChange() : modesOnceThey("raw")) + ", ");
    if (c.background) {
      // A key typed at the shell is the shell's: the program in the
      // background must neither take it nor be stopped trying (SIGTTIN).
      report("typing, ");
      pollfd typing = {0, POLLIN, 0};
      if (poll(&typing, 1, 10000) != 1) return 13;
      std::this_thread::sleep_for(100ms);  // the program's chance to take it
      char typed[16] = {};
      if (read(0, typed, sizeof typed - 1) <= 0) return 14;
      report("the shell read " + std::string(typed, 1) + ", ");
    }
    if (c.thenForeground) {
      tcsetpgrp(0, program);
      report(modesOnceThey("raw") + ", ");
    }
    kill(program, SIGTERM);
    waitpid(program, &wait, WUNTRACED);
    if (WIFSTOPPED(wait)) {
      report("stopped at the end, ");
      kill(program, SIGKILL);
      waitpid(program, &wait, 0);
    }
    termios modes;
    tcgetattr(0, &modes);
    report(sameModes(start, modes) ? "restored" : "not restored");
    return statusOf(wait);
  });
  EXPECT_EQ(r.status, 143);
  EXPECT_EQ(r.reports, c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    JobControl, TerminalSuspend,
    ::testing::Values(SuspendCase{"CtrlZThenFg", SIGTSTP, false, false, false, "cooked echo, raw, restored"},
                      SuspendCase{"StopThenFg", SIGSTOP, true, false, false, "cooked echo, raw, restored"},
                      SuspendCase{"CtrlZThenBg", SIGTSTP, false, true, false,
                                  "cooked echo, cooked echo, typing, the shell read x, restored"},
                      SuspendCase{"StopThenBg", SIGSTOP, true, true, false,
                                  "cooked echo, cooked echo, typing, the shell read x, restored"},
                      SuspendCase{"CtrlZThenBgThenFg", SIGTSTP, false, true, true,
                                  "cooked echo, cooked echo, typing, the shell read x, raw, restored"},
                      SuspendCase{"StopThenBgThenFg", SIGSTOP, true, true, true,
                                  "cooked echo, cooked echo, typing, the shell read x, raw, restored"}),
    [](const auto& info) { return std::string(info.param.name); });

// `varno &`: the generator must run to its end in the background, its
// screen going out as a background job's output does, not stop for the
// terminal's modes.
TEST(TerminalPty, GeneratorStartedInTheBackgroundRunsOn) {
  ChildSetup setup;
  setup.pty = true;
  ChildResult r = runChild(setup, [] {
    signal(SIGTTOU, SIG_IGN);
    pid_t program = startJob(false, [] {
      auto terminal = Terminal::open(TerminalMode::kScreenOnly);
      Console console(nullptr, terminal.get());
      console.screen().write("Working");
      console.flush();
      terminal->finish(console.screen(), "");
      return 0;
    });
    int wait = 0;
    waitpid(program, &wait, WUNTRACED);
    if (WIFSTOPPED(wait)) {
      kill(program, SIGKILL);
      waitpid(program, &wait, 0);
      return 20;
    }
    return statusOf(wait);
  });
  EXPECT_EQ(r.status, 0) << "20: stopped in the background";
  EXPECT_NE(r.out.find("Working"), std::string::npos);
}

}  // namespace

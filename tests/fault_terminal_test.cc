// Faults that need a terminal: a signal in the middle of a run, and names in
// the BBS's files that hold terminal control codes. The programs run on a
// pseudo-terminal the test holds (every byte they send is kept) and, for
// what a user would see, in tmux.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "tests/helpers/bbs_fixture.h"
#include "tests/helpers/pty_child.h"
#include "tests/helpers/tmux.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviousBulletin = "%CL the bulletin of yesterday\r\n%PA\r\n";

std::vector<std::string> treeNames(const bbs::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    names.push_back(entry.path().lexically_relative(dir.path()).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// A board large enough that a scan takes a while: mkbbs's when it is built,
// else one of the same shape written here. The bulletin goes to the board's
// own directory.
void writeLargeBoard(const bbs::TempDir& dir) {
  std::string mkbbs = bbs::programPath("mkbbs");
  if (fs::exists(mkbbs)) {
    std::vector<std::string> words = {mkbbs, "--areas", "30", "--files", "10000", dir.path()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, mkbbs.c_str(), nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    ASSERT_EQ(status, 0) << "mkbbs failed";
  } else {
    std::string areas;
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
      names.push_back("AREA" + std::to_string(i));
      areas += bbs::areaRecord("Area " + std::to_string(i), names.back());
      std::string listing;
      for (int f = 0; f < 10000; ++f) listing += bbs::dirRecord("F" + std::to_string(f) + ".ZIP", f % 5000);
      dir.write(names.back() + ".DIR", listing);
    }
    dir.write("FBASES.DAT", areas);
    dir.write("VARNO.CFG", bbs::configBytes(".\\", ".\\", "10", names));
  }
  dir.write("VARNO.ASC", kPreviousBulletin);
}

struct SignalCase {
  const char* name;
  const char* program;
  int signal;
};

class SignalTest : public testing::TestWithParam<SignalCase> {};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// The generator is stopped while it holds a listing file open, signalled and
// continued; the configuration program is signalled while it waits for a
// key. Either way: 128 + the signal, the terminal's modes as they were, the
// files as they were, nothing left behind.
TEST_P(SignalTest, EndsAtOnceAndLeavesEverythingAsItWas) {
  const SignalCase& c = GetParam();
  bbs::TempDir dir;
  writeLargeBoard(dir);
  std::string config = dir.read("VARNO.CFG");
  std::vector<std::string> before = treeNames(dir);

  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath(c.program), dir.path()));
  bool generator = std::string_view(c.program) == "varno";
  bool caught = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!caught && std::chrono::steady_clock::now() < deadline) {
    child.pump(generator ? 0 : 1);
    caught = generator ? child.holdsOpen(".DIR") : child.output().find("Quit") != std::string::npos;
  }
  ASSERT_TRUE(caught) << "the program was never caught at work";
  child.signal(SIGSTOP);
  child.signal(c.signal);
  child.signal(SIGCONT);
  int status = child.wait(10);

  EXPECT_EQ(status, 128 + c.signal) << child.errors();
  EXPECT_LE(std::count(child.errors().begin(), child.errors().end(), '\n'), 1) << child.errors();
  EXPECT_TRUE(sameModes(child.modes(), child.modesAtStart())) << "terminal modes not restored";
  EXPECT_EQ(dir.read("VARNO.ASC"), kPreviousBulletin);
  EXPECT_EQ(dir.read("VARNO.CFG"), config);
  EXPECT_EQ(treeNames(dir), before) << "a file appeared or went";
}

const SignalCase kSignalCases[] = {
    {"GeneratorInterrupt", "varno", SIGINT},  {"GeneratorTerminate", "varno", SIGTERM},
    {"GeneratorHangUp", "varno", SIGHUP},     {"ConfigInterrupt", "varnocfg", SIGINT},
    {"ConfigTerminate", "varnocfg", SIGTERM}, {"ConfigHangUp", "varnocfg", SIGHUP},
};

INSTANTIATE_TEST_SUITE_P(Faults, SignalTest, testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });


// Why the raw output is not what the renderer alone would send, or "" when
// it is: the renderer writes CSI sequences (colours, moves, and one clear
// at the start of a whole frame) and UTF-8 glyphs; the only line end is the
// one before the error line at the very end.
std::string foreignControl(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == 0x1b) {
      if (i + 1 >= raw.size() || raw[i + 1] != '[') return "ESC not starting a CSI at " + std::to_string(i);
      size_t end = i + 2;
      while (end < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[end])) || raw[end] == ';' || raw[end] == '?')) ++end;
      if (end >= raw.size() || std::string_view("mHJGKhl").find(raw[end]) == std::string_view::npos) {
        return "unknown sequence at " + std::to_string(i);
      }
      std::string_view sequence = raw.substr(i, end + 1 - i);
      if (sequence == "\x1b[2J" && (i < 7 || raw.substr(i - 7, 7) != "\x1b[0m\x1b[H")) {
        return "a clear that is not the renderer's at " + std::to_string(i);
      }
      i = end;
    } else if (c == '\r' && raw.substr(i) == "\r\n") {
      return "";
    } else if (c < 0x20 || c == 0x7f) {
      return "control code " + std::to_string(c) + " at " + std::to_string(i);
    }
  }
  return "";
}

// Raw bytes for a failure message: control codes as \xNN.
std::string printable(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", u);
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

bool hasControlCodes(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

struct HostileCase {
  const char* name;
  std::string listName;  // shown in the "Scanning" line
};

class HostileNameTest : public testing::TestWithParam<HostileCase> {};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// One selected area whose listing file breaks off in its second record, so
// the run ends with the area's name on the screen.
void writeHostileBoard(const bbs::TempDir& dir, const std::string& listName) {
  dir.write("DATA/FBASES.DAT", bbs::areaRecord("|10Area", listName));
  dir.write("DATA/" + listName + ".DIR", bbs::dirRecord("A.ZIP", 5) + "short");
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "DATA\\", "10", {listName}));
}

// The listName reaches the terminal only as glyphs: on the raw bytes no
// control code of the name, on tmux's screen the PC glyphs, and the error
// line (which a terminal shows too) without control codes.
TEST_P(HostileNameTest, ReachesTheTerminalOnlyAsGlyphs) {
  const HostileCase& c = GetParam();
  bbs::TempDir dir;
  writeHostileBoard(dir, c.listName);
  std::string shown = cp437ToUtf8(c.listName + ".DIR");

  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath("varno"), dir.path()));
  EXPECT_EQ(child.wait(20), 100);
  EXPECT_EQ(foreignControl(child.output()), "") << printable(child.output());
  EXPECT_NE(child.output().find(shown), std::string::npos) << "the name's glyphs were not sent";
  EXPECT_FALSE(hasControlCodes(child.errors())) << "error line: " << child.errors();

  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  TmuxSession tmux;
  // The error line is checked above; on the pane its control codes would
  // change tmux's own state rather than the screen.
  ASSERT_TRUE(tmux.start(TmuxSession::quote(bbs::programPath("varno")) + " 2>/dev/null", dir.path()));
  ASSERT_TRUE(tmux.waitForExit());
  std::string screen = tmux.screenText();
  EXPECT_NE(screen.find("Scanning " + shown), std::string::npos) << screen;
  EXPECT_NE(screen.find("Varno v1.00"), std::string::npos) << "the screen was cleared or moved:\n" << screen;
}

const HostileCase kHostileCases[] = {
    {"WindowTitle", "\x1b]0;pwn\x07"},
    {"ClearScreen", "\x1b[2J"},
    {"CursorHome", "\x1b[H\x1b[0m"},
    {"Bells", "A\x07\x07" "B"},
    {"LineFeed", "UP\nDOWN"},
    {"Backspaces", "AB\b\b\x7f"},
    {"PipeAtEnd", "END|"},
    {"PipeCutShort", "X|1"},
};

INSTANTIATE_TEST_SUITE_P(Faults, HostileNameTest, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The configuration program's area screen shows area names through their
// pipe codes; whatever else they hold reaches the terminal as glyphs.
TEST(HostileNames, AreaScreenShowsThemAsGlyphs) {
  const std::string hostile = "\x1b]0;t\x07\x1b[2J\r\n";
  bbs::TempDir dir;
  dir.write("DATA/FBASES.DAT", bbs::areaRecord(hostile + "|10Evil", "EVIL") + bbs::areaRecord("Plain", "PLAIN"));
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "DATA\\", "10", {"EVIL"}));
  std::string config = dir.read("VARNO.CFG");

  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath("varnocfg"), dir.path()));
  // Waits until the output sent since `from` holds text.
  auto waitFor = [&child](const std::string& text, size_t from) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto seen = [&] { return child.output().find(text, from) != std::string::npos; };
    while (!seen() && std::chrono::steady_clock::now() < deadline) child.pump(10);
    return seen();
  };
  ASSERT_TRUE(waitFor("Quit", 0));
  size_t mark = child.output().size();
  child.type("D");
  ASSERT_TRUE(waitFor("Plain", mark)) << printable(child.output());
  mark = child.output().size();
  child.type("\x1b");
  ASSERT_TRUE(waitFor("Quit", mark)) << "no menu after Esc";
  child.type("Q");
  EXPECT_EQ(child.wait(10), 0);

  EXPECT_EQ(foreignControl(child.output()), "") << printable(child.output());
  EXPECT_NE(child.output().find(cp437ToUtf8(hostile)), std::string::npos) << printable(child.output());
  EXPECT_TRUE(sameModes(child.modes(), child.modesAtStart()));
  EXPECT_EQ(dir.read("VARNO.CFG"), config);
}

// Area and file names go into the bulletin byte for byte, NUL and line ends
// included: the BBS that shows the bulletin decides what they mean.
TEST(HostileNames, BulletinCarriesThemUnchanged) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {std::string("NUL\0BEL\a CR\rLF\n|", 17), std::string("\0\a\r\n|", 5)},
      {"\x1b]0;title\x07|10Evil", "\x1b[2J.ZIP"},
      {"Ends in a pipe|", "PIPE|"},
  };
  bbs::TempDir dir;
  std::string areas;
  std::vector<std::string> selected;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string listName = "AREA" + std::to_string(i);
    areas += bbs::areaRecord(names[i].first, listName);
    dir.write("DATA/" + listName + ".DIR", bbs::dirRecord(names[i].second, static_cast<uint16_t>(100 + i)));
    selected.push_back(listName);
  }
  dir.write("DATA/FBASES.DAT", areas);
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "DATA\\", "10", selected));

  bbs::ProcessOptions options;
  options.directory = dir.path();
  bbs::ProcessResult result = bbs::runProgram("varno", options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::string bulletin = dir.read("DATA/VARNO.ASC");
  for (const auto& [areaName, fileName] : names) {
    EXPECT_NE(bulletin.find(areaName), std::string::npos) << "area name not carried unchanged";
    EXPECT_NE(bulletin.find(" |10" + fileName + " |02"), std::string::npos) << "file name not carried unchanged";
  }
}

}  // namespace

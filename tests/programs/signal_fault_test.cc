// A signal in the middle of a run: the programs run on a pseudo-terminal the
// test holds, so the terminal's modes can be compared before and after.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/pty_child.h"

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

// A board large enough that a scan takes a while: mkbbs's when it is built,
// else one of the same shape written here. The bulletin goes to the board's
// own directory.
void writeLargeBoard(const bbs::TempDir& dir) {
  std::string mkbbs = bbs::programPath("mkbbs");
  if (fs::exists(mkbbs)) {
    bbs::ProcessOptions options;
    options.arguments = {"--areas", "30", "--files", "10000", dir.path()};
    options.timeoutSeconds = 120;
    bbs::ProcessResult r = bbs::runProgram(mkbbs, options);
    ASSERT_EQ(r.exitStatus, 0) << "mkbbs failed: " << r.err;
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
  // Each listing then runs on into millions of empty records, held as a
  // hole in the file: the scan lasts seconds however fast the machine or
  // however loaded, so the test always finds it at work, at no cost on disk.
  constexpr uintmax_t kEmptyRecords = 20'000'000;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().extension() != ".DIR") continue;
    fs::resize_file(entry.path(), fs::file_size(entry.path()) + kEmptyRecords * 146);
  }
  dir.write("VARNO.ASC", kPreviousBulletin);
}

struct SignalCase {
  const char* name;
  const char* program;
  int signal;
  bool closeTerminal = false;  // the signal comes from the terminal going away
};

class SignalTest : public testing::TestWithParam<SignalCase> {};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

// The generator is stopped while it holds a listing file open, signalled and
// continued; the configuration program is signalled while it waits for a
// key. The signal is sent, or the terminal goes (its master side closes, as
// when an SSH connection drops), which hangs it up. Either way: 128 + the
// signal, the terminal's modes as they were, the files as they were,
// nothing left behind.
TEST_P(SignalTest, EndsAtOnceAndLeavesEverythingAsItWas) {
  const SignalCase& c = GetParam();
  bbs::TempDir dir;
  writeLargeBoard(dir);
  std::string config = dir.read("VARNO.CFG");
  std::vector<std::string> before = treeNames(dir);

  // The generator runs in short slices until one ends while it holds a
  // listing file open; the configuration program until its menu is up.
  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath(c.program), dir.path(), true));
  bool generator = std::string_view(c.program) == "varno";
  bool caught = child.runUntil([&] {
    return generator ? child.holdsOpen(".DIR") : child.output().find("Quit") != std::string::npos;
  }, 20);
  ASSERT_TRUE(caught) << "the program was never caught at work";
  child.signal(SIGSTOP);
  if (c.closeTerminal) {
    child.hangUp();
  } else {
    child.signal(c.signal);
  }
  child.signal(SIGCONT);
  int status = child.wait(10);

  EXPECT_EQ(status, 128 + c.signal) << child.errors();
  EXPECT_LE(std::count(child.errors().begin(), child.errors().end(), '\n'), 1) << child.errors();
  // A terminal that is gone takes no modes any more.
  if (!c.closeTerminal) {
    EXPECT_TRUE(child.modesAsAtStart()) << "terminal modes not restored";
  }
  EXPECT_EQ(dir.read("VARNO.ASC"), kPreviousBulletin);
  EXPECT_EQ(dir.read("VARNO.CFG"), config);
  EXPECT_EQ(treeNames(dir), before) << "a file appeared or went";
}

const SignalCase kSignalCases[] = {
    {"GeneratorInterrupt", "varno", SIGINT},  {"GeneratorTerminate", "varno", SIGTERM},
    {"GeneratorHangUp", "varno", SIGHUP},     {"ConfigInterrupt", "varnocfg", SIGINT},
    {"ConfigTerminate", "varnocfg", SIGTERM}, {"ConfigHangUp", "varnocfg", SIGHUP},
    {"GeneratorQuit", "varno", SIGQUIT},      {"ConfigQuit", "varnocfg", SIGQUIT},
    {"GeneratorTerminalGone", "varno", SIGHUP, true}, {"ConfigTerminalGone", "varnocfg", SIGHUP, true},
};

INSTANTIATE_TEST_SUITE_P(Faults, SignalTest, testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

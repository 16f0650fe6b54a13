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
  // Standard error is a pipe that outlives the terminal: the line is there
  // after a hang-up too, and for the menu as for the generator.
  EXPECT_EQ(child.errors(), std::string(c.program) + ": error " + std::to_string(128 + c.signal) +
                                " (stopped by a signal)\n");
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

// kill -9 while the new VARNO.ASC or VARNO.CFG is being written: the program
// runs in slices until it stands still holding the new file open in the
// directory of the file it replaces, while no temporary name stands there,
// then is killed. The new file has no name until it is whole (the kernel
// shows it as "#inode (deleted)"), so what stays is the old file or the
// whole new one, and no other name. A new file made with a name (as before
// O_TMPFILE) is never caught, which fails the test.
struct KillCase {
  const char* name;
  const char* program;
  const char* keys;       // typed once the menu is up
  const char* replaced;   // relative to the board
};

class KillTest : public testing::TestWithParam<KillCase> {};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

TEST_P(KillTest, LeavesTheOldFileAndNothingElse) {
  const KillCase& c = GetParam();
  bbs::TempDir dir;
  std::vector<std::string> names;
  std::string areas;
  for (int i = 0; i < 40; ++i) {
    names.push_back("A" + std::to_string(i));
    areas += bbs::areaRecord("Area " + std::to_string(i), names.back());
    dir.write("DATA/" + names.back() + ".DIR", bbs::dirRecord("F" + std::to_string(i) + ".ZIP", 100 + i));
  }
  dir.write("DATA/FBASES.DAT", areas);
  dir.write("MISC/VARNO.ASC", kPreviousBulletin);
  // Names past the 1024th, which a save carries over into the new file:
  // writing them keeps the new file without a name for many of the slices
  // the child runs in, however fast the disk syncs.
  std::string config = bbs::configBytes("DATA\\", "MISC\\", "+10", names);
  for (int i = 0; i < 200000; ++i) config += "\r\nN" + std::to_string(1000000 + i);
  dir.write("VARNO.CFG", config);
  std::string old = dir.read(c.replaced);
  std::vector<std::string> before = treeNames(dir);
  std::string whole;  // what a run that is not killed writes
  {
    PtyChild child;
    ASSERT_TRUE(child.start(bbs::programPath(c.program), dir.path()));
    if (*c.keys) child.type(c.keys);
    ASSERT_EQ(child.wait(20), 0) << child.errors();
    whole = dir.read(c.replaced);
    ASSERT_NE(whole, old);
    dir.write(c.replaced, old);
  }
  std::string replaced = dir / c.replaced;
  std::string directory = replaced.substr(0, replaced.find_last_of('/') + 1);

  // The bulletin's new file lives without a name for one write and one
  // sync only, so on a fast disk most runs end before the poll sees it (one
  // in about thirty was caught in a fresh Debian root). The attempts stop at
  // the first catch; the bound makes 400 misses in a row unlikely.
  bool caught = false;
  for (int attempt = 0; attempt < 400 && !caught; ++attempt) {
    PtyChild child;
    ASSERT_TRUE(child.start(bbs::programPath(c.program), dir.path(), true));
    if (*c.keys) {
      ASSERT_TRUE(child.runUntil([&] { return child.output().find("Quit") != std::string::npos; }, 20));
      child.type(c.keys);
    }
    caught = child.runUntil([&] {
      for (const std::string& name : treeNames(dir)) {
        if (name.find(".new-") != std::string::npos) return false;
      }
      return child.holdsOpenWhere([&](std::string_view path) {
        return path.starts_with(directory) && path.ends_with(" (deleted)") &&
               path.find('/', directory.size()) == path.npos;
      });
    }, 20);
    child.signal(SIGKILL);
    child.wait(10);
    ASSERT_EQ(treeNames(dir), before) << "a file appeared or went";
    std::string left = dir.read(c.replaced);
    EXPECT_TRUE(left == old || left == whole) << "half a file: " << left.size() << " bytes";
    dir.write(c.replaced, old);
  }
  EXPECT_TRUE(caught) << "never caught writing a new file without a name";
}

const KillCase kKillCases[] = {
    {"Bulletin", "varno", "", "MISC/VARNO.ASC"},
    {"ConfigSave", "varnocfg", "S", "VARNO.CFG"},
};

INSTANTIATE_TEST_SUITE_P(Faults, KillTest, testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

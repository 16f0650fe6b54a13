// What both programs set up before anything else: a standard descriptor
// that was closed is opened on /dev/null, so that neither the signal pipe
// nor a file being written takes its number and is read as the keyboard or
// receives the screen.
#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

struct ClosedCase {
  const char* name;
  const char* program;
  const char* redirection;  // the shell's, e.g. "<&-" closes standard input
  std::string keys;
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class ClosedDescriptor : public testing::TestWithParam<ClosedCase> {
 protected:
  void SetUp() override {
    bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
    bbs.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500));
    bbs.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"GAMES"}));
    bbs.makeDirectory("MISC");
  }
  // The program run from a shell that closes a descriptor for it.
  bbs::ProcessResult run(const std::string& redirection) {
    bbs::ProcessOptions options;
    options.arguments = {"-c", "exec \"$0\" " + redirection, bbs::programPath(GetParam().program)};
    options.directory = bbs.path();
    options.unset = {"VARNO_DRIVE_C", "TERM"};
    options.input = GetParam().keys;
    options.timeoutSeconds = 10;
    return bbs::runProgram("/bin/sh", options);
  }
  bbs::TempDir bbs;
};

TEST_P(ClosedDescriptor, RunsAsWithAllThreeOpen) {
  bbs::ProcessResult ordinary = run("");
  ASSERT_EQ(ordinary.exitStatus, 0) << ordinary.err;
  const std::string bulletin = bbs.read("MISC/VARNO.ASC");
  const std::string config = bbs.read("VARNO.CFG");
  bbs::ProcessResult closed = run(GetParam().redirection);
  EXPECT_FALSE(closed.timedOut) << "a descriptor of the program's own was read as the keyboard";
  EXPECT_EQ(closed.exitStatus, 0) << closed.err;
  EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), bulletin) << "the screen went into the bulletin";
  EXPECT_EQ(bbs.read("VARNO.CFG"), config) << "the screen went into VARNO.CFG";
  EXPECT_EQ(bbs.list(), (std::vector<std::string>{"DATA", "MISC", "VARNO.CFG"}));
}

const ClosedCase kClosedCases[] = {
    {"ConfigWithoutInput", "varnocfg", "<&-", ""},
    {"ConfigSaveWithoutOutput", "varnocfg", ">&- 2>&-", "S"},
    {"GeneratorWithoutAny", "varno", "<&- >&- 2>&-", ""},
};

INSTANTIATE_TEST_SUITE_P(StartUp, ClosedDescriptor, testing::ValuesIn(kClosedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

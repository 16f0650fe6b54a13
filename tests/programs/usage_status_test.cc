// The built programs refuse a wrong argument with the usage status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// A cron wrapper must tell a mistyped option from a missing file (2): the
// built programs end with 64 and start no scan, even on a complete board.
TEST(UsageStatus, ProgramsEndWithTheUsageStatusAndTouchNothing) {
  bbs::TempDir board;
  board.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
  board.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 7));
  board.write("VARNO.CFG", bbs::configBytes("DATA\\", "", "10", {"GAMES"}));
  const std::vector<std::string> wrong[] = {{"--frobnicate"}, {"-h"}, {"--help", "extra"}};
  const std::string config = board.read("VARNO.CFG");
  for (const char* program : {"varno", "varnocfg"}) {
    for (const std::vector<std::string>& arguments : wrong) {
      bbs::ProcessOptions options;
      options.arguments = arguments;
      options.directory = board.path();
      options.input = "S";
      bbs::ProcessResult run = bbs::runProgram(program, options);
      EXPECT_EQ(run.exitStatus, 64) << program << " " << arguments[0];
      EXPECT_EQ(run.out, "") << program;
      EXPECT_NE(run.err.find("argument"), std::string::npos) << program << ": " << run.err;
    }
  }
  EXPECT_FALSE(board.exists("VARNO.ASC"));
  EXPECT_EQ(board.read("VARNO.CFG"), config);
}

}  // namespace

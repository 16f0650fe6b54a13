// varnoview run as a process: the bulletin shown outside a terminal in each
// rendering, and every refusal a line and a status.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

bbs::ProcessResult runVarnoview(std::vector<std::string> arguments) {
  bbs::ProcessOptions options;
  options.arguments = std::move(arguments);
  return bbs::runProgram("varnoview", options);
}

TEST(VarnoviewProgram, ShowsTheFileOutsideATerminal) {
  bbs::TempDir dir;
  dir.write("board/varno.asc", bbs::readFile(bbs::goldenPath("view_sample.asc")));
  // The file name is found like a DOS path: without regard to case.
  bbs::ProcessResult plain = runVarnoview({dir / "BOARD\\VARNO.ASC"});
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(plain.out, bbs::golden("view_sample.txt", plain.out));
  bbs::ProcessResult colour = runVarnoview({"--color=always", dir / "board/varno.asc"});
  EXPECT_EQ(colour.out, bbs::golden("view_sample.ansi", colour.out));
  bbs::ProcessResult html = runVarnoview({dir / "board/varno.asc", "--html"});
  EXPECT_EQ(html.exitStatus, 0);
  EXPECT_NE(html.out.find("<title>varno.asc</title>"), std::string::npos);
  EXPECT_NE(html.out.find("</html>\n"), std::string::npos);
}

TEST(VarnoviewProgram, RefusesWithOneLineAndAStatus) {
  bbs::TempDir dir;
  dir.makeDirectory("folder");
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{dir / "missing.asc"}, 2},
      {{dir / "nowhere/missing.asc"}, 3},
      {{dir / "folder"}, 5},
      {{}, 2},
      {{"--colour", dir / "x"}, 2},
      {{"a", "b"}, 2},
  };
  for (const Case& c : cases) {
    bbs::ProcessResult run = runVarnoview(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(run.exitStatus, c.status) << shown;
    EXPECT_TRUE(run.out.empty()) << shown;
    ASSERT_FALSE(run.err.empty()) << shown;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
  }
}

}  // namespace

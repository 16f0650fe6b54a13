// The generator's screen as a terminal under tmux shows it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/tmux.h"

namespace {

TEST(TerminalTmux, GeneratorWithoutConfigurationShowsItsMessage) {
  std::string varno = bbs::programPath("varno");
  if (access(varno.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << varno;
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  bbs::TempDir directory;
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TmuxSession::quote(varno), directory.path()));
  ASSERT_TRUE(tmux.waitForExit(10000)) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_EQ(tmux.rows()[0], "VARNO.CFG Not Found!") << tmux.screenText();
}

}  // namespace

// The generator as a sysop sees it: run in a real terminal (a tmux pane of
// 80 by 25), on a small board, to the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/tmux.h"

namespace {

TEST(GeneratorEndToEnd, FinalScreenInATerminal) {
  std::string varno = bbs::programPath("varno");
  if (access(varno.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << varno;
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  bbs::TempDir board;
  board.write("rg/data/fbases.dat",
              bbs::areaRecord("|12Games", "GAMES") + bbs::areaRecord("|11Utilities", "UTILS"));
  board.write("rg/data/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 40000) + bbs::dirRecord("KEEN.ZIP", 12));
  board.write("rg/data/UTILS.DIR", bbs::dirRecord("PKZIP.EXE", 300));
  board.makeDirectory("rg/misc");
  board.write("VARNO.CFG", bbs::configBytes("C:\\RG\\DATA\\", "C:\\RG\\MISC\\", "10", {"GAMES", "UTILS"}));

  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(TmuxSession::quote(varno), board.path(), {"VARNO_DRIVE_C=" + board.path()}));
  ASSERT_TRUE(tmux.waitForExit(10000)) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);

  std::string box = std::string(12, ' ');
  std::string rule;
  for (int i = 0; i < 52; ++i) rule += "─";
  std::string bar;
  for (int i = 0; i < 50; ++i) bar += "█";
  std::string shadow;
  for (int i = 0; i < 54; ++i) shadow += "▀";
  std::vector<std::string> expected = {
      "       Varno v1.00 - Dovecrag Software",
      "",
      box + "┌" + rule + "┐",
      box + "│" + std::string(23, ' ') + "DONE!" + std::string(24, ' ') + "│█",
      box + "├" + rule + "┤█",
      box + "│ " + bar + " │█",
      box + "└" + rule + "┘█",
      std::string(13, ' ') + shadow,
  };
  std::vector<std::string> rows = tmux.rows();
  ASSERT_GE(rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;
  // The program leaves the cursor below the shadow, on row 10.
  EXPECT_EQ(tmux.cursor(), std::make_pair(1, 10));
  EXPECT_NE(board.read("rg/misc/VARNO.ASC").find("DOOM.ZIP"), std::string::npos);
}

}  // namespace

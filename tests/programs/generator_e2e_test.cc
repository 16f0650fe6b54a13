// The generator as a sysop sees it: run in a real terminal (a tmux pane of
// 80 by 25), on a small board, to the end; and while it is blocked reading
// a listing that a slow disk holds up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/tmux.h"

namespace {

std::string repeated(int count, const std::string& glyph) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

bool waitForFile(const std::string& path, int timeoutMs) {
  for (int waited = 0; access(path.c_str(), F_OK) != 0; waited += 20) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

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

namespace {

// The third of four areas lies on a slow disk: its reads wait until the test
// lets them go. Meanwhile the program is blocked in read(), and the terminal
// must already show that area's name and its share of the bar: the screen
// the model has, not the one before it, and no DONE!.
TEST(GeneratorEndToEnd, ScreenWhileASlowListingIsRead) {
  std::string varno = bbs::programPath("varno");
  std::string library = VARNO_HELD_READ_LIBRARY;
  if (access(varno.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << varno;
  if (access(library.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << library;
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  bbs::TempDir board;
  board.write("DATA/FBASES.DAT", bbs::areaRecord("First", "FIRST") + bbs::areaRecord("Second", "SECOND") +
                                     bbs::areaRecord("Big", "BIG") + bbs::areaRecord("Last", "LAST"));
  for (const char* name : {"FIRST", "SECOND", "LAST"}) {
    board.write(std::string("DATA/") + name + ".DIR", bbs::dirRecord("A.ZIP", 3));
  }
  board.write("DATA/BIG.DIR", bbs::dirRecord("HUGE.ZIP", 900));
  board.write("VARNO.CFG", bbs::configBytes("DATA\\", "", "10", {"FIRST", "SECOND", "BIG", "LAST"}));
  std::string letGo = board / "let-go";
  std::string command = TmuxSession::heldReadCommand(varno, library, "BIG.DIR", letGo);
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(command, board.path()));
  ASSERT_TRUE(waitForFile(letGo + ".held", 10000)) << "BIG.DIR never read\n" << tmux.screenText();

  std::string box(12, ' ');
  // The status line and the bar may come in two frames, 20 ms apart.
  ASSERT_TRUE(tmux.waitForText("Scanning BIG.DIR")) << "held in read(), the screen shows\n" << tmux.screenText();
  tmux.waitForText(repeated(38, "█") + repeated(12, "▒"));
  std::vector<std::string> rows = tmux.rows();
  EXPECT_EQ(rows[3], box + "│" + std::string(15, ' ') + "Scanning BIG.DIR" + std::string(21, ' ') + "│█");
  // Three of four areas: 38 of the 50 cells.
  EXPECT_EQ(rows[5], box + "│ " + repeated(38, "█") + repeated(12, "▒") + " │█");
  EXPECT_FALSE(tmux.exited());
  EXPECT_EQ(tmux.screenText().find("DONE!"), std::string::npos);
  EXPECT_FALSE(board.exists("VARNO.ASC"));

  board.write("let-go", "");
  ASSERT_TRUE(tmux.waitForExit(10000)) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_NE(tmux.rows()[3].find("DONE!"), std::string::npos) << tmux.screenText();
  EXPECT_NE(board.read("VARNO.ASC").find("HUGE.ZIP"), std::string::npos);
}

}  // namespace

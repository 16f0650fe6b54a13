// The generator's screen as a terminal under tmux shows it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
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

namespace {

// The note that 80x25 is needed stands on the last row only while something
// of the screen is really cut off, and goes when the program ends, so the
// shell's output never runs into it. The menu, the area screen and the
// progress screen leave row 25 blank: 80x24 shows them whole, without it.
struct SizeNoteCase {
  const char* name;
  bool generator;  // varno held in the read of a listing, else varnocfg
  std::vector<std::string> keys;
  const char* shows;  // text of the screen looked at
  int columns, rows;
  bool cutOff;
};

void PrintTo(const SizeNoteCase& c, std::ostream* out) { *out << c.name; }

class TerminalSizeNote : public testing::TestWithParam<SizeNoteCase> {};

TEST_P(TerminalSizeNote, OnlyWhileSomethingIsCutOffAndNeverLeftBehind) {
  const SizeNoteCase& c = GetParam();
  std::string program = bbs::programPath(c.generator ? "varno" : "varnocfg");
  std::string library = VARNO_HELD_READ_LIBRARY;
  if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
  if (access(library.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << library;
  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  bbs::TempDir board;
  board.write("DATA/FBASES.DAT", bbs::areaRecord("First", "FIRST") + bbs::areaRecord("Big", "BIG"));
  board.write("DATA/FIRST.DIR", bbs::dirRecord("A.ZIP", 3));
  board.write("DATA/BIG.DIR", bbs::dirRecord("HUGE.ZIP", 900));
  board.write("VARNO.CFG", bbs::configBytes("DATA\\", "", "10", {"FIRST", "BIG"}));
  std::string letGo = board / "let-go";
  std::string command = TmuxSession::heldReadCommand(program, library, "BIG.DIR", letGo);
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(command, board.path(), {}, c.columns, c.rows));
  ASSERT_TRUE(tmux.waitForText(c.generator ? "Scanning" : "Configuration")) << tmux.screenText();
  tmux.sendKeys(c.keys);
  ASSERT_TRUE(tmux.waitForText(c.shows)) << tmux.screenText();
  if (c.cutOff) {
    EXPECT_TRUE(tmux.waitForText("VARNO needs 80x25")) << tmux.screenText();
    EXPECT_EQ(tmux.rows()[c.rows - 1].rfind("VARNO needs", 0), 0u) << tmux.screenText();
  } else {
    EXPECT_EQ(tmux.screenText().find("VARNO needs"), std::string::npos) << tmux.screenText();
  }

  if (c.generator) {
    board.write("let-go", "");
  } else {
    if (!c.keys.empty()) tmux.sendKeys({"Escape"});
    ASSERT_TRUE(tmux.waitForText("Configuration")) << tmux.screenText();
    tmux.sendKeys({"Q"});
  }
  ASSERT_TRUE(tmux.waitForExit(10000)) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
  std::vector<std::string> rows = tmux.rows();
  EXPECT_EQ(tmux.screenText().find("VARNO needs"), std::string::npos) << tmux.screenText();
  if (c.cutOff) return;
  // The shell's prompt comes where the cursor is: below the last output.
  int lastText = 0;
  for (int row = 1; row <= c.rows; ++row) {
    if (!rows[row - 1].empty()) lastText = row;
  }
  EXPECT_GT(tmux.cursor().second, lastText) << tmux.screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalSizeNote,
    testing::Values(SizeNoteCase{"MenuAt80x24", false, {}, "Save and Quit", 80, 24, false},
                    SizeNoteCase{"AreaScreenAt80x24", false, {"D"}, "Big", 80, 24, false},
                    SizeNoteCase{"ProgressAt80x24", true, {}, "Scanning BIG.DIR", 80, 24, false},
                    SizeNoteCase{"MenuAt30x8", false, {}, "Configuration", 30, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

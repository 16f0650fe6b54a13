// varnocfg in a real terminal under tmux: typed paths, N, the area screen
// with real key presses, the save, and varno run on what was saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/tmux.h"

namespace {

class ConfigEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not available";
    std::string records;
    for (int i = 1; i <= 25; ++i) {
      std::string listName = "A" + std::to_string(i);
      records += bbs::areaRecord("|1" + std::to_string(i % 6) + "Area " + std::to_string(i), listName);
      bbs.write("rg/data/" + listName + ".DIR",
                bbs::dirRecord("FILE" + std::to_string(i) + ".ZIP", static_cast<uint16_t>(100 * i)));
    }
    bbs.write("rg/data/FBASES.DAT", records);
    bbs.makeDirectory("rg/misc");
    bbs.makeDirectory("work");
  }

  bool start(int columns = 80, int rows = 25) {
    return tmux.start(TmuxSession::quote(bbs::programPath("varnocfg")), bbs / "work",
                      {"VARNO_DRIVE_C=" + bbs.path()}, columns, rows);
  }
  // Sends keys, then waits for the screen to show `text`.
  void keys(const std::vector<std::string>& names, const std::string& text) {
    tmux.sendKeys(names);
    ASSERT_TRUE(tmux.waitForText(text)) << tmux.screenText();
  }
  std::string row(int number) { return tmux.rows()[number - 1]; }

  bbs::TempDir bbs;
  TmuxSession tmux;
};

TEST_F(ConfigEndToEnd, SetEverythingSaveAndGenerate) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(tmux.waitForText("S) Save and Quit")) << tmux.screenText();
  EXPECT_EQ(tmux.cursor(), std::make_pair(1, 12));

  tmux.sendKeys({"a"});
  tmux.sendText("c:\\rg\\data");
  keys({"Enter"}, "PATH CONFIRMED!");
  EXPECT_EQ(row(3), "A) Path to FBASES.DAT : C:\\RG\\DATA\\");
  tmux.sendKeys({"b"});
  tmux.sendText("c:\\rg\\misc");
  keys({"BSpace", "C", "Enter"}, "B) Path to VARNO.ASC  : C:\\RG\\MISC\\");
  tmux.sendKeys({"c"});
  tmux.sendText("150");
  keys({"Enter"}, "C) Top ## Downloaded  : 99");

  keys({"d"}, "[ ENTER to Toggle");
  EXPECT_EQ(row(1), "  A1           : Area 1");
  // Area 3 toggled; Page Down shows the last 20 with the cursor on area 25,
  // which is toggled too; Page Up goes back to the top.
  keys({"Down", "Down", "Enter"}, "■ A3");
  keys({"NPage"}, "A25");
  EXPECT_EQ(row(1), "  A6           : Area 6");
  keys({"Enter"}, "■ A25");
  keys({"PPage"}, "  A1 ");
  EXPECT_EQ(row(20), "  A20          : Area 20");
  keys({"Escape"}, "S) Save and Quit");
  EXPECT_EQ(row(3), "A) Path to FBASES.DAT : C:\\RG\\DATA\\");

  keys({"s"}, "Saving VARNO.CFG...");
  ASSERT_TRUE(tmux.waitForExit()) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_EQ(bbs.read("work/VARNO.CFG"), "C:\\RG\\DATA\\\r\nC:\\RG\\MISC\\\r\n99\r\nA3\r\nA25");

  bbs::ProcessOptions options;
  options.directory = bbs / "work";
  options.environment = {{"VARNO_DRIVE_C", bbs.path()}};
  bbs::ProcessResult generated = bbs::runProgram("varno", options);
  EXPECT_EQ(generated.exitStatus, 0) << generated.err;
  std::string bulletin = bbs.read("rg/misc/VARNO.ASC");
  EXPECT_NE(bulletin.find("FILE25.ZIP"), std::string::npos);
  EXPECT_NE(bulletin.find("FILE3.ZIP"), std::string::npos);
  EXPECT_EQ(bulletin.find("FILE4.ZIP"), std::string::npos);
}

TEST_F(ConfigEndToEnd, InsertDeleteAndTheCursorKeys) {
  bbs.write("work/VARNO.CFG", "C:\\RG\\DATA\\\r\nC:\\RG\\MISC\\\r\n10\r\nA2");
  ASSERT_TRUE(start());
  ASSERT_TRUE(tmux.waitForText("S) Save and Quit")) << tmux.screenText();
  keys({"d"}, "■ A2");
  keys({"IC"}, "■ A20");
  EXPECT_EQ(row(1), "■ A1           : Area 1");
  keys({"DC"}, "  A2 ");
  EXPECT_EQ(tmux.screenText().find("■"), std::string::npos);
  // Down to row 20, one more scrolls by one area; Up twice, then toggle.
  tmux.sendKeys(std::vector<std::string>(20, "Down"));
  ASSERT_TRUE(tmux.waitForText("  A21 ")) << tmux.screenText();
  EXPECT_EQ(row(1), "  A2           : Area 2");
  keys({"Up", "Up", "Enter"}, "■ A19");
  keys({"Escape"}, "S) Save and Quit");
  // Esc (without a key after it) leaves the path entry with the old value.
  tmux.sendKeys({"a"});
  tmux.sendText("NEW");
  keys({"Escape"}, "A) Path to FBASES.DAT : C:\\RG\\DATA\\");
  keys({"S"}, "Saving VARNO.CFG...");
  ASSERT_TRUE(tmux.waitForExit()) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_EQ(bbs.read("work/VARNO.CFG"), "C:\\RG\\DATA\\\r\nC:\\RG\\MISC\\\r\n10\r\nA19");
}

TEST_F(ConfigEndToEnd, PageDownQuitsAndLeavesTheFile) {
  const std::string config = "C:\\RG\\DATA\\\r\nC:\\RG\\MISC\\\r\n10\r\nA2";
  bbs.write("work/VARNO.CFG", config);
  ASSERT_TRUE(start());
  ASSERT_TRUE(tmux.waitForText("S) Save and Quit")) << tmux.screenText();
  keys({"c"}, "░░");
  tmux.sendText("5");
  keys({"Enter"}, "C) Top ## Downloaded  : 5");
  keys({"NPage"}, "Aborting...");  // Page Down's scan code is Q's
  ASSERT_TRUE(tmux.waitForExit()) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
  EXPECT_EQ(bbs.read("work/VARNO.CFG"), config);
}

// The first `count` characters of a UTF-8 row, trailing blanks removed.
std::string firstCharacters(const std::string& row, size_t count) {
  size_t end = 0;
  for (size_t characters = 0; end < row.size() && characters < count; ++characters) {
    do ++end;
    while (end < row.size() && (static_cast<unsigned char>(row[end]) & 0xC0) == 0x80);
  }
  std::string cut = row.substr(0, end);
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

// In a 60 by 20 pane the area screen shows its first 19 rows cut at column
// 60, as they stand on a full screen: nothing wrapped, nothing scrolled.
// The last row says what is needed; grown back, the pane shows it all.
TEST_F(ConfigEndToEnd, SmallTerminalShowsWhatFitsUntilItGrowsBack) {
  bbs.write("work/VARNO.CFG", "C:\\RG\\DATA\\\r\nC:\\RG\\MISC\\\r\n10\r\nA2");
  ASSERT_TRUE(start(60, 20));
  // The menu fits in 60 by 20: nothing is cut off, so nothing is noted.
  ASSERT_TRUE(tmux.waitForText("S) Save and Quit")) << tmux.screenText();
  EXPECT_EQ(tmux.screenText().find("VARNO needs"), std::string::npos) << tmux.screenText();
  keys({"d"}, "■ A2");
  ASSERT_TRUE(tmux.waitForText("VARNO needs 80x25")) << tmux.screenText();
  std::vector<std::string> small = tmux.rows();
  auto [column, row] = tmux.cursor();
  EXPECT_LE(column, 60);
  EXPECT_LE(row, 20);

  tmux.resize(80, 25);
  ASSERT_TRUE(tmux.waitForText("[ ENTER to Toggle")) << tmux.screenText();
  std::vector<std::string> full = tmux.rows();
  for (int i = 0; i < 19; ++i) EXPECT_EQ(small[i], firstCharacters(full[i], 60)) << "row " << i + 1;
  EXPECT_EQ(small[19], "VARNO needs 80x25; this terminal is 60x20");
  EXPECT_EQ(full[19], "  A20          : Area 20");
  EXPECT_EQ(tmux.screenText().find("VARNO needs"), std::string::npos) << tmux.screenText();
  keys({"Escape"}, "S) Save and Quit");
  keys({"q"}, "Aborting...");
  ASSERT_TRUE(tmux.waitForExit()) << tmux.screenText();
  EXPECT_EQ(tmux.exitStatus(), 0);
}

}  // namespace

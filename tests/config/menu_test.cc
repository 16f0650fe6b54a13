// The menu of the configuration program: its screen, the command keys, the
// message rows, Q, S and the ends of the keys.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/scripted_keys.h"

namespace {

// 128 plus the signal's number, as a shell reports it: SIGHUP is 1, so 129.
constexpr int kHangUp = 129;

// GoogleTest builds a new fixture for each test, so each starts with its own directory and no
// VARNO.CFG from another test.
class MenuTest : public ::testing::Test {
 protected:
  // The final key answers once the script is used up: kKeyEndOfInput makes the program quit as Q
  // does, while kKeyStop ends it where it waits, so the screen can be checked as it stood.
  ScriptedRun run(std::string script, int finalKey = kKeyEndOfInput, int stopSignal = 0) {
    return runScripted(bbs.path(), std::move(script), finalKey, stopSignal);
  }
  bbs::TempDir bbs;
};

TEST_F(MenuTest, StartWithoutConfigShowsEmptySettingsAndWaitsOnRow12) {
  ScriptedRun r = run("", kKeyStop, SIGHUP);
  const char* rows[] = {"VARNO v1.00 Configuration Program",
                        "",
                        "A) Path to FBASES.DAT :",
                        "B) Path to VARNO.ASC  :",
                        "C) Top ## Downloaded  : 0",
                        "D) Areas Processed",
                        "",
                        "Q) Quit Without Saving",
                        "S) Save and Quit"};
  // Screen rows count from 1 and the array from 0, so row 3 is checked against rows[2], the
  // FBASES.DAT path.
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(r.screen.rowText(row), rows[row - 1]) << "row " << row;
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(r.screen.rowText(row), "") << "row " << row;
  EXPECT_EQ(r.screen.column(), 1);
  EXPECT_EQ(r.screen.row(), 12);
  EXPECT_EQ(r.result.exitStatus, kHangUp);
  EXPECT_FALSE(r.result.error);
  EXPECT_FALSE(bbs.exists("VARNO.CFG"));
}

TEST_F(MenuTest, MenuColours) {
  bbs.write("VARNO.CFG", "C:\\RG\\DATA\\\r\nC:\\RG\\MISC\\\r\n-7");
  ScriptedRun r = run("", kKeyStop);
  // Each label with its colon and blank fills columns 1 to 24, and the value starts at 25. On row
  // 3 the colour therefore changes from 11 to 10 between columns 24 and 25.
  struct Case {
    int column, row, foreground;
  } cases[] = {{1, 1, 12}, {1, 3, 11}, {24, 3, 11}, {25, 3, 10}, {1, 4, 11}, {25, 4, 10},
               {1, 5, 11}, {25, 5, 10}, {1, 6, 11}, {1, 8, 12}, {1, 9, 10}};
  for (const Case& c : cases) {
    const Attribute& a = r.screen.cell(c.column, c.row).attribute;
    EXPECT_EQ(a.foreground(), c.foreground) << c.column << "," << c.row;
    EXPECT_EQ(a.background(), 0) << c.column << "," << c.row;
    EXPECT_FALSE(a.blink());
  }
  EXPECT_EQ(r.screen.rowText(3), "A) Path to FBASES.DAT : C:\\RG\\DATA\\");
  EXPECT_EQ(r.screen.rowText(4), "B) Path to VARNO.ASC  : C:\\RG\\MISC\\");
  EXPECT_EQ(r.screen.rowText(5), "C) Top ## Downloaded  : -7");
}

// A number that can't be read, or a line that is missing, shows as 0, blanks around a number are
// dropped, and 150 is shown uncapped. Row 11 stays empty because a bad file brings no message at
// the start.
TEST_F(MenuTest, StartReadsOnlyTheSettingsAndForgivesABadFile) {
  struct Case {
    const char* file;
    const char* row3;
    const char* row5;
  } cases[] = {
      {"D\r\nB\r\nabc\r\nNAME", "A) Path to FBASES.DAT : D", "C) Top ## Downloaded  : 0"},
      {"D", "A) Path to FBASES.DAT : D", "C) Top ## Downloaded  : 0"},
      {"", "A) Path to FBASES.DAT :", "C) Top ## Downloaded  : 0"},
      {"D\r\nB\r\n  150  \r\n", "A) Path to FBASES.DAT : D", "C) Top ## Downloaded  : 150"},
  };
  for (const Case& c : cases) {
    bbs.write("VARNO.CFG", c.file);
    ScriptedRun r = run("", kKeyStop);
    EXPECT_EQ(r.screen.rowText(3), c.row3) << c.file;
    EXPECT_EQ(r.screen.rowText(5), c.row5) << c.file;
    EXPECT_EQ(r.screen.rowText(11), "") << c.file;
  }
}

// Each command letter, typed in either case or arriving as the scan code of
// an extended key, leaves its own mark.
TEST_F(MenuTest, CommandKeysInEitherCaseAndAsScanCodes) {
  // The last three keys count by their scan codes, which are the codes of capital letters: Page
  // Down is 81 (Q), Delete 83 (S) and F7 65 (A). For a, b and c the run stops inside the entry, so
  // its unfilled field still shows, 40 cells for a path and 2 for the number.
  struct Case {
    std::string keys;
    int row;
    std::string text;
  } cases[] = {
      {"q", 11, "Aborting..."},
      {"s", 11, "Saving VARNO.CFG..."},
      {"a", 3, "A) Path to FBASES.DAT : " + std::string(40, '\xB0')},
      {"b", 4, "B) Path to VARNO.ASC  : " + std::string(40, '\xB0')},
      {"c", 5, "C) Top ## Downloaded  : \xB0\xB0"},
      {"d", 10, "INVALID PATH!"},
      {pc::kPageDown, 11, "Aborting..."},
      {pc::kDelete, 11, "Saving VARNO.CFG..."},
      {pc::kF7, 3, "A) Path to FBASES.DAT : " + std::string(40, '\xB0')},
  };
  for (const Case& c : cases) {
    // A directory for each case, since the s cases write a VARNO.CFG that the next start would
    // read.
    bbs::TempDir here;
    ScriptedRun r = runScripted(here.path(), c.keys, kKeyStop);
    EXPECT_EQ(r.screen.rowBytes(c.row).substr(0, c.text.size()), c.text) << "keys " << c.keys;
  }
}

TEST_F(MenuTest, KeysThatAreNoCommandLeaveTheMessageRows) {
  // A failed probe leaves its two lines; the keys after it only redraw.
  std::string keys = "a\r";
  // None of these is a command, nor are the scan codes of the arrows: Up is 72 (H) and Down 80
  // (P).
  keys += "5X\r ";
  keys += pc::kUp;
  keys += pc::kDown;
  ScriptedRun r = run(keys, kKeyStop);
  EXPECT_EQ(r.screen.rowText(11), "INVALID PATH!");
  EXPECT_EQ(r.screen.rowText(12), "Please enter the correct path to FBASES.DAT (Ex. C:\\RG\\DATA)");
  EXPECT_EQ(r.screen.rowText(3), "A) Path to FBASES.DAT :");
  EXPECT_EQ(r.screen.row(), 12);
  EXPECT_EQ(r.screen.column(), 1);
}

TEST_F(MenuTest, QuitLeavesTheFileByteForByte) {
  // A save would not give these bytes back: it writes N without the blanks around it. The odd name
  // lines, the lone LF and the bytes after \x1a show that quitting doesn't tidy the file either.
  const std::string file = "X:\\OLD\\\r\n\r\n 12 \r\nAAA\r\n\r\nTHIRTEEN_CHARS\nLF\r\n\x1a junk";
  bbs.write("VARNO.CFG", file);
  std::string keys = "c42\rb\r";  // N and the bulletin path change, then Q
  keys += "Q";
  ScriptedRun r = run(keys);
  EXPECT_EQ(r.screen.rowText(5), "C) Top ## Downloaded  : 42");
  // An empty bulletin path is accepted and gets its separator, unlike the empty data path, which
  // is refused when the probe finds no FBASES.DAT.
  EXPECT_EQ(r.screen.rowText(4), "B) Path to VARNO.ASC  : \\");
  EXPECT_EQ(r.screen.rowText(11), "Aborting...");
  EXPECT_EQ(r.screen.cell(1, 11).attribute.foreground(), 12);
  EXPECT_EQ(r.screen.row(), 12);
  // Q ends the program by itself, so no key is asked for after the script.
  EXPECT_EQ(r.callsAfterEnd, 0);
  EXPECT_EQ(r.result.exitStatus, 0);
  EXPECT_EQ(bbs.read("VARNO.CFG"), file);
  EXPECT_EQ(bbs.list(), std::vector<std::string>{"VARNO.CFG"});
}

TEST_F(MenuTest, SaveAfterAStartWithoutConfigWritesFiveBytes) {
  ScriptedRun r = run("S");
  EXPECT_EQ(r.result.exitStatus, 0);
  EXPECT_EQ(r.callsAfterEnd, 0);
  // Two empty path lines of CR LF make four bytes, and the 0 without a line end is the fifth.
  EXPECT_EQ(bbs.read("VARNO.CFG"), std::string("\r\n\r\n0"));
  EXPECT_EQ(r.screen.rowText(11), "Saving VARNO.CFG...");
  EXPECT_EQ(r.screen.cell(1, 11).attribute.foreground(), 10);
  EXPECT_EQ(r.screen.row(), 12);
  EXPECT_EQ(r.screen.column(), 1);
}

// Notes, each time the screen is brought to the terminal, whether the save
// message was there while VARNO.CFG still held its old bytes.
class SaveMessageWatch : public Display {
 public:
  // Only a reference to the directory is kept, so it must outlive the watch.
  SaveMessageWatch(const bbs::TempDir& dir, std::string oldBytes)
      : dir_(dir), oldBytes_(std::move(oldBytes)) {}
  // Drawing alone proves nothing here: the message counts once it is flushed.
  void changed(const Screen&) override {}
  void flush(const Screen& screen) override {
    bool oldFile = dir_.read("VARNO.CFG") == oldBytes_;
    // Both must hold in the same flush. The flag is never cleared, so the flushes after the write
    // can't undo it.
    if (screen.rowText(11) == "Saving VARNO.CFG..." && oldFile) shownBeforeWrite = true;
  }
  bool shownBeforeWrite = false;

 private:
  const bbs::TempDir& dir_;
  std::string oldBytes_;
};

TEST_F(MenuTest, SaveMessageReachesTheTerminalBeforeTheFileIsWritten) {
  const std::string old = "OLD\\\r\n\r\n3";
  bbs.write("VARNO.CFG", old);
  SaveMessageWatch watch(bbs, old);
  // N has to change from 3 to 7: saving the same settings could leave the bytes equal to the old
  // ones, and the watch would then take a message shown after the write for an early one.
  ScriptedKeys keys("c7\rS");
  Console console(&keys, &watch);
  {
    bbs::InDirectory here(bbs.path());
    EXPECT_EQ(runConfigProgram(console).exitStatus, 0);
  }
  EXPECT_TRUE(watch.shownBeforeWrite);
  EXPECT_EQ(bbs.read("VARNO.CFG"), "OLD\\\r\n\r\n7");
}

// The keys can run out, or the terminal go, wherever the program waits: the
// end of the input quits as Q does, a stop ends at once with its status.
// Neither writes anything.
TEST_F(MenuTest, EndOfKeysWhereverTheProgramWaits) {
  // With a real area list in place, d opens the area screen instead of failing its probe.
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
  const std::string file = "DATA\\\r\n\r\n5\r\nGAMES";
  struct Case {
    const char* where;
    std::string keys;
  } cases[] = {
      {"menu", ""},
      {"menu after a change", "c7\r"},
      {"path entry", "aC:\\"},
      {"number entry", "c12"},
      {"number entry, empty line", "c\r"},
      {"area screen", "d" + pc::kDown + "\r"},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so that a case that changed the file can't make the next ones
    // fail.
    bbs.write("VARNO.CFG", file);
    ScriptedRun ended = run(c.keys);
    EXPECT_EQ(ended.result.exitStatus, 0) << c.where;
    EXPECT_FALSE(ended.result.error) << c.where;
    EXPECT_EQ(ended.screen.rowText(11), "Aborting...") << c.where;
    EXPECT_EQ(ended.screen.rowText(12), "") << c.where;
    // The one call past the script is the one that got the end of the input; a second would mean
    // the program went on asking.
    EXPECT_EQ(ended.callsAfterEnd, 1) << c.where;
    EXPECT_EQ(bbs.read("VARNO.CFG"), file) << c.where;

    ScriptedRun stopped = run(c.keys, kKeyStop, SIGTERM);
    // 128 plus 15, the number of SIGTERM.
    EXPECT_EQ(stopped.result.exitStatus, 143) << c.where;
    EXPECT_FALSE(stopped.result.error) << c.where;
    EXPECT_NE(stopped.screen.rowText(11), "Aborting...") << c.where;
    EXPECT_EQ(stopped.callsAfterEnd, 1) << c.where;
    EXPECT_EQ(bbs.read("VARNO.CFG"), file) << c.where;
  }
  // The list of names also shows that no run left a temporary file beside VARNO.CFG.
  EXPECT_EQ(bbs.list(), (std::vector<std::string>{"DATA", "VARNO.CFG"}));
}

}  // namespace

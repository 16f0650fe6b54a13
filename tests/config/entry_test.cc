// Path entry (A, B) and number entry (C) on the menu rows.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/entry.h"
#include "config/number_entry.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/scripted_keys.h"

namespace {

// The unfilled path field is 40 cells of this byte. After n typed characters the row ends in
// kField.substr(n).
const std::string kField(40, '\xB0');
// The label is 24 characters long, so the entry starts in column 25 and ten typed characters put
// the cursor in column 35.
const std::string kDataLabel = "A) Path to FBASES.DAT : ";
const std::string kBulletinLabel = "B) Path to VARNO.ASC  : ";
const char* kDataHint = "Please enter the correct path to FBASES.DAT (Ex. C:\\RG\\DATA)";
const char* kBulletinHint = "Please enter a valid path (Ex. C:\\RG\\MISC\\)";

// Works on raw bytes, so the field's fill byte can be compared directly. On a blank row
// find_last_not_of gives npos, which plus one wraps to 0, and the whole string is erased.
std::string trimmedBytes(const Screen& screen, int row) {
  std::string bytes = screen.rowBytes(row);
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return bytes;
}

// C: maps to the test's directory, so C:\RG\DATA\ is <dir>/rg/data/.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNO_DRIVE_C", bbs.path().c_str(), 1);
    // The file is in lower case while the editor turns what is typed into upper case, so a
    // confirmed path also shows that the lookup passes over case.
    bbs.write("rg/data/fbases.dat", "");
    bbs.makeDirectory("misc");
    // Serves the entry of exactly 40 characters. It has no room for a closing separator, so the
    // file name is joined straight to the last Q.
    bbs.write("D/" + std::string(38, 'Q') + "FBASES.DAT", "");
  }
  // The variable belongs to the whole process and would otherwise still map the drive in later
  // tests.
  void TearDown() override { unsetenv("VARNO_DRIVE_C"); }

  // Runs the keys, then stops, so the screen is the one of the last wait.
  ScriptedRun run(const std::string& keys) { return runScripted(bbs.path(), keys, kKeyStop); }

  bbs::TempDir bbs;
};

TEST_F(EntryTest, PathEditing) {
  const std::string forty = "D\\" + std::string(38, 'Q');
  // A probe that fails leaves the old value in row 3, empty or confirmed earlier, and puts its
  // messages in rows 11 and 12. An arrow key reaches the editor as a zero, which is refused, and a
  // scan code, which is a letter: Left is 75, K, and Up is 72, H.
  struct Case {
    const char* name;
    std::string keys;
    std::string row3;  // after the keys, trailing blanks removed
    int cursorColumn;  // 0: the editor has ended
    std::string row11;
    std::string row12;
  } cases[] = {
      {"typed letters are upper-cased", "ac:\\rg\\data", kDataLabel + "C:\\RG\\DATA" + kField.substr(10), 35, "", ""},
      {"confirmed with a closing separator", "ac:\\rg\\data\r", kDataLabel + "C:\\RG\\DATA\\", 0,
       "PATH CONFIRMED!", ""},
      {"digits and others refused", "a19.-_ |/", kDataLabel + kField, 25, "", ""},
      {"41st character refused", "a" + std::string(41, 'Z'), kDataLabel + std::string(40, 'Z'), 65, "", ""},
      {"backspace on empty", "a\b", kDataLabel + kField, 25, "", ""},
      {"backspace after C:\\X", "aC:\\X\b", kDataLabel + "C:\\" + kField.substr(3), 28, "", ""},
      {"Left arrow types K", "a" + pc::kLeft + pc::kUp, kDataLabel + "KH" + kField.substr(2), 27, "", ""},
      {"empty entry probes the root", "a\r", "A) Path to FBASES.DAT :", 0, "INVALID PATH!", kDataHint},
      {"40 characters probed as they stand", "a" + forty + "\r", kDataLabel + forty, 0, "PATH CONFIRMED!", ""},
      {"Esc keeps the old value", "ac:\\rg\\data\raMISC\x1b", kDataLabel + "C:\\RG\\DATA\\", 0, "", ""},
      {"failed probe after a confirmed one", "ac:\\rg\\data\raC:\\RG\\\r", kDataLabel + "C:\\RG\\DATA\\", 0,
       "INVALID PATH!", kDataHint},
      {"data path must hold FBASES.DAT", "amisc\r", "A) Path to FBASES.DAT :", 0, "INVALID PATH!", kDataHint},
  };
  for (const Case& c : cases) {
    ScriptedRun r = run(c.keys);
    EXPECT_EQ(trimmedBytes(r.screen, 3), c.row3) << c.name;
    EXPECT_EQ(r.screen.rowText(11), c.row11) << c.name;
    EXPECT_EQ(r.screen.rowText(12), c.row12) << c.name;
    // While the editor waits, the cursor is in row 3 behind the last typed character. Once it has
    // ended, the menu is waiting in column 1 of row 12.
    if (c.cursorColumn) {
      EXPECT_EQ(r.screen.column(), c.cursorColumn) << c.name;
      EXPECT_EQ(r.screen.row(), 3) << c.name;
    } else {
      EXPECT_EQ(r.screen.column(), 1) << c.name;
      EXPECT_EQ(r.screen.row(), 12) << c.name;
    }
  }
}

TEST_F(EntryTest, BulletinPathProbesNul) {
  // The bulletin path needs just an existing directory: misc is empty and still confirmed. A
  // separator is added when the entry lacks one and not doubled when it has one, so the empty
  // entry becomes the root.
  struct Case {
    std::string keys;
    std::string row4;
    std::string row11;
    std::string row12;
  } cases[] = {
      {"bC:\\MISC\r", kBulletinLabel + "C:\\MISC\\", "PATH CONFIRMED!", ""},
      {"bmisc\\\r", kBulletinLabel + "MISC\\", "PATH CONFIRMED!", ""},
      {"b\r", kBulletinLabel + "\\", "PATH CONFIRMED!", ""},
      {"bNOPE\r", "B) Path to VARNO.ASC  :", "INVALID PATH!", kBulletinHint},
      {"bRG\\DATA\\FBASES\r", "B) Path to VARNO.ASC  :", "INVALID PATH!", kBulletinHint},
  };
  for (const Case& c : cases) {
    ScriptedRun r = run(c.keys);
    EXPECT_EQ(trimmedBytes(r.screen, 4), c.row4) << c.keys;
    EXPECT_EQ(r.screen.rowText(11), c.row11) << c.keys;
    EXPECT_EQ(r.screen.rowText(12), c.row12) << c.keys;
  }
}

TEST_F(EntryTest, MessageColours) {
  ScriptedRun failed = run("bNOPE\r");
  EXPECT_EQ(failed.screen.cell(1, 11).attribute.foreground(), 12);
  EXPECT_EQ(failed.screen.cell(1, 12).attribute.foreground(), 11);
  ScriptedRun confirmed = run("bMISC\r");
  EXPECT_EQ(confirmed.screen.cell(1, 11).attribute.foreground(), 10);
  // With two letters typed, column 25 holds the M and column 27 the first unfilled cell; both have
  // the entry colour, and the label keeps its own.
  ScriptedRun typing = run("bMI");
  EXPECT_EQ(typing.screen.cell(25, 4).attribute.foreground(), 10);
  EXPECT_EQ(typing.screen.cell(27, 4).attribute.foreground(), 10);
  EXPECT_EQ(typing.screen.cell(1, 4).attribute.foreground(), 11);
}

TEST_F(EntryTest, ConfirmedPathsAreSaved) {
  // The file holds the data path, the bulletin path and the number in this order, with no line end
  // after the number.
  ScriptedRun r = run("ac:\\rg\\data\rbmisc\rc7\rS");
  EXPECT_EQ(r.result.exitStatus, 0);
  EXPECT_EQ(bbs.read("VARNO.CFG"), "C:\\RG\\DATA\\\r\nMISC\\\r\n7");
}

TEST(ParseTopCount, TypedLines) {
  // Values above 99 become 99, but negative ones pass down to -32768, the least an int16_t holds.
  // A blank ends the number, so "  42 x" is 42, while a letter directly behind the digits makes
  // the whole 0. A line with nothing but blanks is not complete.
  struct Case {
    const char* line;
    bool complete;
    int value;
  } cases[] = {
      {"150", true, 99}, {"99", true, 99},   {"0", true, 0},          {"-5", true, -5},
      {"+12", true, 12}, {"  42 x", true, 42}, {"7abc", true, 0},     {"abc", true, 0},
      {"-", true, 0},    {"+", true, 0},      {"99999", true, 99},    {"-99999", true, -32768},
      {"-32768", true, -32768}, {"\t 3", true, 3}, {"", false, 0},    {"   ", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 1234, so a line reported complete without a value being stored would show.
    int16_t value = 1234;
    EXPECT_EQ(parseTopCount(c.line, &value), c.complete) << "\"" << c.line << "\"";
    if (c.complete) {
      EXPECT_EQ(value, c.value) << "\"" << c.line << "\"";
    }
  }
}

TEST_F(EntryTest, NumberEntryOnTheMenuRow) {
  // The last case presses Enter twice on empty lines; the entry keeps waiting and takes the 12
  // that follows.
  struct Case {
    std::string keys;
    std::string row5;
  } cases[] = {
      {"c150\r", "C) Top ## Downloaded  : 99"},
      {"c  42 x\r", "C) Top ## Downloaded  : 42"},
      {"c7abc\r", "C) Top ## Downloaded  : 0"},
      {"c-5\r", "C) Top ## Downloaded  : -5"},
      {"c\r\r12\r", "C) Top ## Downloaded  : 12"},
  };
  for (const Case& c : cases) {
    ScriptedRun r = run(c.keys);
    EXPECT_EQ(r.screen.rowText(5), c.row5) << c.keys;
    EXPECT_EQ(r.screen.row(), 12);
  }
}

TEST_F(EntryTest, NumberEntryEchoesAndGoesOnAfterAnEmptyLine) {
  // The field is two cells wide: the 4 replaces the first, the second keeps its fill, and the
  // cursor stands between them in column 26.
  ScriptedRun typing = run("c4");
  EXPECT_EQ(trimmedBytes(typing.screen, 5), "C) Top ## Downloaded  : 4\xB0");
  EXPECT_EQ(typing.screen.cell(25, 5).attribute.foreground(), 10);
  EXPECT_EQ(typing.screen.column(), 26);

  // Enter on an empty line moves the cursor down but does not return to the menu, which would wait
  // in row 12. The field in row 5 stays unfilled.
  ScriptedRun empty = run("c\r");
  EXPECT_EQ(trimmedBytes(empty.screen, 5), "C) Top ## Downloaded  : \xB0\xB0");
  EXPECT_EQ(empty.screen.row(), 6);
  EXPECT_EQ(empty.screen.column(), 1);
}

TEST_F(EntryTest, EachEntryClearsTheMessageRows) {
  // The failed probe first fills both rows; the next command must clear them before a key is typed
  // into its entry.
  for (const char* next : {"a", "b", "c"}) {
    ScriptedRun r = run(std::string("bNOPE\r") + next);
    EXPECT_EQ(r.screen.rowText(11), "") << next;
    EXPECT_EQ(r.screen.rowText(12), "") << next;
  }
}

}  // namespace

/*
 * Feeds scripted keys to a Console and checks the line it returns, the text it echoes and where
 * the cursor ends. The key lists are built from typed text joined with raw codes, and a recording
 * display is attached where the moment of drawing matters. A Console takes its key source by
 * pointer, and successive readLine calls on one Console continue through the same keys and can
 * draw on the line read before.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

namespace {

// Plays its keys, then gives the final answer for ever.
class Keys : public KeySource {
 public:
  explicit Keys(std::vector<int> keys, int last = kKeyEndOfInput) : keys_(std::move(keys)), last_(last) {}
  int nextKey() override { return next_ < keys_.size() ? keys_[next_++] : last_; }
  int stopSignal() const override { return SIGINT; }

 private:
  std::vector<int> keys_;
  size_t next_ = 0;
  int last_;
};

// Counts the flushes and remembers the screen's text at each.
class Recorder : public Display {
 public:
  void changed(const Screen&) override { ++changes; }
  // Keeps only the cursor's row, whose text comes without trailing blanks: "N? " is recorded as
  // "N?".
  void flush(const Screen& screen) override { rows.push_back(screen.rowText(screen.row())); }
  int changes = 0;
  std::vector<std::string> rows;
};

std::vector<int> typed(std::string_view text) {
  std::vector<int> keys;
  // Going through unsigned char keeps a byte such as 0x80 at 128; where char is signed it would
  // become a negative key.
  for (unsigned char c : text) keys.push_back(c);
  return keys;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct LineCase {
  const char* title;
  std::vector<int> keys;
  std::string line;
  std::string shown;  // row 5 afterwards
};

// GoogleTest prints a failing parameter through this operator, so the case's title appears.
std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.title; }

// "\x1b" "5" is split because a hex escape takes in every hex digit after it, so the 5 would
// become part of the escape.
const LineCase kLineCases[] = {
    {"plain", typed("42\r"), "42", "42"},
    {"backspace", typed("123\b4\r"), "124", "124"},
    {"19 erases like 8", typed("12") + std::vector<int>{19} + typed("\r"), "1", "1"},
    {"erase at the start", typed("\b\b7\r"), "7", "7"},
    {"27 erases all", typed("999\x1b" "5\r"), "5", "5"},
    {"1 erases all", typed("99") + std::vector<int>{1} + typed("6\r"), "6", "6"},
    {"other controls are ignored", std::vector<int>{7, 9, 10, 2, 0} + typed("8\r"), "8", "8"},
    {"extended key: 0 passed over, scan code typed", std::vector<int>{0, 72} + typed("\r"), "H", "H"},
    {"high codes are characters", std::vector<int>{128, 255, 127} + typed("\r"), "\x80\xff\x7f", "Ç\u00a0⌂"},
};

class ReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, EditsAndEchoes) {
  const LineCase& c = GetParam();
  Keys keys(c.keys);
  Console console(&keys);
  console.screen().moveTo(1, 5);
  std::string line;
  ASSERT_TRUE(console.readLine(&line));
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(console.screen().rowText(5), c.shown);
  EXPECT_EQ(console.screen().column(), 1);
  EXPECT_EQ(console.screen().row(), 6);
  // The table includes code 7 and erasing on an empty line; neither may ring the bell.
  EXPECT_EQ(console.screen().bellCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadLine, testing::ValuesIn(kLineCases));

TEST(ReadLine, StoresAtMost126Characters) {
  Keys keys(typed(std::string(130, 'x') + "\r"));
  Console console(&keys);
  std::string line;
  ASSERT_TRUE(console.readLine(&line));
  EXPECT_EQ(line, std::string(126, 'x'));
  EXPECT_EQ(console.screen().rowText(1), std::string(80, 'x'));
  // The 126 stored characters wrap as 80 + 46, so the last four typed are not echoed either.
  EXPECT_EQ(console.screen().rowText(2), std::string(46, 'x'));
}

TEST(ReadLine, FourAndSixBringBackThePreviousLine) {
  // 4 copies one character of the previous line from the position reached, 6 all that remain. Each
  // finished line becomes the previous one, so the third read draws on "12", not "12345".
  Keys keys(typed("12345\r") + std::vector<int>{4, 4} + typed("\r") + typed("9") + std::vector<int>{6} +
            typed("\r") + std::vector<int>{6, 4, 4} + typed("\r"));
  Console console(&keys);
  std::string line;
  ASSERT_TRUE(console.readLine(&line));
  ASSERT_TRUE(console.readLine(&line));
  EXPECT_EQ(line, "12");
  EXPECT_EQ(console.screen().rowText(2), "12");
  ASSERT_TRUE(console.readLine(&line));
  EXPECT_EQ(line, "92");  // the rest of "12" behind the one typed character
  ASSERT_TRUE(console.readLine(&line));
  EXPECT_EQ(line, "92");  // 4 past the previous line's end adds nothing
}

TEST(ReadLine, SixBringsBackTheRestAfterWhatIsTyped) {
  // D fills position 0, so 6 copies from position 1 and adds ":\RG\".
  Keys keys(typed("C:\\RG\\\r") + typed("D") + std::vector<int>{6} + typed("\r"));
  Console console(&keys);
  std::string line;
  ASSERT_TRUE(console.readLine(&line));
  ASSERT_TRUE(console.readLine(&line));
  EXPECT_EQ(line, "D:\\RG\\");
  EXPECT_EQ(console.screen().rowText(2), "D:\\RG\\");
}

TEST(ReadLine, TheEndOfInputOrAStopEndsTheLine) {
  for (int last : {kKeyEndOfInput, kKeyStop}) {
    Keys keys(typed("12"), last);
    Console console(&keys);
    std::string line;
    EXPECT_FALSE(console.readLine(&line));
    // readLine returns false for both endings; lastKey tells them apart.
    EXPECT_EQ(console.lastKey(), last);
  }
  Keys keys({}, kKeyStop);
  Console console(&keys);
  EXPECT_EQ(console.readKey(), kKeyStop);
  EXPECT_EQ(console.stopSignal(), SIGINT);
}

TEST(Console, TheScreenIsUpToDateBeforeEveryKey) {
  Keys keys(typed("ab\r"));
  Recorder display;
  Console console(&keys, &display);
  console.screen().write("N? ");
  std::string line;
  ASSERT_TRUE(console.readLine(&line));
  // One flush comes before each of the three keys, so the last row recorded is the one shown
  // before Enter is read.
  EXPECT_EQ(display.rows, (std::vector<std::string>{"N?", "N? a", "N? ab"}));
  EXPECT_GE(display.changes, 3);
}

TEST(Console, WithoutAKeySourceTheInputHasEnded) {
  Console console;
  EXPECT_EQ(console.readKey(), kKeyEndOfInput);
}

}  // namespace

/*
 * Checks text in which a bar and the two characters after it form a colour code. pipeValue turns
 * the two characters into a number, writePiped applies that number to the text that follows on a
 * Screen, and visibleWidth works out a width from the text alone. The screen tests read back
 * cells, cursor and attribute, and some compare the width for the same text, since both functions
 * must agree on where a code begins. The two tables run as parameterised tests, with control bytes
 * made readable in their names.
 */
#include "board/pipe_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "console/screen.h"

namespace {

struct ValueCase {
  const char* two;
  int value;
};

// Printed with every byte outside the visible ASCII range as %NN, so that
// blanks and control codes stay readable in test names.
std::string shown(std::string_view text) {
  if (text.empty()) return "(empty)";
  std::string out;
  for (unsigned char c : text) {
    // Room for the percent sign, two digits and the closing NUL. The loop reads unsigned chars, so
    // a high byte gives two digits and not a sign-extended number; a tab becomes %09 and a blank
    // %20.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += c > 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return out;
}

// GoogleTest prints a parameter through this operator; without it the struct would show as raw
// bytes. It has to stay in the namespace of ValueCase to be found.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << shown(c.two); }

class PipeValue : public testing::TestWithParam<ValueCase> {};

TEST_P(PipeValue, ReadsTheTwoCharactersAsANumber) {
  EXPECT_EQ(pipeValue(GetParam().two), GetParam().value) << '"' << GetParam().two << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, PipeValue,
    testing::Values(
        // decimal
        ValueCase{"07", 7}, ValueCase{"15", 15}, ValueCase{"99", 99}, ValueCase{"00", 0},
        ValueCase{"20", 20},
        // a space or a sign before one digit
        ValueCase{" 5", 5}, ValueCase{"+5", 5}, ValueCase{"-5", -5}, ValueCase{"-0", 0},
        // "$" and one hexadecimal digit
        ValueCase{"$F", 15}, ValueCase{"$f", 15}, ValueCase{"$0", 0}, ValueCase{"$9", 9},
        ValueCase{"$a", 10},
        // not a number
        ValueCase{"5 ", 0}, ValueCase{"  ", 0}, ValueCase{"- ", 0}, ValueCase{"+ ", 0},
        ValueCase{" -", 0}, ValueCase{" +", 0}, ValueCase{"--", 0}, ValueCase{"+-", 0},
        ValueCase{"x1", 0}, ValueCase{"1x", 0}, ValueCase{"$G", 0}, ValueCase{"$ ", 0},
        ValueCase{" $", 0}, ValueCase{"$$", 0}, ValueCase{"-$", 0}, ValueCase{"+$", 0},
        ValueCase{"1A", 0}, ValueCase{"0x", 0}, ValueCase{"||", 0}, ValueCase{"|1", 0},
        ValueCase{"\t5", 0}, ValueCase{"5-", 0},
        // not two characters
        ValueCase{"", 0}, ValueCase{"5", 0}, ValueCase{"123", 0}));

// The text written from column 1 of row 1 on a fresh screen.
Screen piped(std::string_view text) {
  Screen screen;
  writePiped(screen, text);
  return screen;
}

TEST(WritePiped, TextWithoutCodesIsWrittenUnchanged) {
  Screen screen = piped("Plain text");
  EXPECT_EQ(screen.rowText(1), "Plain text");
  EXPECT_EQ(screen.column(), 11);
  EXPECT_EQ(screen.cell(1, 1).attribute, Attribute{});
}

TEST(WritePiped, CodesSetTheForegroundOfWhatFollows) {
  Screen screen;
  // A background other than the default, so that the checks below show a code leaving it alone.
  screen.setBackground(1);
  // A code's low four bits are the colour, and a value above 15 blinks: 20 is 16 + 4, so colour 4
  // blinking. 99 is 6 * 16 + 3, so colour 3, and it blinks although its bit for 16 is clear.
  writePiped(screen, "a|10b|02c|20d|99e");
  EXPECT_EQ(screen.rowText(1), "abcde");
  const struct {
    int column;
    int foreground;
    bool blink;
  } expected[] = {{1, 7, false}, {2, 10, false}, {3, 2, false}, {4, 4, true}, {5, 3, true}};
  for (const auto& e : expected) {
    const Attribute& a = screen.cell(e.column, 1).attribute;
    EXPECT_EQ(a.foreground(), e.foreground) << "column " << e.column;
    EXPECT_EQ(a.blink(), e.blink) << "column " << e.column;
    EXPECT_EQ(a.background(), 1) << "column " << e.column;
  }
}

TEST(WritePiped, NegativeCodesTakeTheLowEightBits) {
  // -1 is 255: colour 15, blinking; -5 is 251: colour 11, blinking.
  Screen screen = piped("|-1a|-5b");
  // The mask 0x8F keeps the blink bit and the four foreground bits and drops the background. 251
  // is 0xFB, which leaves 0x8B.
  EXPECT_EQ(screen.cell(1, 1).attribute.pc() & 0x8F, 0x8F);
  EXPECT_EQ(screen.cell(2, 1).attribute.pc() & 0x8F, 0x8B);
}

TEST(WritePiped, ACodeThatIsNoNumberGivesBlack) {
  // "xx" reads as 0, so it still counts as a code: its characters vanish and the text after it is
  // written in colour 0.
  Screen screen = piped("|12red|xxhidden");
  EXPECT_EQ(screen.rowText(1), "redhidden");
  EXPECT_EQ(screen.cell(1, 1).attribute.foreground(), 12);
  EXPECT_EQ(screen.cell(4, 1).attribute.foreground(), 0);
  EXPECT_FALSE(screen.cell(4, 1).attribute.blink());
}

TEST(WritePiped, TwoBarsMakeOneCodeOfBarBarDigit) {
  // The first bar takes the next two characters, "|1", whatever they are, and "2B" is left as
  // text. The width agrees: 6 characters less 3 for one code.
  Screen screen = piped("A||12B");
  EXPECT_EQ(screen.rowText(1), "A2B");
  EXPECT_EQ(screen.cell(2, 1).attribute.foreground(), 0);  // "|1" is no number
  EXPECT_EQ(visibleWidth("A||12B"), 3);
}

TEST(WritePiped, BarsInsideACodeStartNoCode) {
  // The code is "1|", so the second bar is used up and "10x" is plain text.
  Screen screen = piped("|1|10x");
  EXPECT_EQ(screen.rowText(1), "10x");
  EXPECT_EQ(visibleWidth("|1|10x"), 3);
}

TEST(WritePiped, ACodeCutShortShowsNothingAndLeavesTheColour) {
  // The text ends with no character after the bar, then with one. Neither piece is shown, and
  // colour 14 from the complete code stays set.
  const char* texts[] = {"|14ab|", "|14ab|1"};
  for (const char* text : texts) {
    Screen screen = piped(text);
    EXPECT_EQ(screen.rowText(1), "ab") << text;
    EXPECT_EQ(screen.column(), 3) << text;
    EXPECT_EQ(screen.attribute().foreground(), 14) << text;
  }
}

TEST(WritePiped, BytesShowAsGlyphsWithoutMovingTheCursor) {
  Screen screen;
  // Column 5 of row 3. Four bytes are shown, one cell each, which puts the cursor at column 9; a
  // CR or LF that was obeyed would change the row or column.
  screen.moveTo(5, 3);
  writePiped(screen, "\r\n|15\b\x07");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 9);
  EXPECT_EQ(screen.bellCount(), 0);
  EXPECT_EQ(screen.rowText(3), "    ♪◙◘•");
}

struct WidthCase {
  const char* text;
  int width;
};

std::ostream& operator<<(std::ostream& out, const WidthCase& c) { return out << shown(c.text); }

class VisibleWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(VisibleWidth, IsTheLengthLessThreePerCode) {
  // The width is worked out, not measured: "|10G|12a|02mes" has 14 characters and three codes, 14
  // - 9 = 5. In "||||" the first bar takes two more and the fourth starts a second code, 4 - 6 =
  // -2.
  EXPECT_EQ(visibleWidth(GetParam().text), GetParam().width) << '"' << GetParam().text << '"';
}

// A code cut short by the end still counts 3, so a text can be narrower than
// what it shows, and a lone "|" is less than nothing.
INSTANTIATE_TEST_SUITE_P(Table, VisibleWidth,
                         testing::Values(WidthCase{"", 0}, WidthCase{"Games", 5},
                                         WidthCase{"|10Games", 5}, WidthCase{"|10G|12a|02mes", 5},
                                         WidthCase{"||12", 1}, WidthCase{"|xx", 0},
                                         WidthCase{"ab|", 0}, WidthCase{"ab|1", 1},
                                         WidthCase{"|", -2}, WidthCase{"|1", -1},
                                         WidthCase{"|||", 0}, WidthCase{"||||", -2}));

}  // namespace

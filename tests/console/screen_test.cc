/*
 * These tests drive a Screen through its public calls and read the result back cell by cell or row
 * by row. A setter changes the current attribute, writing stores that attribute with each
 * character and advances the cursor, and the cursor wraps or scrolls at the edges. Columns and
 * rows count from 1, up to 80 and 25. Every test builds its own Screen, so no state passes between
 * them and the order of calls inside a test is what matters.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ForegroundCase {
  int value;
  int foreground;
  bool blink;
};

// Lets a failing case print its input value; without it the test library would dump the struct's
// raw bytes.
std::ostream& operator<<(std::ostream& out, const ForegroundCase& c) { return out << c.value; }

class SetForeground : public testing::TestWithParam<ForegroundCase> {};

// The low four bits are the colour and anything above them means blink: 99 is 0x63, so colour 3,
// blinking. The background is set first to show that the foreground call leaves it alone.
TEST_P(SetForeground, TakesLowNibbleAndBlinksOnHighBits) {
  const ForegroundCase& c = GetParam();
  Screen screen;
  screen.setBackground(3);
  screen.setForeground(c.value);
  EXPECT_EQ(screen.attribute().foreground(), c.foreground);
  EXPECT_EQ(screen.attribute().blink(), c.blink);
  EXPECT_EQ(screen.attribute().background(), 3);
}

INSTANTIATE_TEST_SUITE_P(Values, SetForeground,
                         testing::Values(ForegroundCase{0, 0, false}, ForegroundCase{7, 7, false},
                                         ForegroundCase{15, 15, false}, ForegroundCase{16, 0, true},
                                         ForegroundCase{20, 4, true},  // blinking red
                                         ForegroundCase{99, 3, true},  // blinking cyan
                                         ForegroundCase{128, 0, true}, ForegroundCase{255, 15, true}));

TEST(Screen, BlinkIsDroppedByTheNextPlainForeground) {
  Screen screen;
  screen.setForeground(20);
  screen.setForeground(2);
  EXPECT_FALSE(screen.attribute().blink());
  EXPECT_EQ(screen.attribute().foreground(), 2);
}

TEST(Screen, SetBackgroundKeepsForegroundAndBlink) {
  Screen screen;
  screen.setForeground(30);  // 14, blinking
  screen.setBackground(13);  // 13 AND 7 = 5
  EXPECT_EQ(screen.attribute().background(), 5);
  EXPECT_EQ(screen.attribute().foreground(), 14);
  EXPECT_TRUE(screen.attribute().blink());
}

// Attribute 0x07 is light grey on black, but the default flags say that nobody chose those
// colours. Cells start with the same attribute as the cursor.
TEST(Screen, StartsOnTheTerminalsDefaultColours) {
  Screen screen;
  EXPECT_EQ(screen.attribute().pc(), 0x07);
  EXPECT_TRUE(screen.attribute().defaultForeground());
  EXPECT_TRUE(screen.attribute().defaultBackground());
  EXPECT_EQ(screen.cell(1, 1).attribute, screen.attribute());
}

TEST(Screen, EachColourSetLeavesTheDefaultOnlyForTheOther) {
  Screen foregroundSet;
  foregroundSet.setForeground(7);
  EXPECT_FALSE(foregroundSet.attribute().defaultForeground());
  EXPECT_TRUE(foregroundSet.attribute().defaultBackground());

  Screen backgroundSet;
  // Colour 0 is already the background's number, so pc() stays 0x07 and only the flag tells a
  // chosen black from the terminal's own background.
  backgroundSet.setBackground(0);
  EXPECT_TRUE(backgroundSet.attribute().defaultForeground());
  EXPECT_FALSE(backgroundSet.attribute().defaultBackground());
  EXPECT_EQ(backgroundSet.attribute().pc(), 0x07);
}

TEST(Screen, EightyCharactersFromColumnOneEndInColumnOneOfTheNextRow) {
  Screen screen;
  screen.moveTo(1, 4);
  // The wrap happens as soon as column 80 is filled, not when the next character arrives, so the
  // cursor already stands on row 5.
  screen.write(std::string(80, 'x'));
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.rowText(4), std::string(80, 'x'));
  EXPECT_EQ(screen.rowText(5), "");
}

TEST(Screen, ControlCharactersMoveTheCursor) {
  Screen screen;
  screen.moveTo(1, 3);
  screen.write('\b');  // column 1: stays
  EXPECT_EQ(screen.column(), 1);
  // The cursor goes from column 1 to 4 and back to 3. The backspace erases nothing; the Z that
  // follows overwrites the c, which gives abZ.
  screen.write("abc\b");
  EXPECT_EQ(screen.column(), 3);
  screen.write("Z\r");
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 3);
  screen.write('\n');  // only down, the column stays
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 4);
  screen.write("  \n");
  EXPECT_EQ(screen.column(), 3);
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.rowText(3), "abZ");
  // The bell is counted, but takes no cell and moves nothing.
  screen.write('\a');
  EXPECT_EQ(screen.bellCount(), 1);
  EXPECT_EQ(screen.column(), 3);
  EXPECT_EQ(screen.rowText(5), "");
}

TEST(Screen, WriteLineEndsWithCarriageReturnAndLineFeed) {
  Screen screen;
  screen.moveTo(10, 2);
  screen.writeLine("hi");
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.rowText(2), std::string(9, ' ') + "hi");
}

// Fills rows 1 to 25 with their number's last digit.
void fillRows(Screen* screen) {
  // Row 25 holds 5 and row 2 holds 2, so a scroll by one row shows as 2 on row 1 and 5 on row 24.
  for (int r = 1; r <= kScreenRows; ++r) {
    screen->moveTo(1, r);
    screen->write(std::string(1, static_cast<char>('0' + r % 10)));
  }
}

TEST(Screen, LineFeedOnTheLastRowScrollsInTheCurrentColour) {
  Screen screen;
  fillRows(&screen);
  screen.setBackground(1);
  screen.moveTo(5, 25);
  screen.write('\n');
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 5);
  EXPECT_EQ(screen.rowText(1), "2");
  EXPECT_EQ(screen.rowText(24), "5");
  EXPECT_EQ(screen.rowText(25), "");
  // Only the row that the scroll brings in takes the current background; the rows moved up keep
  // their own.
  EXPECT_EQ(screen.cell(80, 25).attribute.background(), 1);
  EXPECT_EQ(screen.cell(80, 24).attribute.background(), 0);
}

TEST(Screen, WrapAfterColumnEightyOfTheLastRowScrolls) {
  Screen screen;
  fillRows(&screen);
  screen.moveTo(79, 25);
  // The two letters fill columns 79 and 80, and the wrap then scrolls: the old row 25 becomes row
  // 24, with its 5, 77 blanks and ab.
  screen.write("ab");
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.rowText(24), "5" + std::string(77, ' ') + "ab");
  EXPECT_EQ(screen.rowText(25), "");
  EXPECT_EQ(screen.rowText(1), "2");
}

TEST(Screen, ClearToEndOfLineKeepsTheCursor) {
  Screen screen;
  screen.moveTo(1, 2);
  screen.write(std::string(80, '#'));
  screen.setBackground(4);
  screen.moveTo(11, 2);
  // The cursor's own cell is cleared too: column 10 keeps its # and background 0, column 11 is the
  // first blank with background 4.
  screen.clearToEndOfLine();
  EXPECT_EQ(screen.column(), 11);
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.rowText(2), std::string(10, '#'));
  EXPECT_EQ(screen.cell(10, 2).attribute.background(), 0);
  EXPECT_EQ(screen.cell(11, 2).attribute.background(), 4);
  EXPECT_EQ(screen.cell(80, 2).attribute.background(), 4);
}

TEST(Screen, MoveOffTheScreenIsIgnored) {
  // One coordinate out of range is enough to drop the whole move; the cursor is not clamped to the
  // edge, and the valid coordinate is not used either.
  const int moves[][2] = {{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}, {0, 0}};
  for (const auto& move : moves) {
    Screen screen;
    screen.moveTo(7, 9);
    screen.moveTo(move[0], move[1]);
    EXPECT_EQ(screen.column(), 7) << move[0] << "," << move[1];
    EXPECT_EQ(screen.row(), 9) << move[0] << "," << move[1];
  }
  Screen screen;
  screen.moveTo(80, 25);
  EXPECT_EQ(screen.column(), 80);
  EXPECT_EQ(screen.row(), 25);
}

TEST(Screen, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
  Screen screen;
  screen.write("text");
  screen.setForeground(14);
  screen.setBackground(1);
  screen.moveTo(40, 12);
  screen.clearScreen();
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.lastUsedRow(), 0);
  for (int r : {1, 13, 25}) {
    for (int c : {1, 40, 80}) {
      EXPECT_EQ(screen.cell(c, r).character, ' ');
      // Background 1 in the high nibble and foreground 14 in the low one make 0x1E.
      EXPECT_EQ(screen.cell(c, r).attribute.pc(), 0x1E);
      EXPECT_FALSE(screen.cell(c, r).attribute.defaultBackground());
    }
  }
}

TEST(Screen, CellsTakeTheAttributeOfTheirOutput) {
  Screen screen;
  screen.setForeground(20);
  screen.write('A');
  screen.setForeground(10);
  screen.write('B');
  // Blink is the top bit, so blinking red on black is 0x80 + 4 = 0x84. The later setForeground(10)
  // drops the blink for B and leaves the cell of A as it was.
  EXPECT_EQ(screen.cell(1, 1).attribute.pc(), 0x84);
  EXPECT_EQ(screen.cell(2, 1).attribute.pc(), 0x0A);
  EXPECT_TRUE(screen.cell(2, 1).attribute.defaultBackground());
}

TEST(Screen, WriteGlyphsPutsControlCodesInCells) {
  Screen screen;
  screen.moveTo(3, 2);
  // The explicit length 7 is needed because the string holds a zero byte, which would otherwise
  // end it after five characters. Seven cells from column 3 leave the cursor in column 10.
  screen.writeGlyphs(std::string("\a\b\n\r\x1a\0\x7f", 7));
  EXPECT_EQ(screen.column(), 10);
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.bellCount(), 0);
  EXPECT_EQ(screen.cell(3, 2).character, 7);
  EXPECT_EQ(screen.cell(6, 2).character, 13);
  EXPECT_EQ(screen.cell(8, 2).character, 0);
  // Code 0 shows as a blank, and as ⌂ follows it, the trim at the end of the row does not take it.
  EXPECT_EQ(screen.rowText(2), "  •◘◙♪→ ⌂");
}

TEST(Screen, WriteGlyphsWrapsLikeWrite) {
  Screen screen;
  screen.moveTo(80, 25);
  // Here the line feed is a glyph: it fills the last cell, and the wrap after it causes the
  // scroll.
  screen.writeGlyphs("\n");
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.rowText(24), std::string(79, ' ') + "◙");
}

TEST(Screen, RowTextShowsGlyphsAndTrimsBlanks) {
  Screen screen;
  screen.moveTo(1, 3);
  screen.write("\xb0\xc4\xdb  ");
  EXPECT_EQ(screen.rowText(3), "░─█");
  EXPECT_EQ(screen.rowText(3, false), "░─█" + std::string(77, ' '));
  // rowBytes gives the stored codes and keeps all 80 columns, while rowText gives UTF-8 and trims
  // unless told not to.
  EXPECT_EQ(screen.rowBytes(3), "\xb0\xc4\xdb" + std::string(77, ' '));
}

TEST(Screen, LastUsedRowIsTheLowestNonBlankRow) {
  Screen screen;
  // 0 means that no row is used, as rows count from 1.
  EXPECT_EQ(screen.lastUsedRow(), 0);
  screen.moveTo(80, 7);
  screen.write('x');
  screen.moveTo(1, 20);
  screen.setBackground(2);  // coloured blanks are still blank
  screen.clearToEndOfLine();
  EXPECT_EQ(screen.lastUsedRow(), 7);
  screen.moveTo(1, 25);
  screen.write('y');
  EXPECT_EQ(screen.lastUsedRow(), 25);
}

}  // namespace

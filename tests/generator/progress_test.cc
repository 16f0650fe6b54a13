/*
 * Drives a ProgressScreen over a Console and then reads single cells of the console's Screen. The
 * usual order is clear, frame, startProgress with the number of selected names, showScanning and
 * advanceProgress per area, and showDone at the end. Bar tests count filled cells and expect 50 *
 * k / n rounded up. Layout tests build the expected picture in a Painter and compare the full 80
 * by 25 cells, so a stray write outside the changed line fails too. The last test looks at display
 * notifications instead of cells.
 */
#include "generator/progress.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// A display that counts how often the screen was said to change.
class CountingDisplay : public Display {
 public:
  // Only changed() counts; flush() is ignored, so a step that merely flushed would not pass for a
  // visible change.
  void changed(const Screen&) override { ++changes; }
  void flush(const Screen&) override {}
  int changes = 0;
};

NameString name(std::string_view text) {
  NameString n;
  n.assign(text);
  return n;
}

// The bar's filled cells: 219 from column 15 on, the rest still 177.
int barCells(const Screen& screen) {
  // Counting stops at the first cell that is not 219, and the loop below then demands 177 up to
  // column 64. A filled cell after a gap is thus a failure, not a larger count.
  int cells = 0;
  while (cells < 50 && screen.cell(15 + cells, 6).character == 219) ++cells;
  for (int c = 15 + cells; c <= 64; ++c) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns int.
    EXPECT_EQ(screen.cell(c, 6).character, 177) << "column " << c;
  }
  return cells;
}

// n is what startProgress is told; the vector's length is how many areas are then scanned. The two
// may differ, as several records can share a name and a name can match no record.
struct BarCase {
  int n;
  std::vector<int> cellsAfterEachArea;
};

// GoogleTest finds this overload by the argument's type and prints it for a failing case.
void PrintTo(const BarCase& c, std::ostream* out) {
  *out << "n=" << c.n << " after " << c.cellsAfterEachArea.size() << " areas";
}

class ProgressCells : public testing::TestWithParam<BarCase> {};

TEST_P(ProgressCells, AfterKOfNAreasShowCeilingOf50KOverN) {
  Console console;
  ProgressScreen progress(console);
  console.screen().clearScreen();
  progress.drawProgressFrame();
  progress.startProgress(GetParam().n);
  // startProgress alone must leave the bar empty, also for n = 0.
  EXPECT_EQ(barCells(console.screen()), 0);
  for (size_t k = 0; k < GetParam().cellsAfterEachArea.size(); ++k) {
    progress.showScanning(name("AREA"));
    progress.advanceProgress();
    EXPECT_EQ(barCells(console.screen()), GetParam().cellsAfterEachArea[k]) << "after area " << k + 1;
  }
  // Filled and unfilled cells share foreground 10, so advancing may change only the glyph.
  for (int c = 15; c <= 64; ++c) EXPECT_EQ(console.screen().cell(c, 6).attribute.foreground(), 10);
}

// Rounding up makes the first area visible even on a long run: with n = 1024, area 1 gives 50 /
// 1024, shown as 1 cell, and the second cell comes at area 21, as 1050 / 1024 exceeds 1. With n =
// 4 the steps are 12.5, 25, 37.5 and 50, shown as 13, 25, 38 and 50. Areas beyond n leave the bar
// at 50.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressCells,
    testing::Values(BarCase{4, {13, 25, 38, 50}}, BarCase{3, {17, 34, 50}}, BarCase{1, {50}},
                    BarCase{100, {1, 1, 2}}, BarCase{6, {9, 17, 25, 34, 42, 50}},
                    BarCase{7, {8, 15, 22, 29, 36, 43, 50}},
                    BarCase{2, {25}},                  // fewer scanned than selected
                    BarCase{2, {25, 50, 50, 50}},      // several areas share a listName
                    BarCase{0, {}}, BarCase{0, {50}},  // no names: nothing divides
                    BarCase{1024, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}}));

// The expected screen, built from the frame's description, cell by cell.
struct Painter {
  // One row and one column larger than the screen, so that the screen's coordinates, counted from
  // 1, index directly; index 0 stays unused.
  std::array<std::array<int, 81>, 26> character{};
  std::array<std::array<int, 81>, 26> colour{};  // -1: untouched

  Painter() {
    for (auto& row : character) row.fill(' ');
    for (auto& row : colour) row.fill(-1);
  }
  // A later paint overwrites an earlier one, so callers lay the background first. Nothing is
  // clipped: the text must end by column 80.
  void paint(int column, int row, const std::string& bytes, int fg) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      // Through uint8_t, since a signed char would turn 219 into -37 and never equal the screen's
      // code.
      character[row][column + i] = static_cast<uint8_t>(bytes[i]);
      colour[row][column + i] = fg;
    }
  }
  void expectOn(const Screen& screen) const {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const Cell& cell = screen.cell(column, row);
        SCOPED_TRACE("column " + std::to_string(column) + ", row " + std::to_string(row));
        EXPECT_EQ(cell.character, character[row][column]);
        if (colour[row][column] < 0) {
          // An untouched cell must still have the default attribute, so a blank written in some
          // colour is noticed.
          EXPECT_EQ(cell.attribute, Attribute{});
        } else {
          EXPECT_EQ(cell.attribute.foreground(), colour[row][column]);
          EXPECT_FALSE(cell.attribute.blink());
          EXPECT_TRUE(cell.attribute.defaultBackground()) << "the generator never sets a background";
        }
      }
    }
  }
};

std::string repeat(int times, int code) { return std::string(static_cast<size_t>(times), static_cast<char>(code)); }
std::string c(int code) { return repeat(1, code); }

Painter frame() {
  Painter p;
  p.paint(1, 1, "       Varno v1.00", 10);
  p.paint(19, 1, " - ", 13);
  p.paint(22, 1, "Dovecrag Software", 11);
  // The box spans columns 13 to 66: a corner, 52 cells and a corner.
  p.paint(13, 3, c(218) + repeat(52, 196) + c(191), 9);
  p.paint(13, 4, c(179) + repeat(52, ' ') + c(179), 9);
  p.paint(13, 5, c(195) + repeat(52, 196) + c(180), 9);
  p.paint(13, 6, c(179) + repeat(52, ' ') + c(179), 9);
  p.paint(13, 7, c(192) + repeat(52, 196) + c(217), 9);
  // The shadow lies one column right of the box and one row below it; the bottom strip of 54 cells
  // from column 14 ends at column 67, under the right-hand one.
  for (int row = 4; row <= 7; ++row) p.paint(67, row, c(219), 8);
  p.paint(14, 8, repeat(54, 223), 8);
  // Painted after the blank inside of row 6, which would otherwise erase the bar.
  p.paint(15, 6, repeat(50, 177), 10);
  return p;
}

TEST(ProgressScreen, FrameCellForCell) {
  Console console;
  console.screen().clearScreen();
  ProgressScreen(console).drawProgressFrame();
  frame().expectOn(console.screen());
}

TEST(ProgressScreen, ScanningWipesTheLastNameAndShowsEveryByteAsItsGlyph) {
  Console console;
  ProgressScreen progress(console);
  console.screen().clearScreen();
  progress.drawProgressFrame();
  progress.startProgress(2);
  progress.showScanning(name("LONGLISTNAME"));
  progress.showScanning(name(std::string("A\r\n\b\a", 5)));

  Painter p = frame();
  // The wipe covers columns 29 to 62 in colour 11, so the tail of the longer name must be gone and
  // the blanks keep that colour.
  p.paint(29, 4, repeat(34, ' '), 11);
  p.paint(29, 4, "Scanning " + std::string("A\r\n\b\a", 5) + ".DIR", 11);
  p.expectOn(console.screen());
  // Byte 7 in a name is drawn, not rung; likewise the carriage return, line feed and backspace
  // must not move the cursor.
  EXPECT_EQ(console.screen().bellCount(), 0);
}

// "Scanning ", 12 characters and ".DIR" make 25 cells, so text starting at column 29 ends with R
// at column 53.
TEST(ProgressScreen, TwelveCharacterNameEndsAtColumn53) {
  Console console;
  ProgressScreen progress(console);
  console.screen().clearScreen();
  progress.drawProgressFrame();
  progress.showScanning(name("ABCDEFGHIJKL"));
  EXPECT_EQ(console.screen().cell(53, 4).character, 'R');
  EXPECT_EQ(console.screen().cell(54, 4).character, ' ');
  EXPECT_EQ(console.screen().cell(29, 4).attribute.foreground(), 11);
}

TEST(ProgressScreen, DoneRedrawsTheStatusLineAndLeavesTheBar) {
  Console console;
  ProgressScreen progress(console);
  console.screen().clearScreen();
  progress.drawProgressFrame();
  progress.startProgress(2);
  progress.showScanning(name("GAMES"));
  progress.advanceProgress();
  progress.showDone();

  // Row 4 is expected in the frame's colour 9 outside the word, so the scanning text and its
  // colour must both be gone. The bar keeps 25 cells, one of two areas.
  Painter p = frame();
  p.paint(15, 6, repeat(25, 219), 10);
  p.paint(37, 4, "DONE!", 11);
  p.expectOn(console.screen());
  EXPECT_EQ(console.screen().column(), 1);
  EXPECT_EQ(console.screen().row(), 10);
}

TEST(ProgressScreen, EveryStepTellsTheDisplay) {
  CountingDisplay display;
  Console console(nullptr, &display);
  ProgressScreen progress(console);
  progress.drawProgressFrame();
  int afterFrame = display.changes;
  // The calls are compared as growing totals, not exact numbers, so a step may notify more than
  // once.
  progress.startProgress(1);
  progress.showScanning(name("A"));
  int afterScanning = display.changes;
  progress.advanceProgress();
  int afterAdvance = display.changes;
  progress.showDone();
  EXPECT_GT(afterFrame, 0);
  EXPECT_GT(afterScanning, afterFrame);
  EXPECT_GT(afterAdvance, afterScanning);
  EXPECT_GT(display.changes, afterAdvance);
}

}  // namespace

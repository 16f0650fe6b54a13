// varnoview's web page as a real browser draws it: a generator's bulletin,
// written with --html --output, in headless Chromium. The table's borders
// must join from row to row, the 80 columns must never wrap, and every
// colour must fall on its own character cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/browser.h"

namespace {

// worked.asc: the title on line 0, "Top 5" on 1, the top border on 2, five
// rows on 3 to 7, the bottom border on 8; corners in columns 0 and 78.
constexpr int kTopBorderLine = 2;
constexpr int kBorderLines = 6;   // from the top border down to the bottom one
constexpr int kBorderCells = 78;  // from the left corner to the right one

const Rgb kBlack{0, 0, 0};
const Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
};
constexpr int kNoInk = -1;

// The frame's green (|02), also where a glyph's edge dims it; the light
// green of text, dimmed, keeps some red and blue.
bool frameGreen(Rgb p) { return p.r <= 8 && p.b <= 8 && p.g >= 0x50; }

// Where the table lies in the picture, measured on the frame itself.
struct Table {
  int top = -1, bottom = -1;  // pixel rows of the top and bottom borders
  int left = -1, right = -1;  // the left border's column, the right end
  double cellWidth() const { return double(right - left) / kBorderCells; }
  double lineHeight() const { return double(bottom - top) / kBorderLines; }
};

Table findTable(const Picture& shot) {
  Table table;
  for (int y = 0; y < shot.height; ++y) {
    int green = 0;
    for (int x = 0; x < shot.width; ++x) green += frameGreen(shot.at(x, y));
    if (green < shot.width / 3) continue;
    if (table.top < 0) table.top = y;
    table.bottom = y;
  }
  if (table.top < 0) return table;
  int most = 0;
  for (int x = 0; x < shot.width / 4; ++x) {
    int green = 0;
    for (int y = table.top; y <= table.bottom; ++y) green += frameGreen(shot.at(x, y));
    if (green > most) most = green, table.left = x;
  }
  for (int x = 0; x < shot.width; ++x) {
    if (frameGreen(shot.at(x, table.top))) table.right = x;
  }
  return table;
}

// The first pixel row from corner to corner where the left border has no
// frame green within a pixel of its column; -1 when it is unbroken.
int firstGap(const Picture& shot, const Table& table) {
  for (int y = table.top; y <= table.bottom; ++y) {
    bool green = false;
    for (int x = table.left - 1; x <= table.left + 1; ++x) {
      green = green || (shot.inside(x, y) && frameGreen(shot.at(x, y)));
    }
    if (!green) return y;
  }
  return -1;
}

int brightness(Rgb p) { return std::max({p.r, p.g, p.b}); }

// The PC colour that a glyph's brightest pixel shows: on black, a glyph's
// edges are its colour scaled down, so the colour is the one that the pixel
// is a scaled copy of, the dimmest one that reaches its brightness (light
// grey text is no dimmed white). kNoInk where a cell is all black.
int inkColour(Rgb p) {
  int best = kNoInk;
  double bestError = 0, bestScale = 0;
  for (int colour = 1; colour < 16 && brightness(p) > 0; ++colour) {
    double scale = double(brightness(p)) / brightness(kPalette[colour]);
    if (scale > 1.05) continue;
    const Rgb& c = kPalette[colour];
    double error = std::abs(p.r - scale * c.r) + std::abs(p.g - scale * c.g) + std::abs(p.b - scale * c.b);
    if (best == kNoInk || error < bestError - 6 || (error < bestError + 6 && scale > bestScale)) {
      best = colour, bestError = error, bestScale = scale;
    }
  }
  return best;
}

// The colour of a character cell's glyph, from the brightest pixel inside
// the cell (a pixel short of its edges, where a neighbour's glyph may reach).
int cellColour(const Picture& shot, const Table& table, int line, int column) {
  double centreX = table.left + column * table.cellWidth();
  double centreY = table.top + (line - kTopBorderLine) * table.lineHeight();
  double halfWidth = table.cellWidth() / 2, halfHeight = table.lineHeight() / 2;
  Rgb brightest = kBlack;
  for (int y = int(centreY - halfHeight) + 1; y < int(centreY + halfHeight); ++y) {
    for (int x = int(centreX - halfWidth) + 1; x < int(centreX + halfWidth); ++x) {
      Rgb p = shot.inside(x, y) ? shot.at(x, y) : kBlack;
      if (brightness(p) > brightness(brightest)) brightest = p;
    }
  }
  return inkColour(brightest);
}

class VarnoviewBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    chromium = findChromium();
    if (chromium.empty()) {
      GTEST_SKIP() << "Chromium is not installed (Debian's chromium package; or set "
                      "VARNO_CHROMIUM): the web page is not checked in a browser";
    }
    dir.write("VARNO.ASC", bbs::readFile(bbs::goldenPath("worked.asc")));
    bbs::ProcessOptions options;
    options.arguments = {"--html", "--output", dir / "top.html", dir / "VARNO.ASC"};
    bbs::ProcessResult run = bbs::runProgram("varnoview", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }

  Picture look(int width, int height) {
    Picture shot;
    std::string error = screenshot(chromium, dir / "top.html", width, height, dir.path(), &shot);
    EXPECT_EQ(error, "");
    return shot;
  }

  std::string chromium;
  bbs::TempDir dir;
};

TEST_F(VarnoviewBrowser, LeftBorderIsOneLineFromCornerToCornerAtAnyWidth) {
  // A desktop window, and one as narrow as a phone's screen.
  for (int width : {1000, 480}) {
    Picture shot = look(width, 400);
    ASSERT_GT(shot.width, 0) << width;
    Table table = findTable(shot);
    ASSERT_GE(table.top, 0) << width << ": no table border found";
    ASSERT_GT(table.bottom - table.top, kBorderLines * 6) << width << ": one border found, not two";
    int gap = firstGap(shot, table);
    EXPECT_EQ(gap, -1) << width << ": the left border at x " << table.left << " breaks at y " << gap
                       << " (it runs from y " << table.top << " to " << table.bottom << ")";
    // Whole 80-column lines: a row that wrapped would push the bottom border
    // a line further down per row, and a cut one would end at the edge.
    double linesPerCell = table.lineHeight() / table.cellWidth();
    EXPECT_GT(linesPerCell, 1.3) << width;
    EXPECT_LT(linesPerCell, 2.2) << width << ": the rows wrap";
    EXPECT_LT(table.right, shot.width - 2) << width << ": the table runs off the window";
    EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), kBlack) << width << ": the page is not black";
  }
}

TEST_F(VarnoviewBrowser, ColoursStandOnTheirCells) {
  Picture shot = look(1000, 400);
  ASSERT_GT(shot.width, 0);
  Table table = findTable(shot);
  ASSERT_GE(table.top, 0) << "no table border found";
  struct Cell {
    int line, column;
    int colour;  // a PC colour, or kNoInk
    const char* what;
  };
  const Cell cells[] = {
      {0, 23, 10, "the title's V"},
      {1, 31, 11, "the T of Top"},
      {1, 35, 12, "the number 5"},
      {3, 0, 2, "the left border"},
      {3, 2, 9, "the M of Main Files"},
      {3, 27, kNoInk, "the space after the area name"},
      {3, 28, 2, "the border after the area name"},
      {3, 30, 10, "the D of DOOM2.ZIP"},
      {3, 42, 11, "the count 1234"},
      {4, 7, 12, "the L of Levels"},
      {7, 2, 2, "an area name in the frame's colour"},
      {8, 0, 2, "the bottom left corner"},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(cellColour(shot, table, c.line, c.column), c.colour)
        << c.what << " (line " << c.line << ", column " << c.column << ")";
  }
  // The first row's bar: 25 cells from column 49 in the seven bar colours.
  for (int k = 0; k < 25; ++k) {
    EXPECT_EQ(cellColour(shot, table, 3, 49 + k), 9 + k % 7)
        << "bar cell " << k;
  }
}

}  // namespace

/*
 * Draws a fixed box with a shaded bar, then rewrites only what moves: the text in the status row
 * and the bar's cells. The frame must be drawn first, since the later calls write inside it.
 * Starting progress resets the counts without repainting the bar; each advance then turns the
 * steps taken into solid cells.
 */
#include "generator/progress.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "board/records.h"

namespace {

constexpr int kBoxLeft = 13;
constexpr int kBoxInside = 52;
// The box covers columns 13 to 66 (52 inside and two borders), so its shadow falls just right of
// it.
constexpr int kShadowColumn = 67;
constexpr int kStatusRow = 4;
constexpr int kBarRow = 6;
constexpr int kBarLeft = 15;
constexpr int kNameColumn = 29;
constexpr int kNameCells = 34;

// PC colours (console/pc_colours.h): the bar is light green, as the
// program's name in the first row.
constexpr int kNameColour = 10;
constexpr int kBarColour = 10;

constexpr char kShade = static_cast<char>(177);
constexpr char kBlock = static_cast<char>(219);
constexpr char kUpperHalf = static_cast<char>(223);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kVertical = static_cast<char>(179);

// One row of the box: a left piece, 52 of the middle, a right piece.
void boxRow(Screen& screen, int row, char left, char middle, char right) {
  char line[kBoxInside + 2];
  std::fill(std::begin(line), std::end(line), middle);
  line[0] = left;
  line[sizeof line - 1] = right;
  screen.setForeground(9);
  screen.moveTo(kBoxLeft, row);
  screen.write(std::string_view(line, sizeof line));
}

void shadowCell(Screen& screen, int row) {
  screen.setForeground(8);
  screen.moveTo(kShadowColumn, row);
  screen.write(kBlock);
}

}  // namespace

// Rounds up, so the bar moves at the first step even with many areas: with three areas per cell,
// step 1 already gives one cell.
int ProgressBar::cellsDue() const {
  // Without areas there is nothing to divide by; the first step fills the whole bar.
  if (areas <= 0) return scanned > 0 ? kProgressCells : 0;
  int64_t cells = (kProgressCells * scanned + areas - 1) / areas;
  return static_cast<int>(std::min<int64_t>(cells, kProgressCells));
}

void ProgressScreen::drawProgressFrame() {
  Screen& screen = console_.screen();
  screen.setForeground(kNameColour);
  screen.write("       Varno v1.00");
  screen.setForeground(13);
  screen.write(" - ");
  screen.setForeground(11);
  screen.write("Dovecrag Software");

  boxRow(screen, 3, static_cast<char>(218), kHorizontal, static_cast<char>(191));
  boxRow(screen, 4, kVertical, ' ', kVertical);
  shadowCell(screen, 4);
  boxRow(screen, 5, static_cast<char>(195), kHorizontal, static_cast<char>(180));
  shadowCell(screen, 5);
  boxRow(screen, 6, kVertical, ' ', kVertical);
  shadowCell(screen, 6);
  boxRow(screen, 7, static_cast<char>(192), kHorizontal, static_cast<char>(217));
  shadowCell(screen, 7);
  // Shifted one column right, columns 14 to 67, so that it meets the side shadow at the corner.
  screen.moveTo(kBoxLeft + 1, 8);
  screen.write(std::string(kBoxInside + 2, kUpperHalf));

  screen.setForeground(kBarColour);
  screen.moveTo(kBarLeft, kBarRow);
  screen.write(std::string(kProgressCells, kShade));
  console_.changed();
}

void ProgressScreen::startProgress(int n) { bar_ = ProgressBar{n, 0, 0}; }

void ProgressScreen::showScanning(const NameString& listName) {
  Screen& screen = console_.screen();
  screen.setForeground(11);
  screen.moveTo(kNameColumn, kStatusRow);
  static const std::string kBlanks(kNameCells, ' ');
  // Blanked first, or a shorter name would leave the end of a longer one on the screen.
  screen.write(kBlanks);
  screen.moveTo(kNameColumn, kStatusRow);
  screen.write("Scanning ");
  screen.writeGlyphs(listName.view());
  screen.write(kListingExtension);
  console_.changed();
}

void ProgressScreen::advanceProgress() {
  Screen& screen = console_.screen();
  // Counting stops once the bar is full, so further calls leave it as it is.
  if (bar_.cellsDrawn < kProgressCells) ++bar_.scanned;
  int due = bar_.cellsDue();
  // One step may owe several cells when areas are fewer than cells; a single area fills the bar at
  // once.
  while (bar_.cellsDrawn < due) {
    screen.setForeground(kBarColour);
    screen.moveTo(kBarLeft + bar_.cellsDrawn, kBarRow);
    screen.write(kBlock);
    ++bar_.cellsDrawn;
  }
  console_.changed();
}

void ProgressScreen::showDone() {
  Screen& screen = console_.screen();
  boxRow(screen, kStatusRow, kVertical, ' ', kVertical);
  screen.setForeground(11);
  screen.moveTo(37, kStatusRow);
  screen.write("DONE!");
  // Leaves the cursor below the box, whose shadow ends in row 8.
  screen.moveTo(1, 10);
  console_.changed();
}

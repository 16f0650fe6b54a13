// The generator's progress screen: a banner, a box with a shadow, a status
// line naming the listing file being scanned and a bar of 50 cells that
// fills as the selected areas are scanned. The generator never sets a
// background colour: everything stands on the background found at start.
#ifndef VARNO_GENERATOR_PROGRESS_H
#define VARNO_GENERATOR_PROGRESS_H

#include <cstdint>

#include "console/console.h"
#include "board/counted.h"

constexpr int kProgressCells = 50;

// How far the bar has come, in whole numbers: after k of n areas it shows
// min(50, ceil(50 * k / n)) cells, the same cells a running sum of 50 / n
// would give without its rounding drift.
struct ProgressBar {
  int areas = 0;        // n, the number of selected names
  int64_t scanned = 0;  // k, the areas scanned so far
  int cellsDrawn = 0;   // 0 to 50

  // The cells the bar should show after `scanned` areas. With no selected
  // names no area can be scanned; one that is anyway fills the bar, as more
  // areas than names do.
  int cellsDue() const;
};

class ProgressScreen {
 public:
  explicit ProgressScreen(Console& console) : console_(console) {}

  // Banner, box, shadow and the empty bar, from the cursor that clearing
  // the screen left at column 1, row 1.
  void drawProgressFrame();
  // Before the first area; n is the number of selected names. Draws nothing.
  void startProgress(int n);
  // The status line names the listing file. listName comes from the BBS's
  // file, so every byte of it is shown as its glyph.
  void showScanning(const NameString& listName);
  // One more area scanned: draws the bar's new cells, each with its own move.
  void advanceProgress();
  // The status line says "DONE!"; the cursor goes below the box.
  void showDone();

 private:
  Console& console_;
  ProgressBar bar_;
};

#endif

/*
 * Paints the main menu and the message and entry rows its commands share, using fixed screen rows.
 * drawMenu works from top to bottom: drawSetting goes to its own row, while drawLine continues
 * where the previous line end left the cursor, so the order of calls decides where D, Q and S
 * appear. No state is kept here; a redraw takes its values from ConfigState.
 */
#include "config/menu.h"

#include <string>

namespace {

// Values come from VARNO.CFG as well as from the keyboard: every byte shows
// as its glyph, so none of them can move the cursor.
void drawSetting(Screen& screen, int row, const char* label, std::string_view value) {
  screen.moveTo(1, row);
  // Removes what is left of a longer old value or of an unfinished entry field.
  screen.clearToEndOfLine();
  screen.setForeground(11);
  screen.write(label);
  screen.setForeground(10);
  screen.writeGlyphs(value);
  screen.writeLine("");
}

void drawLine(Screen& screen, int colour, const char* text) {
  screen.setForeground(colour);
  screen.writeLine(text);
}

}  // namespace

void drawMenu(Screen& screen, const ConfigState& state) {
  screen.setBackground(0);
  screen.moveTo(1, 1);
  screen.clearToEndOfLine();
  drawLine(screen, 12, "VARNO v1.00 Configuration Program");
  screen.writeLine("");
  drawSetting(screen, 3, kDataPathLabel, state.dataPath.view());
  drawSetting(screen, 4, kBulletinPathLabel, state.bulletinPath.view());
  drawSetting(screen, 5, kTopCountLabel, std::to_string(state.topCount));
  drawLine(screen, 11, "D) Areas Processed");
  screen.writeLine("");
  drawLine(screen, 12, "Q) Quit Without Saving");
  drawLine(screen, 10, "S) Save and Quit");
}

void clearMessageRows(Screen& screen) {
  screen.moveTo(1, kMessageRow);
  screen.clearToEndOfLine();
  screen.moveTo(1, kHintRow);
  screen.clearToEndOfLine();
}

void drawEntryField(Screen& screen, int row, const char* label, int cells) {
  screen.moveTo(1, row);
  screen.setForeground(11);
  screen.write(label);
  screen.setForeground(10);
  screen.writeLine(std::string(cells, kEmptyCell));
  // The line end above left the field's row, so the cursor goes back to column 25 for typing.
  screen.moveTo(kValueColumn, row);
}

void showAborting(Screen& screen) {
  screen.setForeground(12);
  clearMessageRows(screen);
  screen.moveTo(1, kMessageRow);
  screen.writeLine("Aborting...");
}

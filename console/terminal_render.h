// The renderer: the bytes that bring an ANSI terminal (xterm, the Linux
// console, tmux, a PC ANSI terminal) from showing one screen to showing the
// next, its glyphs in the terminal's character set (console/glyph_set.h).
// It is a pure function of the two screens and the glyph set, so tests can
// read what it sends.
//
// Between frames the terminal is left in its default colours (SGR 0) and its
// normal character set, with its cursor at the screen's cursor; each frame
// relies on that. Cells are sent as their PC glyphs, so no byte of a cell is
// ever a control code; the only bytes below 32 are the ESC of the
// renderer's own sequences and those of the terminal's smacs, rmacs and
// enacs.
#ifndef VARNO_CONSOLE_TERMINAL_RENDER_H
#define VARNO_CONSOLE_TERMINAL_RENDER_H

#include <string>

#include "console/glyph_set.h"
#include "console/screen.h"

// The terminal's size in cells, at least 1 by 1. A terminal that does not
// say its size is taken as 80 by 25.
struct TerminalSize {
  int columns = kScreenColumns;
  int rows = kScreenRows;

  // Room for the whole screen.
  bool fits() const;
  // Something of the screen would be drawn outside the terminal: beyond its
  // last column or row a character, or a background other than black or
  // the terminal's own (a highlighted bar). Only then does its last row give the notice that 80x25 is
  // needed; a screen that leaves the rest blank (the menu on 80x24) is
  // simply drawn.
  bool cutsOff(const Screen& screen) const;
  // What of the screen the terminal shows: the columns that fit, and the
  // rows that fit, above the notice's row while the screen is cut off.
  int shownColumns() const;
  int shownRows(const Screen& screen) const;
};

// The notice on the last row of a terminal that cuts the screen off.
std::string smallTerminalNotice(const TerminalSize& size);

// Colours: the default-colour bits give SGR 39 and 49 (the terminal's own
// colours); foregrounds 0-7 give 30-37 and 8-15 give 90-97, backgrounds
// 40-47, each as the ANSI colour of the same name (console/pc_colours.h);
// blink gives 5.
//
// With a previous frame: only the cells that differ, with cursor moves and
// colour changes only where they are needed. Without one (the first frame,
// or after the terminal's size changed): the glyph set's enacs, home, clear,
// then every cell that is not a blank in the default colours. A run of
// glyphs from the alternate character set goes between one smacs and one
// rmacs.
//
// On a terminal smaller than 80 by 25 only the cells it shows are sent, and
// the cursor is never placed outside them, so nothing wraps or scrolls. While
// the screen is cut off, a frame without a previous one puts the notice on
// the terminal's last row; a frame that cuts off where the previous did not,
// or the other way round, is drawn without a previous one.
std::string renderScreen(const Screen* previous, const Screen& next, const TerminalSize& size = {},
                         const GlyphSet& glyphs = GlyphSet::utf8());

#endif

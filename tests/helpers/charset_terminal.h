// An 80 by 25 terminal that shows bytes the way a terminal of one character
// set does: UTF-8, CP437 (a PC ANSI terminal: every byte from 32 up is a
// glyph), or ASCII with the alternate character set of a terminfo entry
// (enacs, where the entry has one, makes it available, smacs enters it,
// rmacs leaves it, and the bytes sent in it are looked up in acsc as VT100
// line-drawing characters). It knows the sequences the renderer sends
// (cursor moves, clears, colours), the line ends of a tty and nothing else:
// anything another terminal would show differently is a problem, kept with
// its offset.
//
//   CharsetTerminal terminal(Charset::kAscii, xtermLineDrawing);
//   terminal.apply(bytes);
//   EXPECT_EQ(terminal.problem(), "");
//   EXPECT_EQ(terminal.at(13, 3).glyph, U'┌');
#ifndef VARNO_TESTS_HELPERS_CHARSET_TERMINAL_H
#define VARNO_TESTS_HELPERS_CHARSET_TERMINAL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyph_set.h"

struct ShownCell {
  char32_t glyph = U' ';
  int foreground = -1;  // a PC colour, -1 the terminal's own
  int background = -1;
  bool blink = false;
  bool alternate = false;  // drawn from the alternate character set
};

class CharsetTerminal {
 public:
  explicit CharsetTerminal(Charset charset, LineDrawing lineDrawing = {});

  void apply(std::string_view bytes);
  const ShownCell& at(int column, int row) const { return cells_[(row - 1) * 80 + (column - 1)]; }
  bool inAlternate() const { return alternate_; }
  int column() const { return column_; }
  int row() const { return row_; }
  // The first problem met, "" when none.
  const std::string& problem() const { return problem_; }
  // A row's glyphs in UTF-8, without trailing blanks; all rows, one a line.
  std::string rowText(int row) const;
  std::string picture() const;

 private:
  size_t escape(std::string_view bytes, size_t at);
  void control(char final, const std::vector<int>& parameters, size_t at);
  void sgr(int value, size_t at);
  void lineFeed();
  size_t glyphAt(std::string_view bytes, size_t at);
  void show(char32_t glyph);
  void fail(std::string why, size_t at);

  Charset charset_;
  LineDrawing lineDrawing_;
  bool enabled_;  // the alternate set may be entered
  char acscKey_[256] = {};  // the VT100 character each byte stands for in the set
  std::vector<ShownCell> cells_ = std::vector<ShownCell>(80 * 25);
  int column_ = 1, row_ = 1;
  bool pendingWrap_ = false;
  bool alternate_ = false;
  ShownCell pen_;
  size_t offset_ = 0;  // of the bytes applied before
  std::string problem_;
};

// The glyph of a VT100 line-drawing character as terminals show it (U'┌'
// for 'l'); 0 for a character this terminal does not know.
char32_t vt100Glyph(char key);
// The CP437 code of the single-line glyph with the same arms as a
// box-drawing glyph (0xC9 ╔ gives 0xDA ┌), the medium shade for every shade,
// the code itself for any other.
uint8_t singleLineShape(uint8_t code);
// What a terminal in charset shows for the code's cell, drawn from the
// alternate set or not.
char32_t expectedGlyph(Charset charset, uint8_t code, bool alternate);

#endif

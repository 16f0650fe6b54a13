/*
 * These tests check the bytes that renderScreen sends, both literally and by their effect. An
 * Emulator parses the bytes into cells, colours and a cursor, and expectShows compares these with
 * the Screen that was rendered. The first frame is made from a null previous screen and draws
 * everything; a later one is made from the previous screen and sends the differences. The Emulator
 * keeps its state between frames, so they must be applied in order, each rendered from the screen
 * that the terminal shows at that moment.
 */
#include "console/terminal_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/cp437.h"

namespace {

// A strict little terminal: it knows only the sequences the renderer may
// send, fails on any other control byte, refuses to rely on the wrap after
// its last column (terminals differ there) and to have its cursor placed
// outside it. It is 80 by 25 unless a test makes it smaller.
class Emulator {
 public:
  // The start position 37,12 may lie outside a small terminal, so it is pulled in to the last
  // column or row.
  explicit Emulator(TerminalSize size = {}) : size_(size) {
    column_ = std::min(column_, size.columns);
    row_ = std::min(row_, size.rows);
  }

  struct Cell {
    std::string glyph = "x";  // what a terminal shows before the first frame
    // -1 stands for the terminal's own colour, which is not the same as any of the PC's numbers,
    // black and light grey included.
    int foreground = -1, background = -1;
    bool blink = false;
  };

  // Each turn of the loop consumes one escape sequence, one faulty control byte or one whole
  // glyph, and moves i past it.
  void apply(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = sequence(bytes, i);
      } else if (c < 32 || c == 127) {
        ADD_FAILURE() << "control byte " << int(c) << " at " << i;
        ++i;
      } else {
        // The first byte of a UTF-8 character gives its length: 0xE2, which begins the bytes of •,
        // is at least 0xE0 and below 0xF0, so three bytes make one cell.
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        glyph(bytes.substr(i, length));
        i += length;
      }
    }
  }

  const Cell& at(int column, int row) const { return cells_[row - 1][column - 1]; }
  int column() const { return column_; }
  int row() const { return row_; }
  int glyphsWritten() const { return glyphs_; }

  // The terminal shows the part of the screen that fits it, the cursor
  // where the screen has it or at the nearest cell shown.
  void expectShows(const Screen& screen) const {
    for (int r = 1; r <= size_.shownRows(screen); ++r) {
      for (int c = 1; c <= size_.shownColumns(); ++c) {
        // The qualifier picks the screen's Cell; the plain name here is the Emulator's own struct.
        const ::Cell& want = screen.cell(c, r);
        const Cell& got = at(c, r);
        const Attribute& a = want.attribute;
        ASSERT_EQ(got.glyph, std::string(cp437ToUtf8(want.character))) << "at " << c << "," << r;
        // A blank that does not blink shows nothing but its background, so the renderer is free to
        // leave any foreground behind it.
        if (got.glyph == " " && !a.blink()) {
          ASSERT_EQ(got.background, a.defaultBackground() ? -1 : a.background()) << c << "," << r;
          continue;  // a blank's foreground does not show
        }
        ASSERT_EQ(got.foreground, a.defaultForeground() ? -1 : a.foreground()) << c << "," << r;
        ASSERT_EQ(got.background, a.defaultBackground() ? -1 : a.background()) << c << "," << r;
        ASSERT_EQ(got.blink, a.blink()) << c << "," << r;
      }
    }
    // A frame whose last glyph fills the last column must still place the cursor, or it would stay
    // in the state where terminals differ.
    EXPECT_FALSE(pendingWrap_);
    EXPECT_EQ(column_, std::min(screen.column(), size_.shownColumns()));
    // std::clamp needs an upper bound no lower than the first one, so a terminal that shows no row
    // of the screen counts as having one.
    EXPECT_EQ(row_, std::clamp(screen.row(), 1, std::max(size_.shownRows(screen), 1)));
  }

  // One row's glyphs, as the terminal shows them.
  std::string rowText(int row) const {
    std::string text;
    for (int c = 1; c <= size_.columns; ++c) text += at(c, row).glyph;
    return text;
  }

 private:
  size_t sequence(const std::string& bytes, size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "ESC without [ at " << i;
      return i + 1;
    }
    size_t j = i + 2;
    // Starting with one zero lets a sequence without numbers still have a first parameter. For
    // 10;40 the list grows from 0 to 10, then a second zero is added and becomes 40.
    std::vector<int> parameters{0};
    while (j < bytes.size() && (isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';')) {
      if (bytes[j] == ';') parameters.push_back(0);
      else parameters.back() = parameters.back() * 10 + (bytes[j] - '0');
      ++j;
    }
    if (j >= bytes.size()) {
      ADD_FAILURE() << "cut-off sequence";
      return j;
    }
    control(bytes[j], parameters);
    return j + 1;
  }

  void control(char final, const std::vector<int>& p) {
    // A missing or zero position means 1, so a bare H goes to the top left corner.
    auto or1 = [](int v) { return v == 0 ? 1 : v; };
    switch (final) {
      // The row comes first in the sequence, the column second. Any placement also ends the
      // pending wrap.
      case 'H': row_ = or1(p[0]); column_ = p.size() > 1 ? or1(p[1]) : 1; pendingWrap_ = false; break;
      case 'G': column_ = or1(p[0]); pendingWrap_ = false; break;
      case 'J':
        ASSERT_EQ(p[0], 2);
        // The erase fills with the background in force, so a frame that clears without resetting
        // the colours first would leave a coloured screen. It does not move the cursor.
        for (auto& row : cells_) for (Cell& c : row) c = Cell{" ", -1, background_, false};
        break;
      case 'm': for (int v : p) sgr(v); break;
      default: ADD_FAILURE() << "unexpected final " << final;
    }
    // Checked after every sequence, so a position outside the terminal fails even if a later one
    // would correct it.
    ASSERT_TRUE(column_ <= size_.columns && row_ <= size_.rows) << "cursor outside at " << column_ << "," << row_;
  }

  // ANSI numbers red 1 and blue 4, the PC the other way round.
  static int pc(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

  // The bright numbers map to 8 to 15: 91 gives pc(1) + 8 = 12, light red. Bright backgrounds from
  // 100 up are reported as failures, as the PC's background has only eight colours.
  void sgr(int v) {
    if (v == 0) foreground_ = background_ = -1, blink_ = false;
    else if (v >= 30 && v <= 37) foreground_ = pc(v - 30);
    else if (v >= 90 && v <= 97) foreground_ = pc(v - 90) + 8;
    else if (v == 39) foreground_ = -1;
    else if (v >= 40 && v <= 47) background_ = pc(v - 40);
    else if (v == 49) background_ = -1;
    else if (v == 5) blink_ = true;
    else if (v == 25) blink_ = false;
    else if (v == 7 || v == 27) reverse_ = v == 7;
    else ADD_FAILURE() << "unexpected SGR " << v;
  }

  void glyph(const std::string& g) {
    ASSERT_FALSE(pendingWrap_) << "relies on the wrap after column 80";
    cells_[row_ - 1][column_ - 1] = Cell{g, foreground_, background_, blink_};
    ++glyphs_;
    // The cursor stays on the last column with the wrap pending; another glyph before an H or G
    // sequence is a failure.
    if (column_ == size_.columns) pendingWrap_ = true;
    else ++column_;
  }

  TerminalSize size_;
  // Kept at full size for any terminal; a smaller one uses the top left part.
  Cell cells_[kScreenRows][kScreenColumns];
  int column_ = 37, row_ = 12;  // anywhere: the first frame must not care
  bool pendingWrap_ = false;
  int foreground_ = -1, background_ = -1;
  bool blink_ = false;
  bool reverse_ = false;
  // Counts over all frames, so a test takes the difference around the frame it wants to measure.
  int glyphs_ = 0;
};

// Screens as the programs make them: text, glyphs, colours, moves, clears.
void scribble(Screen* screen, std::mt19937* random, int steps) {
  // The generator is the caller's and has a fixed seed, so a failing run can be repeated.
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(*random); };
  for (int i = 0; i < steps; ++i) {
    switch (pick(0, 6)) {
      case 0: screen->moveTo(pick(1, 80), pick(1, 25)); break;
      // Values from 16 to 31 add blink to the sixteen colours.
      case 1: screen->setForeground(pick(0, 31)); break;
      case 2: screen->setBackground(pick(0, 7)); break;
      case 3: screen->clearToEndOfLine(); break;
      case 4: screen->write("\r\n"); break;
      // Takes 4, 5 and 6, so writing is the most frequent step. All 256 codes can occur, control
      // codes too, as writeGlyphs puts them in cells.
      default: {
        std::string bytes;
        for (int n = pick(1, 12); n > 0; --n) bytes.push_back(static_cast<char>(pick(0, 255)));
        screen->writeGlyphs(bytes);
      }
    }
  }
}

TEST(RenderScreen, EveryFrameBringsTheTerminalToTheScreen) {
  std::mt19937 random(2024);
  for (int run = 0; run < 20; ++run) {
    Emulator terminal;
    Screen before, screen;
    scribble(&screen, &random, 60);
    terminal.apply(renderScreen(nullptr, screen));
    terminal.expectShows(screen);
    // A fatal assertion inside expectShows leaves only that function, so the loop has to ask
    // whether one has failed.
    for (int frame = 0; frame < 10 && !HasFatalFailure(); ++frame) {
      before = screen;
      // Every third frame changes much of the screen and the others little, so that both large and
      // small differences are rendered.
      scribble(&screen, &random, frame % 3 == 0 ? 150 : 3);
      terminal.apply(renderScreen(&before, screen));
      terminal.expectShows(screen);
    }
  }
}

// A terminal smaller than the screen (a phone's SSH client, a split pane)
// gets the cells that fit it and nothing beyond; its last row keeps the
// notice through every frame that follows.
TEST(RenderScreen, SmallTerminalGetsWhatFitsAndKeepsItsNotice) {
  // These cut off columns, rows or both, down to a single cell, where the notice has no other row
  // to go to.
  const TerminalSize sizes[] = {{60, 20}, {79, 25}, {80, 24}, {20, 5}, {1, 1}, {30, 2}};
  std::mt19937 random(77);
  for (const TerminalSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    Emulator terminal(size);
    Screen before, screen;
    scribble(&screen, &random, 200);
    terminal.apply(renderScreen(nullptr, screen, size));
    std::string notice = smallTerminalNotice(size);
    for (int frame = 0; frame < 10 && !HasFatalFailure(); ++frame) {
      terminal.expectShows(screen);
      // The notice may be shorter than the row, so only its own length is compared.
      EXPECT_EQ(terminal.rowText(size.rows).substr(0, notice.size()), notice);
      before = screen;
      scribble(&screen, &random, frame % 3 == 0 ? 150 : 3);
      terminal.apply(renderScreen(&before, screen, size));
    }
  }
}

// The notice only while something of the screen lies outside the terminal;
// when that changes, the frame is drawn whole, with or without it.
TEST(RenderScreen, NoticeOnlyWhileSomethingIsCutOff) {
  struct Case {
    const char* name;
    int column, row, background;  // one cell written, on a screen cleared in black
    char character;
    TerminalSize size;
    bool cutOff;
  } cases[] = {
      {"text on row 24 of 80x24", 1, 24, 0, 'x', {80, 24}, false},
      {"text on row 25 of 80x24", 1, 25, 0, 'x', {80, 24}, true},
      {"text in column 80 of 79x25", 80, 3, 0, 'x', {79, 25}, true},
      {"a black blank on row 25 of 80x24", 1, 25, 0, ' ', {80, 24}, false},
      {"a highlighted blank on row 25 of 80x24", 1, 25, 1, ' ', {80, 24}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen fits, screen;
    // Both screens start out identical, so the one cell written below is what decides whether
    // something is cut off.
    for (Screen* s : {&fits, &screen}) {
      s->setBackground(0);
      s->clearScreen();
      s->moveTo(1, 1);
      s->write("Top");
    }
    screen.setBackground(c.background);
    screen.moveTo(c.column, c.row);
    screen.writeGlyphs(std::string(1, c.character));
    // Brings the cursor back to a cell that every size here shows, so that its position plays no
    // part.
    screen.moveTo(1, 2);
    EXPECT_EQ(c.size.cutsOff(screen), c.cutOff);
    Emulator terminal(c.size);
    terminal.apply(renderScreen(nullptr, fits, c.size));
    // The change from fits to screen is rendered as a difference, so the notice has to appear in a
    // frame that is not the first.
    terminal.apply(renderScreen(&fits, screen, c.size));
    terminal.expectShows(screen);
    std::string notice = smallTerminalNotice(c.size);
    EXPECT_EQ(terminal.rowText(c.size.rows).substr(0, notice.size()) == notice, c.cutOff);
    // On the way back the row must show the screen's own cells again, with nothing of the notice
    // left.
    terminal.apply(renderScreen(&screen, fits, c.size));  // and back
    terminal.expectShows(fits);
    EXPECT_NE(terminal.rowText(c.size.rows).substr(0, notice.size()), notice);
  }
}

TEST(RenderScreen, NoticeNamesTheSizeNeededAndFitsItsRow) {
  EXPECT_EQ(smallTerminalNotice({60, 20}), "VARNO needs 80x25; this terminal is 60x20");
  // Eleven columns hold just the first eleven characters of the notice.
  EXPECT_EQ(smallTerminalNotice({11, 3}), "VARNO needs");
  // A terminal with room to spare shows the screen as an 80 by 25 one does.
  Screen screen;
  screen.moveTo(80, 25);
  screen.write("Z");
  EXPECT_EQ(renderScreen(nullptr, screen, {132, 43}), renderScreen(nullptr, screen));
  // The extra parentheses keep the macro from splitting its argument at the comma between the
  // braces.
  EXPECT_TRUE((TerminalSize{132, 43}.fits()));
  EXPECT_FALSE((TerminalSize{132, 24}.fits()));
}

TEST(RenderScreen, AllCodesShowAsGlyphsWithoutControlBytes) {
  Screen screen;
  std::string all;
  for (int code = 0; code < 256; ++code) all.push_back(static_cast<char>(code));
  screen.writeGlyphs(all);
  screen.moveTo(80, 25);
  screen.writeGlyphs(all.substr(1, 1));  // the last cell, without a scroll
  std::string bytes = renderScreen(nullptr, screen);
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // ESC is allowed only as the start of a sequence; every other code below 32 must have become a
    // printable glyph.
    ASSERT_TRUE(c >= 32 || (c == 0x1b && bytes[i + 1] == '[')) << "byte " << int(c) << " at " << i;
  }
  Emulator terminal;
  terminal.apply(bytes);
  terminal.expectShows(screen);
}

TEST(RenderScreen, SendsOnlyTheCellsThatChanged) {
  Screen before;
  before.write("Hello, world");
  Screen after = before;
  after.moveTo(40, 10);
  after.write("XYZ");
  Emulator terminal;
  terminal.apply(renderScreen(nullptr, before));
  int glyphs = terminal.glyphsWritten();
  std::string bytes = renderScreen(&before, after);
  // The row and column come first, then the three glyphs. No colour is sent as none changed, and
  // no closing move, as the last glyph leaves the cursor where the screen has it.
  EXPECT_EQ(bytes, "\x1b[10;40HXYZ");
  terminal.apply(bytes);
  EXPECT_EQ(terminal.glyphsWritten() - glyphs, 3);
  EXPECT_EQ(renderScreen(&after, after), "");
}

TEST(RenderScreen, MovesOnlyTheCursorWhenNothingElseChanged) {
  Screen before;
  before.write("abc");
  Screen after = before;
  after.moveTo(2, 1);
  // Within a row the short column form is enough, and column 1 needs no number. A change of row
  // takes the full form, row before column.
  EXPECT_EQ(renderScreen(&before, after), "\x1b[2G");
  after.moveTo(1, 1);
  EXPECT_EQ(renderScreen(&before, after), "\x1b[G");
  after.moveTo(5, 7);
  EXPECT_EQ(renderScreen(&before, after), "\x1b[7;5H");
}

TEST(RenderScreen, FirstFrameClearsInTheTerminalsColoursAndSkipsBlanks) {
  Screen blank;
  // The colours are reset before the erase, because the erase takes the background in force. The
  // blanks it leaves already match the screen, so no cell follows.
  EXPECT_EQ(renderScreen(nullptr, blank), "\x1b[0m\x1b[H\x1b[2J");
}

struct ColourCase {
  const char* name;
  int foreground;  // -1 leaves it as it was
  int background;
  const char* sgrBefore;  // sent before the glyph
  const char* sgrAfter;   // sent at the end of the frame
};

// Each frame ends by undoing just what it set: a foreground ends with 39, a background with 49,
// blink with 25. Blinking red is 20 = 16 + 4, sent as 31 and 5. Background 14 is masked to 14 AND
// 7 = 6, brown, sent as 43. A light grey or black that was set is sent as a colour, unlike the
// default.
const ColourCase kColours[] = {
    {"default colours", -1, -1, "", ""},
    {"black", 0, -1, "\x1b[30m", "\x1b[39m"},
    {"red", 4, -1, "\x1b[31m", "\x1b[39m"},
    {"light grey set", 7, -1, "\x1b[37m", "\x1b[39m"},
    {"dark grey", 8, -1, "\x1b[90m", "\x1b[39m"},
    {"light red", 12, -1, "\x1b[91m", "\x1b[39m"},
    {"white", 15, -1, "\x1b[97m", "\x1b[39m"},
    {"blinking red", 20, -1, "\x1b[31;5m", "\x1b[39;25m"},
    {"blue background", -1, 1, "\x1b[44m", "\x1b[49m"},
    {"black background set", -1, 0, "\x1b[40m", "\x1b[49m"},
    {"brown", 6, -1, "\x1b[33m", "\x1b[39m"},
    {"cyan", 3, -1, "\x1b[36m", "\x1b[39m"},
    {"light blue", 9, -1, "\x1b[94m", "\x1b[39m"},
    {"background value masked", -1, 14, "\x1b[43m", "\x1b[49m"},
    {"yellow on blue", 14, 1, "\x1b[93;44m", "\x1b[39;49m"},
};

// The test library finds this by the argument's type and prints the case's name instead of its
// bytes.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class RenderColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(RenderColours, SendsTheSgrOfTheAttribute) {
  const ColourCase& c = GetParam();
  Screen before, after;
  if (c.foreground >= 0) after.setForeground(c.foreground);
  if (c.background >= 0) after.setBackground(c.background);
  after.write("A");
  // The A goes to the first cell, where the cursor already is, and both end in column 2, so the
  // expected bytes hold no cursor move.
  EXPECT_EQ(renderScreen(&before, after), std::string(c.sgrBefore) + "A" + c.sgrAfter)
      << c.name;
}

// The cases are named by index because their own names contain spaces, which a test name may not.
INSTANTIATE_TEST_SUITE_P(Colours, RenderColours, ::testing::ValuesIn(kColours),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(RenderScreen, ColourChangesOnlyWhereTheyChange) {
  Screen before, after;
  after.setForeground(14);
  after.write("ab");
  after.setBackground(1);
  after.write("c");
  // The b needs no sequence of its own, and c sends only the new background, as the yellow still
  // holds. Both colours are reset together at the end.
  EXPECT_EQ(renderScreen(&before, after), "\x1b[93mab\x1b[44mc\x1b[39;49m");
}

}  // namespace

#include "console/glyph_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "console/cp437.h"
#include "console/terminal_render.h"
#include "tests/helpers/charset_terminal.h"

namespace {

// The alternate character sets of Debian's terminfo entries, padding gone.
const LineDrawing kXterm = {"``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x1b(0", "\x1b(B", ""};
const LineDrawing kLinux = {"++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f",
                            "\x1b)0"};
const LineDrawing kVt100 = {"``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", "\x0e", "\x0f",
                            "\x1b(B\x1b)0"};
const LineDrawing kPcAnsi = {"+\x10,\x11-\x18.\x19" "0\xdb`\x04" "a\xb1" "f\xf8g\xf1h\xb0j\xd9k\xbfl\xdam\xc0n\xc5o~p\xc4q\xc4r\xc4s_t\xc3u\xb4v\xc1w\xc2x\xb3y\xf3z\xf2{\xe3|\xd8}\x9c~\xfe",
                             "\x1b[12m", "\x1b[10m", ""};

struct RenderCase {
  const char* name;
  Charset charset;
  LineDrawing lineDrawing;
  int codesFromAlternateSet;  // of the 256, drawn from the alternate set
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

// Every code twice, in changing colours, on rows 2 to 8; a blink too.
Screen everyCode(int shift) {
  Screen screen;
  for (int code = 0; code < 256; ++code) {
    int cell = code * 2 + shift;
    screen.moveTo(1 + cell % 80, 2 + cell / 80);
    screen.setForeground(code % 16 + (code % 37 == 0 ? 0x80 : 0));
    screen.setBackground(code / 16 % 8);
    std::string twice(2, static_cast<char>(code));
    screen.writeGlyphs(twice);
  }
  // The frame's last cells are lines, so its end must leave the set.
  screen.moveTo(1, 20);
  screen.writeGlyphs(shift ? "\xc9\xcd" : "\xda\xc4");
  screen.moveTo(3, 21);
  return screen;
}

void expectShows(const CharsetTerminal& terminal, const Screen& screen, Charset charset, std::set<int>* alternate) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& want = screen.cell(column, row);
      const ShownCell& got = terminal.at(column, row);
      const Attribute& a = want.attribute;
      ASSERT_EQ(got.glyph, expectedGlyph(charset, want.character, got.alternate))
          << "code " << int(want.character) << " at " << column << "," << row;
      if (got.alternate) alternate->insert(want.character);
      ASSERT_EQ(got.background, a.defaultBackground() ? -1 : a.background()) << column << "," << row;
      if (got.glyph == U' ') continue;  // a blank's foreground does not show
      ASSERT_EQ(got.foreground, a.defaultForeground() ? -1 : a.foreground()) << column << "," << row;
      ASSERT_EQ(got.blink, a.blink()) << column << "," << row;
    }
  }
  EXPECT_EQ(terminal.column(), screen.column());
  EXPECT_EQ(terminal.row(), screen.row());
}

class RenderedGlyphs : public testing::TestWithParam<RenderCase> {};

// A whole frame, then one of only the cells that changed, read back by a
// terminal of the set: every cell shows its glyph, its single-line shape
// from the alternate set, or the fallback the table names for it, in its
// colours; each frame leaves the terminal in its normal set.
TEST_P(RenderedGlyphs, ReadBackAsTheTerminalShowsThem) {
  const RenderCase& c = GetParam();
  GlyphSet glyphs(c.charset, c.lineDrawing);
  CharsetTerminal terminal(c.charset, c.lineDrawing);
  Screen first = everyCode(0);
  Screen next = everyCode(1);
  std::set<int> alternate;

  terminal.apply(renderScreen(nullptr, first, {}, glyphs));
  ASSERT_EQ(terminal.problem(), "");
  EXPECT_FALSE(terminal.inAlternate());
  expectShows(terminal, first, c.charset, &alternate);

  terminal.apply(renderScreen(&first, next, {}, glyphs));
  ASSERT_EQ(terminal.problem(), "");
  EXPECT_FALSE(terminal.inAlternate());
  expectShows(terminal, next, c.charset, &alternate);
  EXPECT_EQ(static_cast<int>(alternate.size()), c.codesFromAlternateSet);
}

INSTANTIATE_TEST_SUITE_P(
    Sets, RenderedGlyphs,
    testing::Values(RenderCase{"Utf8", Charset::kUtf8, {}, 0},
                    // The PC ANSI terminal's own acsc is never needed: its bytes are the glyphs.
                    RenderCase{"Cp437", Charset::kCp437, kPcAnsi, 0},
                    // Lines, corners, tees and shades; no full block in xterm's acsc.
                    RenderCase{"AsciiXterm", Charset::kAscii, kXterm, 43},
                    RenderCase{"AsciiLinuxConsole", Charset::kAscii, kLinux, 44},
                    RenderCase{"AsciiVt100", Charset::kAscii, kVt100, 43},
                    RenderCase{"AsciiCornersAndLinesOnly", Charset::kAscii,
                               {"llqqkkxxmmjj", "\x1b(0", "\x1b(B", ""}, 20},
                    RenderCase{"AsciiWithoutAcsc", Charset::kAscii, {}, 0},
                    RenderCase{"AsciiWithoutRmacs", Charset::kAscii, {kXterm.acsc, "\x1b(0", "", ""}, 0},
                    // An acsc whose bytes are no ASCII gives the fallbacks.
                    RenderCase{"AsciiFromPcAcsc", Charset::kAscii, kPcAnsi, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderedGlyphs, RunsOfLineGlyphsShareOneSwitchAndBlanksKeepTheSet) {
  Screen screen;
  screen.setBackground(1);
  screen.writeGlyphs("\xda\xc4\xc4\xbf \xb3 A\xb3");
  GlyphSet glyphs(Charset::kAscii, kXterm);
  std::string bytes = renderScreen(nullptr, screen, {}, glyphs);
  EXPECT_EQ(bytes, "\x1b[0m\x1b[H\x1b[2J\x1b[44m\x1b(0lqqk x \x1b(BA\x1b(0x\x1b(B\x1b[49m");
}

struct ChoiceCase {
  const char* codeset;
  TerminalType type;
  Charset expected;
};

TEST(TerminalCharset, FromTheCodesetAndTheTerminalType) {
  const TerminalType xterm{"xterm-256color", true, kXterm};
  const TerminalType linux{"linux", true, kLinux};
  const TerminalType ansi{"ansi", true, {kPcAnsi.acsc, "\x1b[11m", "\x1b[10m", ""}};
  const TerminalType pcansi{"pcansi", true, kPcAnsi};
  const ChoiceCase cases[] = {
      {"UTF-8", xterm, Charset::kUtf8},
      {"utf8", xterm, Charset::kUtf8},
      {"ANSI_X3.4-1968", xterm, Charset::kAscii},
      {"ISO-8859-1", linux, Charset::kAscii},
      {"UTF-8", ansi, Charset::kCp437},
      {"ANSI_X3.4-1968", ansi, Charset::kCp437},
      {"UTF-8", pcansi, Charset::kCp437},
      {"ISO-8859-15", pcansi, Charset::kCp437},
      // Names of the written list count only without an entry.
      {"UTF-8", {"syncterm", false, {}}, Charset::kCp437},
      {"ANSI_X3.4-1968", {"ansi-bbs", false, {}}, Charset::kCp437},
      {"UTF-8", {"ansi", true, kXterm}, Charset::kUtf8},
      {"UTF-8", {"no-such-terminal", false, {}}, Charset::kUtf8},
      {"ANSI_X3.4-1968", {"", false, {}}, Charset::kAscii},
      {"UTF-8", {"dumb", true, {}}, Charset::kUtf8},
      // A corner of its own is not enough: all three of l, q and x.
      {"UTF-8", {"half", true, {"l\xdaqqxx", "", "", ""}}, Charset::kUtf8},
  };
  for (const ChoiceCase& c : cases) {
    EXPECT_EQ(terminalCharset(c.codeset, c.type), c.expected) << c.codeset << " " << c.type.name;
  }
  EXPECT_EQ(textCharset("UTF-8"), Charset::kUtf8);
  EXPECT_EQ(textCharset("ANSI_X3.4-1968"), Charset::kAscii);
  EXPECT_EQ(textCharset("ISO-8859-1"), Charset::kAscii);
}

TEST(AsciiFallback, EveryCodeIsOnePrintableCharacterAndAsciiItself) {
  for (int code = 0; code < 256; ++code) {
    char c = asciiFallback(static_cast<uint8_t>(code));
    ASSERT_TRUE(c >= 32 && c < 127) << "code " << code;
    if (code >= 32 && code < 127) {
      ASSERT_EQ(c, code);
    }
  }
  // The glyphs of the programs' screens and of area names.
  const std::pair<uint8_t, char> named[] = {{0xDB, '#'}, {0xB1, ':'}, {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'},
                                            {0xBA, '|'}, {0xDA, '+'}, {0xC9, '+'}, {0xFE, '*'}, {0x84, 'a'},
                                            {0x94, 'o'}, {0x81, 'u'}, {0x8E, 'A'}, {0xE1, 's'}, {0, ' '},
                                            {0xFF, ' '}};
  for (auto [code, fallback] : named) EXPECT_EQ(asciiFallback(code), fallback) << int(code);
}

struct TextCase {
  Charset charset;
  std::string text;   // CP437 codes, as plain text
  std::string line;   // an error line's bytes: a control code, a host path in UTF-8
};

TEST(PlainText, ControlCodesShowInEverySetAndAsciiHasNoHighByte) {
  const std::string text = "\x01\x84\xc4\xdb\x7f A";
  const std::string line = "C:\\\x1b[2J\a.DAT (/x\xc3\xa9)";
  const TextCase cases[] = {
      {Charset::kUtf8, "\u263a\u00e4\u2500\u2588\u2302 A", "C:\\\u2190[2J\u2022.DAT (/x\xc3\xa9)"},
      {Charset::kCp437, "o\x84\xc4\xdb^ A", "C:\\<[2J..DAT (/x\xc3\xa9)"},
      {Charset::kAscii, "oa-#^ A", "C:\\<[2J..DAT (/x+-)"},
  };
  for (const TextCase& c : cases) {
    std::string shown;
    appendCp437AsText(c.charset, text, &shown);
    EXPECT_EQ(shown, c.text) << int(c.charset);
    EXPECT_EQ(visibleLine(line, c.charset), c.line) << int(c.charset);
  }
}

}  // namespace

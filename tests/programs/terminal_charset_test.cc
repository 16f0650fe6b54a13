// The character set the programs choose at start, on a real pseudo-terminal
// of 80 by 25 for each locale and TERM a sysop may have: what the terminal
// of that set shows is the screen of a UTF-8 terminal, glyph for glyph in
// its own set or through the fallback table, in the same colours.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "console/cp437.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/charset_terminal.h"
#include "tests/helpers/process.h"
#include "tests/helpers/pty_child.h"
#include "tests/helpers/temp_dir.h"
#include "terminal/terminal_terminfo.h"

namespace {

void writeBoard(bbs::TempDir& board) {
  board.write("DATA/FBASES.DAT", bbs::areaRecord("First", "FIRST") + bbs::areaRecord("M\x84rchen", "TALES"));
  board.write("DATA/FIRST.DIR", bbs::dirRecord("A.ZIP", 3) + bbs::dirRecord("B.ZIP", 5));
  board.write("DATA/TALES.DIR", bbs::dirRecord("GRIMM.ZIP", 90));
  board.write("VARNO.CFG", bbs::configBytes("DATA\\", "", "10", {"FIRST", "TALES"}));
}

struct TerminalRun {
  int status = -1;
  std::string output;
};

TerminalRun runOnTerminal(const std::string& program, const char* locale, const char* terminalType,
                  const std::function<void(PtyChild&)>& keys = nullptr) {
  bbs::TempDir board;
  writeBoard(board);
  PtyChild child;
  child.setVariable("LC_ALL", locale);
  TerminalRun run;
  if (!child.start(bbs::programPath(program), board.path(), false, terminalType)) return run;
  if (keys) keys(child);
  run.status = child.wait(20);
  run.output = child.output();
  return run;
}

bool hasEntry(const char* name) { return readTerminfo(name).type.hasEntry; }

// The CP437 code of each glyph a UTF-8 terminal shows.
uint8_t codeOf(char32_t glyph) {
  static const std::map<char32_t, uint8_t> codes = [] {
    std::map<char32_t, uint8_t> map;
    for (int code = 255; code >= 0; --code) map[cp437ToUnicode(static_cast<uint8_t>(code))] = static_cast<uint8_t>(code);
    return map;
  }();
  auto found = codes.find(glyph);
  return found == codes.end() ? '?' : found->second;
}

// The terminal of the set shows what the UTF-8 one shows, cell for cell;
// without control sequences (plain lines) only the glyphs count.
void expectSameScreen(const CharsetTerminal& reference, const CharsetTerminal& shown, Charset charset,
                      bool plain) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ShownCell& want = reference.at(column, row);
      const ShownCell& got = shown.at(column, row);
      ASSERT_EQ(got.glyph, expectedGlyph(charset, codeOf(want.glyph), got.alternate))
          << column << "," << row << "\n" << shown.picture();
      if (plain) continue;
      ASSERT_EQ(got.background, want.background) << column << "," << row;
      if (got.glyph == U' ') continue;  // a blank's foreground does not show
      ASSERT_EQ(got.foreground, want.foreground) << column << "," << row;
    }
  }
}

struct ChoiceCase {
  const char* name;
  const char* locale;
  const char* terminalType;
  Charset charset;
  bool plain;  // TERM=dumb: the generator's plain lines
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class TerminalCharsetChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TerminalCharsetChoice, TheGeneratorsScreenInTheTerminalsOwnSet) {
  const ChoiceCase& c = GetParam();
  if (!hasEntry("xterm-256color") || !hasEntry(c.terminalType)) {
    GTEST_SKIP() << "no terminfo entry " << c.terminalType << " (ncurses-base)";
  }
  TerminalRun reference = runOnTerminal("varno", "C.UTF-8", "xterm-256color");
  ASSERT_EQ(reference.status, 0);
  CharsetTerminal utf8(Charset::kUtf8);
  utf8.apply(reference.output);
  ASSERT_EQ(utf8.problem(), "");
  ASSERT_NE(utf8.picture().find("┌───"), std::string::npos) << utf8.picture();

  TerminalRun run = runOnTerminal("varno", c.locale, c.terminalType);
  ASSERT_EQ(run.status, 0);
  LineDrawing lineDrawing = readTerminfo(c.terminalType).type.lineDrawing;
  CharsetTerminal shown(c.charset, c.charset == Charset::kAscii ? lineDrawing : LineDrawing{});
  shown.apply(run.output);
  ASSERT_EQ(shown.problem(), "") << shown.picture();
  EXPECT_FALSE(shown.inAlternate());
  expectSameScreen(utf8, shown, c.charset, c.plain);
  EXPECT_EQ(run.output.find('\x1b') == std::string::npos, c.plain);
  // The box's top left corner: from the alternate set where there is one.
  const ShownCell& corner = shown.at(13, 3);
  EXPECT_EQ(corner.alternate, c.charset == Charset::kAscii && !c.plain) << shown.picture();
}

INSTANTIATE_TEST_SUITE_P(
    LocalesAndTerminals, TerminalCharsetChoice,
    testing::Values(ChoiceCase{"Utf8Xterm", "C.UTF-8", "xterm-256color", Charset::kUtf8, false},
                    ChoiceCase{"CXterm", "C", "xterm-256color", Charset::kAscii, false},
                    ChoiceCase{"CLinuxConsole", "C", "linux", Charset::kAscii, false},
                    ChoiceCase{"CAnsi", "C", "ansi", Charset::kCp437, false},
                    ChoiceCase{"Utf8Ansi", "C.UTF-8", "ansi", Charset::kCp437, false},
                    ChoiceCase{"CPcAnsi", "C", "pcansi", Charset::kCp437, false},
                    ChoiceCase{"Utf8PcAnsi", "C.UTF-8", "pcansi", Charset::kCp437, false},
                    ChoiceCase{"Utf8Dumb", "C.UTF-8", "dumb", Charset::kUtf8, true},
                    ChoiceCase{"CDumb", "C", "dumb", Charset::kAscii, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The area screen shows FBASES.DAT's names: the CP437 a-umlaut is its own
// byte on a PC ANSI terminal and "a" outside UTF-8; the frame's lines come
// from the alternate set.
TEST(TerminalCharsetChoice, AreaScreenNamesInTheTerminalsSet) {
  struct AreaCase {
    const char* locale;
    const char* terminalType;
    Charset charset;
    const char* name;  // as that terminal shows it
  };
  const AreaCase cases[] = {{"C.UTF-8", "xterm-256color", Charset::kUtf8, "Märchen"},
                            {"C", "xterm-256color", Charset::kAscii, "Marchen"},
                            {"C.UTF-8", "ansi", Charset::kCp437, "Märchen"}};
  for (const AreaCase& c : cases) {
    if (!hasEntry(c.terminalType)) GTEST_SKIP() << "no terminfo entry " << c.terminalType << " (ncurses-base)";
    size_t areaScreenEnd = 0;
    TerminalRun run = runOnTerminal("varnocfg", c.locale, c.terminalType, [&areaScreenEnd](PtyChild& child) {
      auto waitFor = [&child](const std::string& text, size_t from) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (child.output().find(text, from) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
          child.pump(10);
        }
      };
      waitFor("Quit", 0);
      size_t mark = child.output().size();
      child.type("D");
      // The area screen's last row comes last.
      waitFor("Saves ]", mark);
      mark = areaScreenEnd = child.output().size();
      child.type("\x1b");
      waitFor("Quit", mark);
      child.type("Q");
    });
    EXPECT_EQ(run.status, 0);
    LineDrawing lineDrawing = readTerminfo(c.terminalType).type.lineDrawing;
    CharsetTerminal shown(c.charset, lineDrawing);
    shown.apply(run.output.substr(0, areaScreenEnd));
    ASSERT_EQ(shown.problem(), "") << c.locale << " " << c.terminalType;
    EXPECT_NE(shown.picture().find(c.name), std::string::npos) << shown.picture();
    if (c.charset == Charset::kAscii) {
      for (char byte : run.output) ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
    }
  }
}

}  // namespace

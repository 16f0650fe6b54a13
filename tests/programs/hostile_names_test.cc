// Names in the BBS's files that hold terminal control codes: they must reach
// the terminal only as PC glyphs, and the bulletin byte for byte. The
// programs run on a pseudo-terminal the test holds (every byte they send is
// kept) and, for what a user would see, in tmux.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/pty_child.h"
#include "tests/helpers/tmux.h"

namespace {

// Why the raw output is not what the renderer alone would send, or "" when
// it is: the renderer writes CSI sequences (colours, moves, and one clear
// at the start of a whole frame) and UTF-8 glyphs; the only line end is the
// one before the error line at the very end.
std::string foreignControl(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == 0x1b) {
      if (i + 1 >= raw.size() || raw[i + 1] != '[') return "ESC not starting a CSI at " + std::to_string(i);
      size_t end = i + 2;
      while (end < raw.size() && (std::isdigit(static_cast<unsigned char>(raw[end])) || raw[end] == ';' || raw[end] == '?')) ++end;
      if (end >= raw.size() || std::string_view("mHJGKhl").find(raw[end]) == std::string_view::npos) {
        return "unknown sequence at " + std::to_string(i);
      }
      std::string_view sequence = raw.substr(i, end + 1 - i);
      if (sequence == "\x1b[2J" && (i < 7 || raw.substr(i - 7, 7) != "\x1b[0m\x1b[H")) {
        return "a clear that is not the renderer's at " + std::to_string(i);
      }
      i = end;
    } else if (c == '\r' && raw.substr(i) == "\r\n") {
      return "";
    } else if (c < 0x20 || c == 0x7f) {
      return "control code " + std::to_string(c) + " at " + std::to_string(i);
    }
  }
  return "";
}

// Raw bytes for a failure message: control codes as \xNN.
std::string printable(std::string_view raw) {
  std::string text;
  for (char c : raw) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", u);
      text += code;
    } else {
      text += c;
    }
  }
  return text;
}

// Whether lines ended by LF hold any other control code.
bool hasControlCodes(std::string_view lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](char c) { return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f); });
}

struct HostileCase {
  const char* name;
  std::string listName;  // shown in the "Scanning" line
};

class HostileNameTest : public testing::TestWithParam<HostileCase> {};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// One selected area whose listing file breaks off in its second record, so
// the run ends with the area's name on the screen.
void writeHostileBoard(const bbs::TempDir& dir, const std::string& listName) {
  dir.write("DATA/FBASES.DAT", bbs::areaRecord("|10Area", listName));
  dir.write("DATA/" + listName + ".DIR", bbs::dirRecord("A.ZIP", 5) + "short");
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "DATA\\", "10", {listName}));
}

// The listName reaches the terminal only as glyphs: on the raw bytes no
// control code of the name, on tmux's screen the PC glyphs, and the error
// line (which a terminal shows too) without control codes.
TEST_P(HostileNameTest, ReachesTheTerminalOnlyAsGlyphs) {
  const HostileCase& c = GetParam();
  bbs::TempDir dir;
  writeHostileBoard(dir, c.listName);
  std::string shown = cp437ToUtf8(c.listName + ".DIR");

  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath("varno"), dir.path()));
  EXPECT_EQ(child.wait(20), 100);
  EXPECT_EQ(foreignControl(child.output()), "") << printable(child.output());
  EXPECT_NE(child.output().find(shown), std::string::npos) << "the name's glyphs were not sent";
  EXPECT_FALSE(hasControlCodes(child.errors())) << "error line: " << child.errors();

  if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
  TmuxSession tmux;
  // The error line is checked above; on the pane its control codes would
  // change tmux's own state rather than the screen.
  ASSERT_TRUE(tmux.start(TmuxSession::quote(bbs::programPath("varno")) + " 2>/dev/null", dir.path()));
  ASSERT_TRUE(tmux.waitForExit());
  std::string screen = tmux.screenText();
  EXPECT_NE(screen.find("Scanning " + shown), std::string::npos) << screen;
  EXPECT_NE(screen.find("Varno v1.00"), std::string::npos) << "the screen was cleared or moved:\n" << screen;
}

const HostileCase kHostileCases[] = {
    {"WindowTitle", "\x1b]0;pwn\x07"},
    {"ClearScreen", "\x1b[2J"},
    {"CursorHome", "\x1b[H\x1b[0m"},
    {"Bells", "A\x07\x07" "B"},
    {"LineFeed", "UP\nDOWN"},
    {"Backspaces", "AB\b\b\x7f"},
    {"PipeAtEnd", "END|"},
    {"PipeCutShort", "X|1"},
};

INSTANTIATE_TEST_SUITE_P(Faults, HostileNameTest, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The configuration program's area screen shows area names through their
// pipe codes; whatever else they hold reaches the terminal as glyphs.
TEST(HostileNames, AreaScreenShowsThemAsGlyphs) {
  const std::string hostile = "\x1b]0;t\x07\x1b[2J\r\n";
  bbs::TempDir dir;
  dir.write("DATA/FBASES.DAT", bbs::areaRecord(hostile + "|10Evil", "EVIL") + bbs::areaRecord("Plain", "PLAIN"));
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "DATA\\", "10", {"EVIL"}));
  std::string config = dir.read("VARNO.CFG");

  PtyChild child;
  ASSERT_TRUE(child.start(bbs::programPath("varnocfg"), dir.path()));
  // Waits until the output sent since `from` holds text.
  auto waitFor = [&child](const std::string& text, size_t from) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto seen = [&] { return child.output().find(text, from) != std::string::npos; };
    while (!seen() && std::chrono::steady_clock::now() < deadline) child.pump(10);
    return seen();
  };
  ASSERT_TRUE(waitFor("Quit", 0));
  size_t mark = child.output().size();
  child.type("D");
  ASSERT_TRUE(waitFor("Plain", mark)) << printable(child.output());
  mark = child.output().size();
  child.type("\x1b");
  ASSERT_TRUE(waitFor("Quit", mark)) << "no menu after Esc";
  child.type("Q");
  EXPECT_EQ(child.wait(10), 0);

  EXPECT_EQ(foreignControl(child.output()), "") << printable(child.output());
  EXPECT_NE(child.output().find(cp437ToUtf8(hostile)), std::string::npos) << printable(child.output());
  EXPECT_TRUE(child.modesAsAtStart());
  EXPECT_EQ(dir.read("VARNO.CFG"), config);
}

// Area names, the sysop's own text, go into the bulletin byte for byte, NUL
// and line ends included: the BBS that shows the bulletin decides what they
// mean. File names come from uploads; their control bytes (0-31, 127),
// which no DOS name holds, are written as "_".
TEST(HostileNames, BulletinCarriesAreaNamesUnchangedAndFileNamesWithoutControlBytes) {
  struct Names {
    std::string areaName, fileName, fileNameWritten;
  };
  const std::vector<Names> names = {
      {std::string("NUL\0BEL\a CR\rLF\n|", 17), std::string("\0\a\r\n|", 5), "____|"},
      {"\x1b]0;title\x07|10Evil", "\x1b[2J.ZIP", "_[2J.ZIP"},
      {"Ends in a pipe|", "PIPE|", "PIPE|"},
      {"Cp437 \xB0\xDB", "DEL\x7f\x80\xFF\x1f", "DEL_\x80\xFF_"},
  };
  bbs::TempDir dir;
  std::string areas;
  std::vector<std::string> selected;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string listName = "AREA" + std::to_string(i);
    areas += bbs::areaRecord(names[i].areaName, listName);
    dir.write("DATA/" + listName + ".DIR", bbs::dirRecord(names[i].fileName, static_cast<uint16_t>(100 + i)));
    selected.push_back(listName);
  }
  dir.write("DATA/FBASES.DAT", areas);
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "DATA\\", "10", selected));

  bbs::ProcessOptions options;
  options.directory = dir.path();
  bbs::ProcessResult result = bbs::runProgram("varno", options);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::string bulletin = dir.read("DATA/VARNO.ASC");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(bulletin.find(names[i].areaName), std::string::npos) << "area name not carried unchanged";
    EXPECT_NE(bulletin.find(" |10" + names[i].fileNameWritten + " |02"), std::string::npos) << i;
  }
  // Each file keeps its place: the highest count first.
  for (size_t i = 1; i < names.size(); ++i) {
    EXPECT_LT(bulletin.find(names[i].fileNameWritten), bulletin.find(names[i - 1].fileNameWritten)) << i;
  }
}

}  // namespace

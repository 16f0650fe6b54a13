#include "terminal/terminal_charset.h"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Sets the locale's variables for one test and puts the tests' own back.
class LocaleVariables : public testing::Test {
 protected:
  void TearDown() override {
    unsetenv("LC_CTYPE");
    unsetenv("LANG");
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  static void set(const char* name, const char* value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
};

struct CodesetCase {
  const char* all;
  const char* ctype;
  const char* lang;
  const char* codeset;
};

// The codeset of the locale the environment names, LC_ALL before LC_CTYPE
// before LANG; the process's own locale stays "C" all the while, so a
// Latin-1 or UTF-8 byte is no letter to <cctype>.
TEST_F(LocaleVariables, CodesetIsTheEnvironmentsAndTheProcessStaysInC) {
  const CodesetCase cases[] = {
      {"C.UTF-8", nullptr, nullptr, "UTF-8"},
      {"C", nullptr, "C.UTF-8", "ANSI_X3.4-1968"},
      {"POSIX", nullptr, nullptr, "ANSI_X3.4-1968"},
      {nullptr, "C", "C.UTF-8", "ANSI_X3.4-1968"},
      {nullptr, nullptr, "C.UTF-8", "UTF-8"},
      {nullptr, nullptr, nullptr, "ANSI_X3.4-1968"},
      // Not installed here: its name decides.
      {"xx_YY.UTF-8", nullptr, nullptr, "UTF-8"},
      {"xx_YY.ISO-8859-1", nullptr, nullptr, "ANSI_X3.4-1968"},
  };
  for (const CodesetCase& c : cases) {
    set("LC_ALL", c.all);
    set("LC_CTYPE", c.ctype);
    set("LANG", c.lang);
    EXPECT_EQ(localeCodeset(), c.codeset) << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-");
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");
    EXPECT_FALSE(isalpha(0xE4));
    EXPECT_FALSE(isalpha(0xC3));
  }
}

bool hasEntry(const char* name) {
  std::string path = std::string(1, name[0]) + "/" + name;
  return access(("/lib/terminfo/" + path).c_str(), R_OK) == 0 ||
         access(("/usr/share/terminfo/" + path).c_str(), R_OK) == 0;
}

// Debian's own entries (ncurses-base): the PC ANSI ones draw lines with
// CP437 bytes, xterm and the Linux console with VT100 characters.
TEST(TerminfoEntry, ItsAlternateCharacterSet) {
  for (const char* name : {"ansi", "pcansi", "xterm-256color", "linux"}) {
    if (!hasEntry(name)) GTEST_SKIP() << "no terminfo entry " << name << " (ncurses-base)";
  }
  TerminfoEntry ansi = readTerminfo("ansi");
  EXPECT_TRUE(ansi.type.hasEntry);
  EXPECT_TRUE(isPcTerminal(ansi.type));
  EXPECT_EQ(ansi.type.lineDrawing.smacs, "\x1b[11m");
  EXPECT_TRUE(isPcTerminal(readTerminfo("pcansi").type));
  TerminfoEntry xterm = readTerminfo("xterm-256color");
  EXPECT_FALSE(isPcTerminal(xterm.type));
  EXPECT_EQ(xterm.type.lineDrawing.smacs, "\x1b(0");
  EXPECT_EQ(xterm.type.lineDrawing.rmacs, "\x1b(B");
  EXPECT_NE(xterm.type.lineDrawing.acsc.find("llmm"), std::string::npos);
  EXPECT_FALSE(xterm.keys.empty());
  TerminfoEntry linux = readTerminfo("linux");
  EXPECT_EQ(linux.type.lineDrawing.smacs, "\x0e");
  EXPECT_EQ(linux.type.lineDrawing.enacs, "\x1b)0");
  TerminfoEntry none = readTerminfo("no-such-terminal");
  EXPECT_FALSE(none.type.hasEntry);
  EXPECT_EQ(none.type.name, "no-such-terminal");
  EXPECT_FALSE(readTerminfo(nullptr).type.hasEntry);
}

// TERM speaks for the terminal only: a pipe or a file gets the locale's
// text, a terminal the set chosen for it.
TEST(TerminalCharsets, TheTerminalsSetOnlyWhereTheOutputIsATerminal) {
  TerminfoEntry pc;
  pc.type = {"syncterm", false, {}};
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master) | unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  TerminalCharsets utf8("UTF-8", pc);
  EXPECT_EQ(utf8.screenGlyphs().charset(), Charset::kCp437);
  EXPECT_EQ(utf8.forOutput(terminal), Charset::kCp437);
  EXPECT_EQ(utf8.forOutput(pipeEnds[1]), Charset::kUtf8);
  TerminalCharsets ascii("ANSI_X3.4-1968", TerminfoEntry{});
  EXPECT_EQ(ascii.forOutput(terminal), Charset::kAscii);
  EXPECT_EQ(ascii.forOutput(pipeEnds[1]), Charset::kAscii);
  for (int fd : {pipeEnds[0], pipeEnds[1], master, terminal}) close(fd);
}

}  // namespace

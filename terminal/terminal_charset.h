// The character sets the programs write in, decided once at start as a
// well-behaved Linux program does: from the locale's codeset (LC_ALL,
// LC_CTYPE, LANG) and the terminal type (TERM and its terminfo entry). The
// sysop overrides them the same way, LC_ALL=C.UTF-8 or TERM=xterm on the
// command line.
#ifndef VARNO_TERMINAL_TERMINAL_CHARSET_H
#define VARNO_TERMINAL_TERMINAL_CHARSET_H

#include <string>

#include "console/glyph_set.h"
#include "terminal/terminal_terminfo.h"

// The codeset of the locale the environment names ("UTF-8",
// "ANSI_X3.4-1968", "ISO-8859-1"), read with newlocale and nl_langinfo_l:
// the process's own locale stays "C", so <cctype> keeps its meaning for the
// bytes of the board's files. A locale that is not installed counts as
// UTF-8 when its name says UTF-8, else as ASCII, as a program would see it
// after its setlocale failed.
std::string localeCodeset();

class TerminalCharsets {
 public:
  // Reads the locale's codeset, TERM and its terminfo entry.
  static TerminalCharsets atStart();
  TerminalCharsets(std::string codeset, TerminfoEntry entry);

  const TerminfoEntry& entry() const { return entry_; }
  // What goes to the terminal, the screen's frames and lines alike.
  const GlyphSet& screenGlyphs() const { return screen_; }
  // The set of text written to fd: the terminal's when fd is one, else
  // (a pipe, a file, a mail) the locale's alone.
  Charset forOutput(int fd) const;

 private:
  TerminfoEntry entry_;
  Charset text_;
  GlyphSet screen_;
};

#endif

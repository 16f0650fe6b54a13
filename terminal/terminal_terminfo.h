// What the terminfo entry of a terminal type says: the key sequences of the
// PC's extended keys (kcuu1, kpp, kf1, ...) and the terminal's alternate
// character set (acsc, smacs, rmacs, enacs).
#ifndef VARNO_TERMINAL_TERMINAL_TERMINFO_H
#define VARNO_TERMINAL_TERMINAL_TERMINFO_H

#include <vector>

#include "console/glyph_set.h"
#include "console/keys.h"

struct TerminfoEntry {
  TerminalType type;  // hasEntry false: the type is unset or has no entry
  std::vector<KeySequence> keys;
};

// Reads the entry once; its strings lose their padding ("$<2>"), which
// only a terminal at a slow line needs.
TerminfoEntry readTerminfo(const char* terminalType);

#endif

// The key sequences that the terminfo entry of a terminal type gives for
// the PC's extended keys (kcuu1, kpp, kf1, ...).
#ifndef VARNO_TERMINAL_TERMINAL_TERMINFO_H
#define VARNO_TERMINAL_TERMINAL_TERMINFO_H

#include <vector>

#include "console/keys.h"

// Empty when the type is unset or has no entry.
std::vector<KeySequence> terminfoKeySequences(const char* terminalType);

#endif

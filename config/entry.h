// The commands A, B and C: a path or N typed in place on the menu row that
// shows the setting. A path is accepted only when a probe can open a file
// through it; N is held at 99 or below.
#ifndef VARNO_CONFIG_ENTRY_H
#define VARNO_CONFIG_ENTRY_H

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "config/config_state.h"
#include "config/outcome.h"

enum class PathSetting { kDataPath, kBulletinPath };

// The path editor on row 3 (A) or 4 (B). Enter closes the entry with "\"
// and probes it; Esc keeps the old value. Confirming a data path other than
// the current one marks the area list as not loaded.
Outcome enterPath(Console& console, PathSetting setting, ConfigState* state);

// N on row 5, read with the console's line input.
Outcome enterNumber(Console& console, int16_t* topCount);

// One typed line of N: false when it holds only blanks and control
// characters (input goes on on the next row). Otherwise *value is the first
// word as an optional sign and decimal digits, 0 when it is no such number,
// saturated to 16 bits, then held at 99 or below.
bool parseTopCount(std::string_view line, int16_t* value);

#endif

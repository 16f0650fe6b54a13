// The commands A and B: a path typed in place on the menu row that shows the
// setting, accepted only when a probe can open a file through it. N (the
// command C) is in number_entry.h.
#ifndef VARNO_CONFIG_ENTRY_H
#define VARNO_CONFIG_ENTRY_H

#include "console/console.h"
#include "config/config_state.h"
#include "config/outcome.h"

enum class PathSetting { kDataPath, kBulletinPath };

// The path editor on row 3 (A) or 4 (B). Enter closes the entry with "\"
// and probes it; Esc keeps the old value. Confirming a data path other than
// the current one marks the area list as not loaded.
Outcome enterPath(Console& console, PathSetting setting, ConfigState* state);

#endif

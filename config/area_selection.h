// The menu's D command: probe FBASES.DAT through the data path, load the
// area list once per data path, then run the selection screen.
#ifndef VARNO_CONFIG_AREA_SELECTION_H
#define VARNO_CONFIG_AREA_SELECTION_H

#include "console/console.h"
#include "config/config_state.h"
#include "config/outcome.h"

// A failed probe leaves its message on rows 10 and 11 and returns at once;
// a failed load ends the run.
Outcome enterAreaSelection(Console& console, ConfigState* state);

#endif

// The full-screen list on which the operator selects the areas to scan:
// 20 areas at a time, one highlighted cursor row, changes going straight
// into the area list's flags.
#ifndef VARNO_CONFIG_AREA_SCREEN_H
#define VARNO_CONFIG_AREA_SCREEN_H

#include "console/console.h"
#include "config/area_list.h"
#include "config/outcome.h"

constexpr int kPageRows = 20;

// Runs the screen until Esc, which clears it and goes back to the menu.
Outcome runAreaScreen(Console& console, AreaList* list);

#endif

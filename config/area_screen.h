// The full-screen list on which the operator selects the areas to scan:
// a page of kAreasPerPage areas, one highlighted cursor row, changes going
// straight into the area list's flags.
#ifndef VARNO_CONFIG_AREA_SCREEN_H
#define VARNO_CONFIG_AREA_SCREEN_H

#include "console/console.h"
#include "config/area_list.h"
#include "config/outcome.h"

// The areas a page shows, one per row from the top; Page Up and Page Down
// move by as many.
constexpr int kAreasPerPage = 20;

// Runs the screen until Esc, which clears it and goes back to the menu.
Outcome runAreaScreen(Console& console, AreaList* list);

#endif

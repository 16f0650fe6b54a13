// One area's row of the area selection screen.
#ifndef VARNO_CONFIG_AREA_ROW_H
#define VARNO_CONFIG_AREA_ROW_H

#include "console/screen.h"
#include "config/area_list.h"

// One area's row on background 0 or 1: the marker, listName, ": " and the
// pipe-coded areaName filled to 41 columns, then a line end.
void drawAreaRow(Screen& screen, const AreaEntry& entry, int background, int row);

#endif

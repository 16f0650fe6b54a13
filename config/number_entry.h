// The command C: N typed on row 5 and held at 99 or below.
#ifndef VARNO_CONFIG_NUMBER_ENTRY_H
#define VARNO_CONFIG_NUMBER_ENTRY_H

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "config/outcome.h"

// N on row 5, read with the console's line input.
Outcome enterNumber(Console& console, int16_t* topCount);

// One typed line of N: false when it holds only blanks and control
// characters (input goes on on the next row). Otherwise *value is the first
// word as an optional sign and decimal digits, 0 when it is no such number,
// saturated to 16 bits, then held at 99 or below.
bool parseTopCount(std::string_view line, int16_t* value);

#endif

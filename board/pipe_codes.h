// Pipe colour codes: "|" and two characters that name a text colour. They
// take no column on the screen.
#ifndef VARNO_BOARD_PIPE_CODES_H
#define VARNO_BOARD_PIPE_CODES_H

#include <cstdint>
#include <string>
#include <string_view>

class Screen;

// The number two characters stand for: leading spaces, an optional sign,
// then decimal digits or "$" and hexadecimal digits, running to the end of
// the two; 0 for anything else. Fewer than two characters give 0.
int16_t pipeValue(std::string_view twoCharacters);

// Writes text at the cursor, each code changing the foreground to the low 8
// bits of its value; the codes are not shown and the background never
// changes. The text's bytes are shown as their glyphs. A code cut short by
// the end of the text changes nothing.
void writePiped(Screen& screen, std::string_view text);

// The columns writePiped takes: the length minus 3 for every code, a code
// cut short by the end of the text included.
int visibleWidth(std::string_view text);

// The text as writePiped shows it, without its colours: every code taken
// out, one cut short by the end of the text too.
std::string withoutPipeCodes(std::string_view text);

#endif

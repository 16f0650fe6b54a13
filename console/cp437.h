// The PC character set: every one of the 256 codes has a glyph, the control
// codes 0-31 and 127 included, so a byte from a data file always shows as a
// character and never reaches the terminal as a control code.
#ifndef VARNO_CONSOLE_CP437_H
#define VARNO_CONSOLE_CP437_H

#include <cstdint>
#include <string>
#include <string_view>

// Character 26 (Ctrl-Z) ends a PC text file just as its physical end does.
constexpr char kEndOfFile = 26;

// The Unicode code point of a CP437 code's glyph.
char32_t cp437ToUnicode(uint8_t code);
// Its UTF-8 form, 1 to 3 bytes.
std::string_view cp437ToUtf8(uint8_t code);
// Appends the UTF-8 form of every byte of text.
void appendCp437AsUtf8(std::string_view text, std::string* out);
std::string cp437ToUtf8(std::string_view text);

#endif

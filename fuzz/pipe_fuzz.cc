// Pipe colour codes in any text, codes cut short at its end included:
// writePiped, visibleWidth and pipeValue must read nothing past the text
// (the fuzzer's input is an allocation of exactly its size) and agree with
// a plain reading of the rules.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/pipe_codes.h"
#include "console/screen.h"
#include "fuzz/fuzz_support.h"

namespace {

int decimal(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

int hexadecimal(char c) {
  if (decimal(c) >= 0) return decimal(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The forms two characters can take: two digits, a blank or a sign before
// one digit, "$" before one hexadecimal digit; anything else is 0.
int16_t expectedValue(char a, char b) {
  if (decimal(a) >= 0 && decimal(b) >= 0) return static_cast<int16_t>(10 * decimal(a) + decimal(b));
  if ((a == ' ' || a == '+') && decimal(b) >= 0) return static_cast<int16_t>(decimal(b));
  if (a == '-' && decimal(b) >= 0) return static_cast<int16_t>(-decimal(b));
  if (a == '$' && hexadecimal(b) >= 0) return static_cast<int16_t>(hexadecimal(b));
  return 0;
}

struct Reading {
  int codes = 0;
  int shown = 0;            // characters written to the screen
  int lastColour = -1;      // low 8 bits of the last whole code, -1 if none
};

Reading readCodes(std::string_view text) {
  Reading reading;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '|') {
      ++reading.shown;
      ++i;
      continue;
    }
    ++reading.codes;
    if (i + 2 < text.size()) reading.lastColour = static_cast<uint8_t>(expectedValue(text[i + 1], text[i + 2]));
    i += 3;
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size >= 2) check(pipeValue(text.substr(0, 2)) == expectedValue(text[0], text[1]));
  check(pipeValue(text.substr(0, size < 1 ? 0 : 1)) == 0);

  Reading reading = readCodes(text);
  check(visibleWidth(text) == static_cast<int>(size) - 3 * reading.codes);

  Screen screen;
  screen.setForeground(7);
  writePiped(screen, text);
  if (reading.lastColour >= 0) {
    check(screen.attribute().foreground() == (reading.lastColour & 15));
    check(screen.attribute().blink() == (reading.lastColour > 15));
  } else {
    check(screen.attribute().foreground() == 7 && !screen.attribute().blink());
  }
  check(screen.attribute().background() == 0);
  // Every character shown takes one cell: with no scrolling the cursor
  // stands right behind the last one, and nothing moved it otherwise.
  if (reading.shown < kScreenColumns * kScreenRows) {
    check(screen.row() == reading.shown / kScreenColumns + 1);
    check(screen.column() == reading.shown % kScreenColumns + 1);
  }
  check(screen.bellCount() == 0);
  // The bytes shown are the text's own, control codes as glyphs (before
  // anything scrolled).
  int cellIndex = 0;
  for (size_t i = 0; i < size && reading.shown < kScreenColumns * kScreenRows;) {
    if (text[i] == '|') {
      i += 3;
      continue;
    }
    const Cell& cell = screen.cell(cellIndex % kScreenColumns + 1, cellIndex / kScreenColumns + 1);
    check(cell.character == static_cast<uint8_t>(text[i]));
    ++cellIndex;
    ++i;
  }
  return 0;
}

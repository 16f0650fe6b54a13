/*
 * Draws, measures and strips text that holds pipe colour codes. The three functions that walk a
 * text step over a "|" and the two positions after it in the same way, so they agree on where the
 * codes stand; pipeValue turns the two characters of a complete code into its number.
 */
#include "board/pipe_codes.h"

#include "console/screen.h"

namespace {

int digitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int16_t pipeValue(std::string_view two) {
  if (two.size() != 2) return 0;
  size_t i = 0;
  while (i < two.size() && two[i] == ' ') ++i;
  bool negative = false;
  if (i < two.size() && (two[i] == '+' || two[i] == '-')) negative = two[i++] == '-';
  bool hex = false;
  if (i < two.size() && two[i] == '$') {
    hex = true;
    ++i;
  }
  if (i == two.size()) return 0;  // no digit at all
  int value = 0;
  for (; i < two.size(); ++i) {
    int digit = digitValue(two[i], hex);
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + digit;
  }
  // Two characters leave room for -9 to 99 only; "$F" gives 15, and "1 " gives 0 because a space
  // after a digit is no digit.
  return static_cast<int16_t>(negative ? -value : value);
}

void writePiped(Screen& screen, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '|') {
      if (i + 2 < text.size()) {
        // The two characters belong to the code whatever they are, another "|" too: "||12" sets
        // foreground 0 and shows "2". A negative value wraps in the cast, so "-1" becomes 255.
        screen.setForeground(static_cast<uint8_t>(pipeValue(text.substr(i + 1, 2))));
      }
      i += 3;
    } else {
      screen.writeGlyphs(text.substr(i, 1));
      ++i;
    }
  }
}

int visibleWidth(std::string_view text) {
  int width = static_cast<int>(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '|') {
      width -= 3;
      i += 3;
    } else {
      ++i;
    }
  }
  return width;
}

std::string withoutPipeCodes(std::string_view text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // The loop's own ++i takes the third position of the code.
    if (text[i] == '|') i += 2;
    else shown.push_back(text[i]);
  }
  return shown;
}

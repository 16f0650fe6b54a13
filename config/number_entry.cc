// N, typed with the console's line input on row 5.
#include "config/number_entry.h"

#include <string>

#include "board/config_file.h"
#include "config/menu.h"

bool parseTopCount(std::string_view line, int16_t* value) {
  // Without the cast, bytes from 128 up would be negative where char is signed and would count as
  // blanks.
  auto blank = [](char c) { return static_cast<uint8_t>(c) <= 32; };
  size_t start = 0;
  while (start < line.size() && blank(line[start])) ++start;
  if (start == line.size()) return false;
  size_t end = start;
  while (end < line.size() && !blank(line[end])) ++end;
  int16_t number = 0;
  // A word that is no number counts as 0: "abc" gives 0, " 12 x" gives 12 and "250" gives 99.
  if (!parseNumber(line.substr(start, end - start), &number)) number = 0;
  *value = number > 99 ? 99 : number;
  return true;
}

Outcome enterNumber(Console& console, int16_t* topCount) {
  Screen& screen = console.screen();
  clearMessageRows(screen);
  drawEntryField(screen, 5, kTopCountLabel, 2);
  std::string line;
  // A blank line leaves *topCount as it was and another line is read.
  for (;;) {
    if (!console.readLine(&line)) return Outcome::fromKey(console.lastKey());
    if (parseTopCount(line, topCount)) return Outcome::goOn();
  }
}

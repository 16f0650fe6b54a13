// N, typed with the console's line input on row 5.
#include "config/entry.h"

#include <string>

#include "config/menu.h"

bool parseTopCount(std::string_view line, int16_t* value) {
  auto blank = [](char c) { return static_cast<uint8_t>(c) <= 32; };
  size_t start = 0;
  while (start < line.size() && blank(line[start])) ++start;
  if (start == line.size()) return false;
  size_t end = start;
  while (end < line.size() && !blank(line[end])) ++end;
  std::string_view text = line.substr(start, end - start);
  bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
  long magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') magnitude = -1;
    if (magnitude < 0) break;
    if (magnitude <= 32768) magnitude = magnitude * 10 + (c - '0');
  }
  if (text.empty() || magnitude < 0) magnitude = 0;
  long number = negative ? -magnitude : magnitude;
  if (number < -32768) number = -32768;
  *value = static_cast<int16_t>(number > 99 ? 99 : number);
  return true;
}

Outcome enterNumber(Console& console, int16_t* topCount) {
  Screen& screen = console.screen();
  clearMessageRows(screen);
  drawEntryField(screen, 5, kTopCountLabel, 2);
  std::string line;
  for (;;) {
    if (!console.readLine(&line)) return Outcome::fromKey(console.lastKey());
    if (parseTopCount(line, topCount)) return Outcome::goOn();
  }
}

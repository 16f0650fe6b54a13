/*
 * Turns console output into changes of a cell grid, a cursor and a current attribute. Text passes
 * through write, which acts on four control codes and hands the rest to put; writeGlyphs calls put
 * directly. A full line or a line feed leads to lineFeed, and from row 25 to scrollUp. Written and
 * blanked cells take the attribute in force, so colours must be set first.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

#include "console/cp437.h"

// One cell, then the cells so far copied after themselves: a dozen copies
// for the whole screen. (A loop over its 2,000 cells costs a fuzz build,
// which traces every compare, 2,000 calls; the run clears it often.)
void Screen::fill(Cell cell) {
  cells_[0] = cell;
  for (size_t done = 1; done < cells_.size(); done *= 2) {
    // The last pass has 1024 cells done and copies only the remaining 976; without the min it
    // would run past the array.
    std::memcpy(&cells_[done], &cells_[0], std::min(done, cells_.size() - done) * sizeof(Cell));
  }
}

Screen::Screen() { fill(Cell{' ', attribute_}); }

void Screen::clearScreen() {
  fill(Cell{' ', attribute_});
  column_ = 1;
  row_ = 1;
  ++version_;
}

void Screen::clearToEndOfLine() {
  for (int c = column_; c <= kScreenColumns; ++c) at(c, row_) = Cell{' ', attribute_};
  ++version_;
}

void Screen::moveTo(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  column_ = column;
  row_ = row;
}

void Screen::setForeground(int value) {
  // Old blink is dropped here, so a plain 0-15 stops blinking; 28 (0x1C) gives 12 blinking.
  uint16_t bits = attribute_.bits & 0x70 & ~Attribute::kDefaultForeground;
  bits |= attribute_.bits & Attribute::kDefaultBackground;
  bits |= value & 0x0F;
  if (value & 0xF0) bits |= 0x80;
  attribute_.bits = bits;
}

void Screen::setBackground(int value) {
  // The default-background bit goes, so even 0 means an explicit black.
  uint16_t bits = attribute_.bits & (0x8F | Attribute::kDefaultForeground);
  bits |= (value & 0x07) << 4;
  attribute_.bits = bits;
}

void Screen::write(std::string_view text) {
  for (char c : text) write(c);
}

void Screen::write(char c) {
  switch (static_cast<uint8_t>(c)) {
    // No cell changes, but the new version lets a caller notice the beep.
    case 7: ++bells_; ++version_; return;
    case 8: if (column_ > 1) --column_; return;
    case 13: column_ = 1; return;
    case 10: lineFeed(); return;
  }
  put(static_cast<uint8_t>(c));
}

void Screen::writeLine(std::string_view text) {
  write(text);
  write('\r');
  write('\n');
}

void Screen::writeGlyphs(std::string_view bytes) {
  for (char c : bytes) put(static_cast<uint8_t>(c));
}

void Screen::put(uint8_t c) {
  at(column_, row_) = Cell{c, attribute_};
  ++version_;
  // The wrap is immediate: filling column 80 of row 25 scrolls at once.
  if (++column_ > kScreenColumns) {
    column_ = 1;
    lineFeed();
  }
}

void Screen::lineFeed() {
  if (row_ < kScreenRows) {
    ++row_;
  } else {
    scrollUp();
  }
}

void Screen::scrollUp() {
  // Source and destination overlap, hence memmove.
  std::memmove(&cells_[0], &cells_[kScreenColumns], kScreenColumns * (kScreenRows - 1) * sizeof(Cell));
  for (int c = 1; c <= kScreenColumns; ++c) at(c, kScreenRows) = Cell{' ', attribute_};
  ++version_;
}

const Cell& Screen::cell(int column, int row) const {
  // Unchecked: callers must stay within 1-80 and 1-25.
  return cells_[(row - 1) * kScreenColumns + (column - 1)];
}

std::string Screen::rowBytes(int row, bool trimmed) const {
  std::string bytes;
  for (int c = 1; c <= kScreenColumns; ++c) bytes += static_cast<char>(cell(c, row).character);
  if (trimmed) {
    // Code 0 and 255 show as blanks too.
    while (!bytes.empty()) {
      uint8_t last = static_cast<uint8_t>(bytes.back());
      if (last != ' ' && last != 0 && last != 255) break;
      bytes.pop_back();
    }
  }
  return bytes;
}

std::string Screen::rowText(int row, bool trimmed) const { return cp437ToUtf8(rowBytes(row, trimmed)); }

int Screen::lastUsedRow() const {
  for (int r = kScreenRows; r >= 1; --r) {
    // Only characters count, so a row of coloured spaces is unused.
    if (!rowText(r).empty()) return r;
  }
  return 0;
}

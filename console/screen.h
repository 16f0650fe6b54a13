// The 80 by 25 text screen that both programs draw into. It keeps the PC
// console's rules (cursor, colours, wrapping, scrolling) exactly; the
// terminal layer only renders it.
#ifndef VARNO_CONSOLE_SCREEN_H
#define VARNO_CONSOLE_SCREEN_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// A cell's colours: bits 0-3 foreground, 4-6 background, 7 blink, as on the
// PC. Two more bits say the colour is still the terminal's own default: the
// programs start on 7 on 0 and a colour they never set stays the default.
struct Attribute {
  static constexpr uint16_t kDefaultForeground = 0x100;
  static constexpr uint16_t kDefaultBackground = 0x200;

  uint16_t bits = 0x07 | kDefaultForeground | kDefaultBackground;

  int foreground() const { return bits & 0x0F; }
  int background() const { return (bits >> 4) & 0x07; }
  bool blink() const { return bits & 0x80; }
  bool defaultForeground() const { return bits & kDefaultForeground; }
  bool defaultBackground() const { return bits & kDefaultBackground; }
  // The PC attribute byte, without the default-colour bits.
  uint8_t pc() const { return static_cast<uint8_t>(bits & 0xFF); }

  bool operator==(const Attribute&) const = default;
};

struct Cell {
  uint8_t character = ' ';  // a CP437 code
  Attribute attribute;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  // Console operations. Columns and rows count from 1.
  void clearScreen();
  void clearToEndOfLine();
  void moveTo(int column, int row);  // off the screen: ignored
  int column() const { return column_; }
  int row() const { return row_; }
  // 0-15 sets the foreground; a value with bits 4-7 set gives (value AND 15)
  // blinking. The background stays.
  void setForeground(int value);
  void setBackground(int value);  // (value AND 7); the foreground stays
  const Attribute& attribute() const { return attribute_; }

  // Output as the console does it: 7 beeps, 8 moves left unless in column 1,
  // 13 goes to column 1, 10 goes down (scrolling on row 25), every other
  // code fills the cell and advances, wrapping after column 80.
  void write(std::string_view text);
  void write(char c);
  void writeLine(std::string_view text);  // text, then 13 and 10
  // Bytes that come from the BBS's files: every byte is put in a cell as its
  // PC glyph, control codes included, so no name can move the cursor.
  void writeGlyphs(std::string_view bytes);

  const Cell& cell(int column, int row) const;
  int bellCount() const { return bells_; }
  // Bumped by every change of a cell, so a renderer can tell if it must look.
  uint64_t version() const { return version_; }

  // For tests and the plain dump: a row's characters as UTF-8 (PC glyphs),
  // with or without the trailing blanks.
  std::string rowText(int row, bool trimmed = true) const;
  // The CP437 bytes of a row, all 80 or without the trailing blanks.
  std::string rowBytes(int row, bool trimmed = false) const;
  // The last row that holds anything but blanks, 0 if none.
  int lastUsedRow() const;

 private:
  void put(uint8_t c);
  void lineFeed();
  void scrollUp();
  Cell& at(int column, int row) { return cells_[(row - 1) * kScreenColumns + (column - 1)]; }
  void fill(Cell cell);

  std::array<Cell, kScreenColumns * kScreenRows> cells_;
  Attribute attribute_;
  int column_ = 1;
  int row_ = 1;
  int bells_ = 0;
  uint64_t version_ = 0;
};

#endif

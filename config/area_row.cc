#include "config/area_row.h"

#include <string>

#include "board/pipe_codes.h"

namespace {

constexpr char kMarker = static_cast<char>(254);  // ■
constexpr int kListNameColumns = 13;
constexpr int kNameColumns = 41;

}  // namespace

// Names come from FBASES.DAT: listName goes out as glyphs and areaName
// through writePiped, which shows its bytes as glyphs too.
void drawAreaRow(Screen& screen, const AreaEntry& entry, int background, int row) {
  screen.setBackground(background);
  screen.moveTo(1, row);
  screen.setForeground(10);
  if (entry.selectFlag == 'Y') {
    screen.setForeground(12);
    screen.write(kMarker);
    screen.write(' ');
    screen.setForeground(10);
  } else {
    screen.write("  ");
  }
  screen.writeGlyphs(entry.listName.view());
  screen.write(std::string(kListNameColumns - entry.listName.length, ' '));
  screen.write(": ");
  screen.setForeground(11);
  writePiped(screen, entry.areaName.view());
  int width = visibleWidth(entry.areaName.view());
  if (width < kNameColumns) screen.write(std::string(kNameColumns - width, ' '));
  screen.writeLine("");
}

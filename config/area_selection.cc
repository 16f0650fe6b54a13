#include "config/area_selection.h"

#include <string>

#include "board/records.h"
#include "platform/text_file.h"
#include "config/area_screen.h"

namespace {

// Rows 10 and 11, one row above the path entry's messages: the menu's
// redraw leaves both alone, so the message stays under the menu.
void showInvalidDataPath(Screen& screen) {
  screen.setForeground(12);
  screen.moveTo(1, 10);
  screen.write("INVALID PATH!");
  screen.clearToEndOfLine();
  screen.setForeground(11);
  screen.moveTo(1, 11);
  screen.writeLine("Please enter the correct path to FBASES.DAT (Ex. C:\\RG\\DATA)");
}

}  // namespace

Outcome enterAreaSelection(Console& console, ConfigState* state) {
  // No separator between path and name: a confirmed data path ends in one.
  if (!probeFile(std::string(state->dataPath.view()) + kAreaFileName)) {
    showInvalidDataPath(console.screen());
    console.changed();
    return Outcome::goOn();
  }
  if (!state->areaList.areaListLoaded) {
    Status status = loadAreaList(state->dataPath.view(), &state->areaList);
    if (!status.ok()) return Outcome::failed(status);
  }
  return runAreaScreen(console, &state->areaList);
}

/*
 * Reads a path typed on its menu row and stores it only once a probe succeeds through it.
 * enterPath picks a PathCommand, draws the field and lets editPath collect keys in a local
 * PathString, then closes it with a separator, probes it and shows the result. ConfigState changes
 * only after a successful probe, so Esc, ended input or a failed probe keeps the old value.
 */
#include "config/entry.h"

#include <string>

#include "board/records.h"
#include "console/keys.h"
#include "platform/text_file.h"
#include "config/menu.h"

namespace {

constexpr int kFieldWidth = 40;
constexpr int kLastFieldColumn = kValueColumn + kFieldWidth - 1;  // 64

struct PathCommand {
  int row;
  const char* label;
  const char* probeName;
  const char* hint;
};

constexpr PathCommand kDataPathCommand{3, kDataPathLabel, kAreaFileName,
                                       "Please enter the correct path to FBASES.DAT (Ex. C:\\RG\\DATA)"};
constexpr PathCommand kBulletinPathCommand{4, kBulletinPathLabel, "NUL",
                                           "Please enter a valid path (Ex. C:\\RG\\MISC\\)"};

bool typable(char c) { return (c >= 'A' && c <= 'Z') || c == '\\' || c == ':'; }

// Edits *entry until Enter (true) or Esc (false); a key the console could
// not give ends the entry with *ended set.
bool editPath(Console& console, PathString* entry, int* ended) {
  Screen& screen = console.screen();
  for (;;) {
    int key = console.readKey();
    if (key < 0) {
      *ended = key;
      return false;
    }
    char c = static_cast<char>(upperCasedKey(key));
    if (c == pc::kEnter) return true;
    if (c == pc::kEsc) return false;
    if (c == pc::kBackspace) {
      // Without this the cursor would step left out of the field and into the label.
      if (entry->empty()) continue;
      --entry->length;
      screen.moveTo(screen.column() - 1, screen.row());
      screen.write(kEmptyCell);
      screen.moveTo(screen.column() - 1, screen.row());
    } else if (typable(c) && screen.column() <= kLastFieldColumn) {
      // The 40th character fills column 64 and leaves the cursor on 65, where further typing is
      // ignored until a Backspace.
      entry->append(c);
      screen.write(c);
    }
    console.changed();
  }
}

void showProbeResult(Screen& screen, bool confirmed, const PathCommand& command) {
  if (!confirmed) {
    screen.setForeground(12);
    screen.moveTo(1, kMessageRow);
    screen.write("INVALID PATH!");
    screen.clearToEndOfLine();
    screen.setForeground(11);
    screen.moveTo(1, kHintRow);
    screen.writeLine(command.hint);
    return;
  }
  screen.setForeground(10);
  screen.moveTo(1, kMessageRow);
  screen.writeLine("PATH CONFIRMED!");
  screen.moveTo(1, kHintRow);
  screen.clearToEndOfLine();
}

}  // namespace

Outcome enterPath(Console& console, PathSetting setting, ConfigState* state) {
  const PathCommand& command =
      setting == PathSetting::kDataPath ? kDataPathCommand : kBulletinPathCommand;
  Screen& screen = console.screen();
  clearMessageRows(screen);
  PathString entry;
  drawEntryField(screen, command.row, command.label, kFieldWidth);
  int ended = 0;
  // ended is still 0 after Esc, and negative when the console could give no key.
  if (!editPath(console, &entry, &ended)) return ended ? Outcome::fromKey(ended) : Outcome::goOn();
  // The cursor stands just after the typed text, so this removes the unused field cells.
  screen.clearToEndOfLine();
  // A full entry takes no closing separator and is probed as it stands.
  if (!entry.endsWith('\\')) entry.append('\\');
  bool confirmed = probeFile(std::string(entry.view()) + command.probeName);
  showProbeResult(screen, confirmed, command);
  if (confirmed) {
    if (setting == PathSetting::kDataPath) {
      // Compared before the assignment below: a different path forces a fresh load, while
      // confirming the same one keeps the flags set so far.
      if (!(entry == state->dataPath)) state->areaList.areaListLoaded = false;
      state->dataPath = entry;
    } else {
      state->bulletinPath = entry;
    }
  }
  console.changed();
  return Outcome::goOn();
}

#include "config/program.h"

#include <string>

#include "board/config_store.h"
#include "board/records.h"
#include "config/area_selection.h"
#include "config/config_state.h"
#include "config/entry.h"
#include "config/menu.h"
#include "config/number_entry.h"
#include "config/save.h"

namespace {

// The three settings of VARNO.CFG. A missing file leaves both paths empty
// and N 0, a malformed N gives 0, a close that fails after the settings
// were read keeps them. A file that is there but cannot be opened or read
// ends the program before the menu, with its error: S would otherwise
// replace the sysop's settings with empty ones.
std::optional<Status> readStartSettings(ConfigState* state) {
  ConfigFile file = readConfigFile(ConfigScope::kSettings);
  state->lfOnlyLine = file.lfOnlyLine;
  int code = file.status.code;
  if (!file.opened && (code == kFileNotFound || code == kPathNotFound)) return std::nullopt;
  if (!file.opened || (!file.readWhole && code != kInvalidNumericFormat)) return file.status;
  const ConfigSettings& settings = file.settings;
  state->dataPath = settings.dataPath;
  state->bulletinPath = settings.bulletinPath;
  state->topCount = settings.topCount;
  state->pathsInFile = {settings.dataPath, settings.bulletinPath};
  return std::nullopt;
}

Outcome carryOut(Console& console, int command, ConfigState* state) {
  switch (command) {
    case 'A': return enterPath(console, PathSetting::kDataPath, state);
    case 'B': return enterPath(console, PathSetting::kBulletinPath, state);
    case 'C': return enterNumber(console, &state->topCount);
    case 'D': return enterAreaSelection(console, state);
    default: return Outcome::goOn();  // no command: the menu is drawn again
  }
}

ConfigResult save(Console& console, ConfigState& state) {
  Screen& screen = console.screen();
  screen.setForeground(10);
  clearMessageRows(screen);
  screen.moveTo(1, kMessageRow);
  screen.writeLine("Saving VARNO.CFG...");
  // The save goes on, as S always does; but Delete in the area screen
  // deselects every area, and Delete at the menu is S (its scan code), so
  // the sysop is told before the bulletin goes empty.
  bool noArea = state.areaList.loadedInThisRun && state.areaList.selectedNames().empty();
  if (noArea) {
    screen.setForeground(12);
    screen.writeLine(kNoAreaSelectedNotice);
  }
  // On the terminal before the file work starts: a slow or stuck disk must
  // not leave the operator looking at the menu.
  console.flush();
  Status status = saveConfig(state);
  if (status.ok()) {
    state.pathsInFile = {state.dataPath, state.bulletinPath};
    return ConfigResult{0, std::nullopt, state.areaList.loadedInThisRun};
  }
  screen.setForeground(12);
  screen.moveTo(1, kHintRow);
  if (noArea) screen.clearToEndOfLine();  // the notice gives way to the failure
  screen.writeLine("SAVE FAILED!");
  return ConfigResult{status.code, status};
}

ConfigResult ending(Console& console, const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::kEndOfInput:
      showAborting(console.screen());
      return ConfigResult{};
    case Outcome::kStop:
      return ConfigResult{console.stopSignal() ? signalStatus(console.stopSignal()) : 0, std::nullopt};
    case Outcome::kFailed:
      return ConfigResult{outcome.status.code, outcome.status};
    case Outcome::kGoOn:
      break;
  }
  return ConfigResult{};
}

// The run as the menu loop ends it, before the warnings are added.
ConfigResult runMenu(Console& console, ConfigState& state) {
  Screen& screen = console.screen();
  screen.setBackground(0);
  screen.clearScreen();
  if (std::optional<Status> unread = readStartSettings(&state)) return ConfigResult{unread->code, unread};
  for (;;) {
    drawMenu(screen, state);
    screen.moveTo(1, kHintRow);
    int key = console.readKey();
    if (key < 0) return ending(console, Outcome::fromKey(key));
    int command = upperCasedKey(key);
    if (command == 'Q') {
      showAborting(screen);
      return ConfigResult{};
    }
    if (command == 'S') return save(console, state);
    Outcome outcome = carryOut(console, command, &state);
    if (!outcome.goesOn()) return ending(console, outcome);
  }
}

}  // namespace

ConfigResult runConfigProgram(Console& console) {
  ConfigState state;
  ConfigResult result = runMenu(console, state);
  Warnings& warnings = result.warnings;
  warnings.namesLeftOut = state.areaList.namesLeftOut;
  warnings.namesLeftOutOf = result.savedTheList ? "the area list and the saved VARNO.CFG" : "the area list";
  warnings.lfOnlyLine = state.lfOnlyLine;
  // The paths VARNO.CFG holds as the program ends: the data path as D
  // probes it, the bulletin path as the generator writes to it.
  if (state.pathsInFile) {
    const auto& [dataPath, bulletinPath] = *state.pathsInFile;
    warnings.runOnDataPath = runOnPath(dataPath.view(), 1, kAreaFileName);
    warnings.runOnBulletinPath = runOnPath(bulletinPath.view(), 2, kBulletinFileName);
  }
  warnings.recoveryNotes = takeRecoveryNotes();
  return result;
}

std::vector<std::string> endingLines(const ConfigResult& result) {
  std::optional<Status> error = result.error;
  if (!error && result.exitStatus > 128) error = Status{result.exitStatus, "", ""};
  return endingLines("varnocfg", result.warnings, error);
}

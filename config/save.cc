#include "config/save.h"

#include <string_view>

#include "board/config_store.h"
#include "platform/replacement_file.h"

namespace {

// Writes the new file with the name lines of the current VARNO.CFG as they
// stand, carried over line by line as they are read. A missing file has
// none; a file that is there but cannot be read fails the save rather than
// be replaced without its names.
Status saveKeepingNameLines(const ConfigState& state) {
  ReplacementFile file;
  Status written = file.create(kConfigFileName);
  if (!written.ok()) return written;
  written = file.write(formatConfig(state.dataPath.view(), state.bulletinPath.view(), state.topCount, {}));
  auto carryOver = [&](std::string_view piece, bool lineStarts) {
    if (written.ok() && lineStarts) written = file.write("\r\n");
    if (written.ok()) written = file.write(piece);
  };
  // The replacement put the file right and, in place, holds its lock.
  ConfigFile old = readConfigFile(ConfigScope::kNames, kConfigFileName, carryOver, ConfigRecovery::kHeldByTheWriter);
  bool missing = !old.opened && old.status.code == kFileNotFound;
  if (!missing && !old.status.ok() && old.status.code != kInvalidNumericFormat) return old.status;
  if (!written.ok()) return written;
  return file.commit();
}

}  // namespace

Status saveConfig(const ConfigState& state) {
  if (!state.areaList.loadedInThisRun) return saveKeepingNameLines(state);
  return writeConfig(state.dataPath.view(), state.bulletinPath.view(), state.topCount,
                     state.areaList.selectedNames());
}

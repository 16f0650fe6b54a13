#include "config/save.h"

#include <string>
#include <vector>

#include "board/config_file.h"
#include "platform/text_file.h"

namespace {

// The name lines of the current VARNO.CFG as they stand. A missing file has
// none; a file that is there but cannot be read fails the save rather than
// be replaced without its names.
Status savedNameLines(std::vector<std::string>* names) {
  std::string contents;
  Status status = readTextFile(kConfigFileName, &contents);
  if (status.code == kFileNotFound) return Status::success();
  if (!status.ok()) return status;
  ConfigReader reader(contents);
  reader.readConfigSettings();
  std::string_view line;
  while (reader.readConfigNameLine(&line)) names->emplace_back(line);
  return Status::success();
}

}  // namespace

Status saveConfig(const ConfigState& state) {
  std::vector<std::string> names;
  if (state.areaList.loadedInThisRun) {
    names = state.areaList.selectedNames();
  } else {
    Status status = savedNameLines(&names);
    if (!status.ok()) return status;
  }
  return writeConfig(state.dataPath.view(), state.bulletinPath.view(), state.topCount, names);
}

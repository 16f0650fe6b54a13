#include "board/config_store.h"

#include "board/warnings.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"

namespace {

void readNames(ConfigReader& reader, ConfigFile* file) {
  NameString name;
  while (reader.readConfigName(&name)) {
    if (file->names.size() < kMaxSelectedNames) {
      file->names.push_back(name);
    } else {
      // Reading goes on past the limit, so the count is complete and the line-end check covers the
      // later lines too.
      ++file->namesLeftOut;
    }
  }
}

void readNameLines(ConfigReader& reader, const ConfigNameLine& eachNameLine) {
  bool lineStarts = true;
  auto piece = [&](std::string_view text) {
    eachNameLine(text, lineStarts);
    lineStarts = false;
  };
  for (;;) {
    // A line that arrives in two pieces is handed over with true, then false.
    lineStarts = true;
    if (!reader.readConfigNameLine(piece)) return;
  }
}

}  // namespace

ConfigFile readConfigFile(ConfigScope scope, std::string_view dosPath, const ConfigNameLine& eachNameLine,
                          ConfigRecovery recovery) {
  ConfigFile file;
  TextStream stream;
  file.status = stream.open(dosPath);
  if (!file.status.ok()) return file;
  file.opened = true;
  // A file still waiting for its recovery is no empty configuration: the
  // run ends with the recovery's error, as for a read that failed. The
  // lock taken for it is held while the file is read.
  if (recovery == ConfigRecovery::kFirst) {
    file.status = recoverOpenedFile(dosPath, stream.handle(), stream.hostPath());
    if (!file.status.ok()) return file;
  }
  ConfigReader reader([&stream] { return stream.next(); });
  file.settings = reader.readConfigSettings();
  if (scope == ConfigScope::kNames && eachNameLine) {
    readNameLines(reader, eachNameLine);
  } else if (scope == ConfigScope::kNames) {
    readNames(reader, &file);
  }
  file.lfOnlyLine = reader.lfOnlyLine();
  file.readWhole = !stream.readFailed();
  file.status = stream.close();
  // A malformed number on line 3 ends a run, naming the file as it was
  // opened, the line and what stands there.
  if (file.status.ok() && !file.settings.numberWellFormed) {
    file.status = Status::error(kInvalidNumericFormat, dosPath, stream.hostPath());
    file.status.cause = "line " + std::to_string(file.settings.numberLine) + " is \"" +
                        lineText(file.settings.numberText) + "\", not a number";
  }
  return file;
}

Status writeConfig(std::string_view dataPath, std::string_view bulletinPath, int topCount,
                   const std::vector<std::string>& names) {
  return replaceFile(kConfigFileName, formatConfig(dataPath, bulletinPath, topCount, names));
}

// VARNO.CFG on the disk: the one reader every program reads it through, and
// the writer of the configuration program's save.
#ifndef VARNO_BOARD_CONFIG_STORE_H
#define VARNO_BOARD_CONFIG_STORE_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"
#include "platform/status.h"

// How far a reading goes: the three settings only (the configuration
// program's start-up), or on through every name.
enum class ConfigScope { kSettings, kNames };

// Is handed every name line whole as it is read, in pieces; lineStarts is
// true for the first piece of each line.
using ConfigNameLine = std::function<void(std::string_view piece, bool lineStarts)>;

// Opens, reads and closes VARNO.CFG (or the file at dosPath). With
// eachNameLine, the name lines go to it whole instead of being kept as names.
ConfigFile readConfigFile(ConfigScope scope, std::string_view dosPath = kConfigFileName,
                          const ConfigNameLine& eachNameLine = {});

// Replaces VARNO.CFG in the current directory atomically with the settings
// and the names.
Status writeConfig(std::string_view dataPath, std::string_view bulletinPath, int topCount,
                   const std::vector<std::string>& names);

#endif

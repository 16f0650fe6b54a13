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

// Whether a reading first puts right what a replacement of the file was cut
// off in, under the file's lock, which it then holds while it reads; or
// the one who reads already holds that lock (a save that rewrites the file
// in place reads the old name lines under the lock of its rewrite).
enum class ConfigRecovery { kFirst, kHeldByTheWriter };

// Opens, reads and closes VARNO.CFG (or the file at dosPath). With
// eachNameLine, the name lines go to it whole instead of being kept as names.
// A recovery that fails is the status, with opened true.
ConfigFile readConfigFile(ConfigScope scope, std::string_view dosPath = kConfigFileName,
                          const ConfigNameLine& eachNameLine = {},
                          ConfigRecovery recovery = ConfigRecovery::kFirst);

// Replaces VARNO.CFG in the current directory atomically with the settings
// and the names.
Status writeConfig(std::string_view dataPath, std::string_view bulletinPath, int topCount,
                   const std::vector<std::string>& names);

#endif

// What the configuration program holds for its whole run: the three
// settings of VARNO.CFG and the area list with its selection flags.
#ifndef VARNO_CONFIG_CONFIG_STATE_H
#define VARNO_CONFIG_CONFIG_STATE_H

#include <cstdint>
#include <optional>
#include <utility>

#include "board/counted.h"
#include "config/area_list.h"

struct ConfigState {
  PathString dataPath;
  PathString bulletinPath;
  int16_t topCount = 0;  // held at 99 or below by the number entry
  AreaList areaList;
  int lfOnlyLine = 0;    // of VARNO.CFG as read at start-up (ConfigFile)
  // The two paths as VARNO.CFG holds them: as read at start-up, then as S
  // wrote them; unset while there is no such file.
  std::optional<std::pair<PathString, PathString>> pathsInFile;
};

#endif

// The areas of FBASES.DAT as the configuration program holds them, each
// with the flag that says whether the generator scans it.
#ifndef VARNO_CONFIG_AREA_LIST_H
#define VARNO_CONFIG_AREA_LIST_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/counted.h"
#include "platform/status.h"

constexpr int kMaxAreas = 1024;

struct AreaEntry {
  AreaNameString areaName;  // may hold pipe codes
  NameString listName;
  char selectFlag = 'N';    // 'Y' selected, anything else not
};

struct AreaList {
  // Entries 1 to areaCount hold the areas of the last load, in file order.
  std::array<AreaEntry, kMaxAreas> entries;
  int16_t areaCount = 0;
  // True while the entries hold the areas of the current data path.
  bool areaListLoaded = false;
  // True once a load has run; until then a save keeps the names that
  // VARNO.CFG already holds.
  bool loadedInThisRun = false;
  // Names of VARNO.CFG beyond the 1024th at the last load: no area is
  // marked by them.
  uint64_t namesLeftOut = 0;

  AreaEntry& at(int index) { return entries[index - 1]; }
  const AreaEntry& at(int index) const { return entries[index - 1]; }

  // The listName of every selected area, in list order.
  std::vector<std::string> selectedNames() const;
};

// Loads the areas of dataPath + "\FBASES.DAT" (at most 1024), each selected
// when one of the names VARNO.CFG in the current directory keeps (the first
// 1024, as the generator uses) is its listName. VARNO.CFG is read once, when
// the first area has been read; when it cannot be opened every area stays
// unselected. Any other failure, a malformed number in VARNO.CFG included,
// is returned and ends the run.
Status loadAreaList(std::string_view dataPath, AreaList* list);

#endif

#include "config/area_list.h"

#include <algorithm>
#include <utility>

#include "board/config_store.h"
#include "board/records.h"
#include "platform/record_file.h"

namespace {

// The names saved in VARNO.CFG, read once for the whole list when the first
// area is there to mark, and the count of names beyond the 1024th. Missing is
// a file that cannot be opened: it holds no names, and every area stays
// unselected. A read that fails after the open, or a malformed number on
// line 3, ends the run.
Status readSavedNames(std::vector<NameString>* names, uint64_t* namesLeftOut) {
  ConfigFile file = readConfigFile(ConfigScope::kNames);
  if (!file.opened) return Status::success();
  if (!file.status.ok()) return file.status;
  *names = std::move(file.names);
  *namesLeftOut = file.namesLeftOut;
  return Status::success();
}

}  // namespace

std::vector<std::string> AreaList::selectedNames() const {
  std::vector<std::string> names;
  for (int i = 1; i <= areaCount; ++i) {
    if (at(i).selectFlag == 'Y') names.emplace_back(at(i).listName.view());
  }
  return names;
}

Status loadAreaList(std::string_view dataPath, AreaList* list) {
  list->areaListLoaded = true;
  list->loadedInThisRun = true;
  list->namesLeftOut = 0;
  RecordFile bases;
  // The separator goes in even after a path that ends in one: a doubled
  // separator names the same place.
  Status status = bases.open(std::string(dataPath) + "\\" + kAreaFileName, kAreaRecordSize);
  if (!status.ok()) return status;
  std::vector<NameString> saved;
  int i = 1;
  while (!bases.atEnd() && i <= kMaxAreas) {
    const uint8_t* bytes = nullptr;
    if (!(status = bases.next(&bytes)).ok()) return status;
    if (i == 1 && !(status = readSavedNames(&saved, &list->namesLeftOut)).ok()) return status;
    AreaRecord record = AreaRecord::decode(bytes);
    AreaEntry& entry = list->at(i);
    entry.areaName = record.areaName;
    entry.listName = record.listName;
    bool named = std::any_of(saved.begin(), saved.end(),
                             [&record](const NameString& name) { return record.listNameEquals(name.view()); });
    entry.selectFlag = named ? 'Y' : 'N';
    ++i;
  }
  list->areaCount = static_cast<int16_t>(i - 1);
  return bases.close();
}

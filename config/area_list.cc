#include "config/area_list.h"

#include "board/config_file.h"
#include "board/config_warnings.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "board/records.h"

namespace {

// Sets the entry's flag from the names saved in VARNO.CFG, the first 1024
// as the generator takes them; the rest are counted. A file that cannot be
// opened leaves the area unselected; a read that fails after the open, or a
// malformed number on line 3, ends the run.
Status markFromConfig(const AreaRecord& record, AreaEntry* entry, int* namesLeftOut) {
  std::string contents;
  bool opened = false;
  Status status = readTextFile(kConfigFileName, &contents, &opened);
  if (!status.ok()) return opened ? status : Status::success();
  ConfigReader reader(contents);
  if (!reader.readConfigSettings().numberWellFormed) return malformedNumber();
  NameString name;
  for (int taken = 0; taken < kMaxSelectedNames && reader.readConfigName(&name); ++taken) {
    if (record.listNameEquals(name.view())) entry->selectFlag = 'Y';
  }
  *namesLeftOut = countNamesLeftOut(reader);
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
  Status status = bases.open(std::string(dataPath) + "\\FBASES.DAT", kAreaRecordSize);
  if (!status.ok()) return status;
  int i = 1;
  while (!bases.atEnd() && i <= kMaxAreas) {
    const uint8_t* bytes = nullptr;
    status = bases.next(&bytes);
    if (!status.ok()) return status;
    AreaRecord record = AreaRecord::decode(bytes);
    AreaEntry& entry = list->at(i);
    entry.areaName = record.areaName;
    entry.listName = record.listName;
    entry.selectFlag = 'N';
    status = markFromConfig(record, &entry, &list->namesLeftOut);
    if (!status.ok()) return status;
    ++i;
  }
  list->areaCount = static_cast<int16_t>(i - 1);
  return bases.close();
}

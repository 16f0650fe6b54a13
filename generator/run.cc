#include "generator/run.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/config_store.h"
#include "platform/record_file.h"
#include "board/records.h"
#include "generator/bulletin.h"
#include "generator/progress.h"
#include "generator/top_table.h"

namespace {

// How many listing records pass between two looks at the signal flag.
constexpr uint32_t kRecordsBetweenPolls = 4096;

struct Config {
  PathString dataPath;
  PathString bulletinPath;
  int topCount = 0;
  std::vector<NameString> selectedNames;  // at most kMaxSelectedNames
  uint64_t namesLeftOut = 0;              // the names after those
};

// Which selected names an area of FBASES.DAT had, by their index.
using MatchedNames = std::array<bool, kMaxSelectedNames>;

Status signalled(const SignalPoll& pendingSignal) {
  int signal = pendingSignal ? pendingSignal() : 0;
  if (signal == 0) return Status::success();
  return Status{signalStatus(signal), "", ""};
}

void showMissingConfig(Screen& screen) {
  screen.setForeground(12);
  screen.writeLine("VARNO.CFG Not Found!");
  screen.writeLine("");
  screen.setForeground(10);
  screen.writeLine("Please run VARNOCFG.EXE to create configuration file...");
}

// The settings and the names up to the 1024th, which the reader keeps; the
// names beyond it are neither stored nor used, only counted for the warning.
// N above the table's 99 rows is 99 for the whole run, the bulletin's "Top"
// line included.
Config configFrom(ConfigFile& file) {
  Config config;
  config.dataPath = file.settings.dataPath;
  config.bulletinPath = file.settings.bulletinPath;
  config.topCount = file.settings.topCount > kTopRows ? kTopRows : file.settings.topCount;
  config.selectedNames = std::move(file.names);
  config.namesLeftOut = file.namesLeftOut;
  return config;
}

bool isSelected(const AreaRecord& area, const Config& config, MatchedNames& matchedNames) {
  bool matched = false;
  for (size_t i = 0; i < config.selectedNames.size(); ++i) {
    if (area.listNameEquals(config.selectedNames[i].view())) matched = matchedNames[i] = true;
  }
  return matched;
}

// The selected names that no area had, once FBASES.DAT was read whole.
std::vector<std::string> unmatchedNames(const Config& config, const MatchedNames& matchedNames) {
  std::vector<std::string> names;
  for (size_t i = 0; i < config.selectedNames.size(); ++i) {
    if (!matchedNames[i]) names.emplace_back(config.selectedNames[i].view());
  }
  return names;
}

// Offers every record of one area's listing file, already open, to the
// table, looking at the signal flag every few thousand records.
Status offerListing(RecordFile& listing, const AreaRecord& area, TopTable& table,
                    const SignalPoll& pendingSignal) {
  uint32_t sincePoll = 0;
  while (!listing.atEnd()) {
    const uint8_t* records;
    size_t count;
    Status status = listing.nextRecords(&records, &count);
    if (!status.ok()) return status;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* record = records + i * kDirRecordSize;
      uint16_t downloads = DirRecord::downloads(record);
      if (table.wouldTake(downloads)) table.offer(area.areaName, DirRecord::fileName(record), downloads);
    }
    sincePoll += static_cast<uint32_t>(count);
    if (sincePoll >= kRecordsBetweenPolls) {
      sincePoll = 0;
      status = signalled(pendingSignal);
      if (!status.ok()) return status;
    }
  }
  return listing.close();
}

// Reads FBASES.DAT and scans, in its record order, every area whose listName
// is selected; one listing file object serves every area.
Status scanAreas(const Config& config, TopTable& table, ProgressScreen& progress,
                 const SignalPoll& pendingSignal, RunNotes& notes) {
  RecordFile areas;
  Status status = areas.open(std::string(config.dataPath.view()) + "\\" + kAreaFileName, kAreaRecordSize);
  if (!status.ok()) return status;
  progress.startProgress(static_cast<int>(config.selectedNames.size()));
  RecordFile listing;
  std::string listingPath;
  MatchedNames matchedNames{};
  while (!areas.atEnd()) {
    if (!(status = signalled(pendingSignal)).ok()) return status;
    const uint8_t* record;
    if (!(status = areas.next(&record)).ok()) return status;
    AreaRecord area = AreaRecord::decode(record);
    if (!isSelected(area, config, matchedNames)) continue;
    listingPath.assign(config.dataPath.view()).append(area.listName.view()).append(kListingExtension);
    if (!(status = listing.open(listingPath, kDirRecordSize)).ok()) return status;
    progress.showScanning(area.listName);
    progress.advanceProgress();
    if (!(status = offerListing(listing, area, table, pendingSignal)).ok()) return status;
  }
  notes.unmatchedNames = unmatchedNames(config, matchedNames);
  return areas.close();
}

}  // namespace

Status run(Console& console, const SignalPoll& pendingSignal, std::string_view configPath,
           RunNotes* notesOut) {
  RunNotes ignored;
  RunNotes& notes = notesOut ? *notesOut : ignored;
  Screen& screen = console.screen();
  screen.clearScreen();
  ConfigFile file = readConfigFile(ConfigScope::kNames, configPath);
  // Only a file that cannot be opened is missing; one that opens and then
  // fails to be read ends the run like any other failed file operation.
  if (!file.opened) {
    notes.configMissing = true;
    notes.searchedDirectory = hostDirectoryOf(file.status.hostPath);
    showMissingConfig(screen);
    console.changed();
    return Status::success();
  }
  Status status = file.status;
  if (!status.ok()) return status;
  Config config = configFrom(file);
  notes.namesLeftOut = config.namesLeftOut;

  ProgressScreen progress(console);
  progress.drawProgressFrame();
  // A full path of 40 characters has no room for the separator and stays.
  if (!config.dataPath.endsWith('\\')) config.dataPath.append('\\');
  TopTable table;
  table.reset(config.topCount);
  if (!(status = scanAreas(config, table, progress, pendingSignal, notes)).ok()) return status;
  if (!(status = signalled(pendingSignal)).ok()) return status;

  status = writeBulletin(config.bulletinPath.view(), config.topCount, table,
                         [&] { return signalled(pendingSignal); });
  if (!status.ok()) return status;
  // DONE! is true only once the bulletin is on the disk under its name: a
  // write, sync or rename that fails (a full disk, a size limit) leaves the
  // scanning state on the screen, and the error line follows it.
  progress.showDone();
  return Status::success();
}

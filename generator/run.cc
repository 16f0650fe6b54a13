#include "generator/run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/config_store.h"
#include "platform/directory.h"
#include "platform/host_names.h"
#include "platform/path_walk.h"
#include "platform/record_file.h"
#include "board/records.h"
#include "generator/bulletin.h"
#include "generator/progress.h"
#include "generator/selected_listings.h"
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
  // The indices of the same names in the names' byte order, so that each
  // area's listName is found by halving instead of compared with every name.
  std::vector<uint16_t> sortedNames;
};

// Which selected names an area of FBASES.DAT had, by their index.
using MatchedNames = std::array<bool, kMaxSelectedNames>;

// A selected name by its index, or a listName as it is: the two sides a
// search among the sorted names compares.
std::string_view nameOf(const std::vector<NameString>& names, uint16_t index) { return names[index].view(); }
std::string_view nameOf(const std::vector<NameString>&, std::string_view name) { return name; }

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
  config.sortedNames.resize(config.selectedNames.size());
  for (size_t i = 0; i < config.sortedNames.size(); ++i) config.sortedNames[i] = static_cast<uint16_t>(i);
  const std::vector<NameString>& names = config.selectedNames;
  std::stable_sort(config.sortedNames.begin(), config.sortedNames.end(),
                   [&](uint16_t a, uint16_t b) { return names[a].view() < names[b].view(); });
  return config;
}

// Whether some selected name equals the area's listName exactly, marking
// every one that does (a name may be selected twice); a length byte beyond
// the field's 12 characters equals no name.
bool isSelected(const AreaRecord& area, const Config& config, MatchedNames& matchedNames) {
  if (area.listNameLength > NameString::kCapacity) return false;
  const std::vector<NameString>& names = config.selectedNames;
  std::string_view listName = area.listName.view();
  auto [first, last] = std::equal_range(
      config.sortedNames.begin(), config.sortedNames.end(), listName,
      [&](const auto& a, const auto& b) { return nameOf(names, a) < nameOf(names, b); });
  for (auto i = first; i != last; ++i) matchedNames[*i] = true;
  return first != last;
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
  table.startArea(area.areaName);
  while (!listing.atEnd()) {
    const uint8_t* records;
    size_t count;
    Status status = listing.nextRecords(&records, &count);
    if (!status.ok()) return status;
    table.offerRecords(records, count);
    sincePoll += static_cast<uint32_t>(count);
    if (sincePoll >= kRecordsBetweenPolls) {
      sincePoll = 0;
      status = signalled(pendingSignal);
      if (!status.ok()) return status;
    }
  }
  return listing.close();
}

// A listing that ends the run for what it is (missing, cut, refused), not
// for a signal or the run's own limits: the warning after the error line
// names its area and the way out.
Status endedAt(const AreaRecord& area, const Status& status, Warnings& warnings) {
  int code = status.code;
  if (code == kFileNotFound || code == kPathNotFound || code == kAccessDenied || code == kDiskReadError) {
    std::string listName(area.listName.view());
    warnings.failedArea = FailedArea{std::string(area.areaName.view()), listName, listName + kListingExtension,
                                     status.code == kAccessDenied && !status.notAFile};
  }
  return status;
}

// Reads FBASES.DAT and scans, in its record order, the listing of every
// area whose listName is selected. The data directory is walked once, to
// open FBASES.DAT; every listing is then opened by name through its handle.
Status scanAreas(const Config& config, TopTable& table, ProgressScreen& progress,
                 const SignalPoll& pendingSignal, Warnings& warnings, ListingsReader reader) {
  std::string areasPath = std::string(config.dataPath.view()) + "\\" + kAreaFileName;
  Directory data;
  std::string areasName;
  Status status = data.openHolding(areasPath, &areasName);
  RecordFile areas;
  if (status.ok()) status = areas.open(data, areasName, areasPath, kAreaRecordSize);
  if (!status.ok()) return status;
  progress.startProgress(static_cast<int>(config.selectedNames.size()));
  // A data path of 40 characters has no room for the separator, and its
  // listings' names run on from its last name: those are walked in full.
  bool inData = config.dataPath.endsWith('\\') || config.dataPath.endsWith('/');
  MatchedNames matchedNames{};
  auto selects = [&](const AreaRecord& area) { return isSelected(area, config, matchedNames); };
  std::unique_ptr<SelectedListings> listings =
      selectedListings(reader, {&areas, &data, std::string(config.dataPath.view()), inData, selects, &table});
  RecordFile* listing;
  std::string listingPath;
  for (;;) {
    SelectedListings::Step step = listings->next();
    // The signal is looked at once for each FBASES.DAT record passed, as a
    // scan that read one record at a time would look at it.
    for (uint32_t i = 0; i < step.recordsPassed; ++i) {
      if (!(status = signalled(pendingSignal)).ok()) return status;
    }
    if (step.kind == SelectedListings::Step::kFailure) return step.failure;
    if (step.kind == SelectedListings::Step::kEnd) break;
    if (!(status = listings->open(step, &listing, &listingPath)).ok()) {
      return endedAt(step.area, status, warnings);
    }
    progress.showScanning(step.area.listName);
    progress.advanceProgress();
    if (!(status = offerListing(*listing, step.area, table, pendingSignal)).ok()) {
      return endedAt(step.area, status, warnings);
    }
  }
  warnings.unmatchedNames = unmatchedNames(config, matchedNames);
  return areas.close();
}

// Why VARNO.CFG could not be opened, for its warning; "" when it is not
// there.
std::string unopenedBecause(const Status& status) {
  if (status.code == kFileNotFound || status.code == kPathNotFound) return "";
  if (status.code == kAccessDenied) return status.notAFile ? "not a regular file" : "access refused";
  return dosErrorMeaning(status.code);
}

// What leaves the bulletin without a row whatever the areas hold, and an N
// that the table's 99 rows hold back; N as it is written.
void noteRows(const Config& config, const ConfigSettings& settings, Warnings& warnings) {
  warnings.noAreaSelected = config.selectedNames.empty();
  WrittenNumber written{settings.numberText, settings.numberLine};
  if (config.topCount <= 0) warnings.rowlessTopCount = written;
  if (settings.topCount > kTopRows) warnings.cappedTopCount = written;
}

}  // namespace

Status run(Console& console, const SignalPoll& pendingSignal, std::string_view configPath,
           Warnings* warningsOut, ListingsReader reader) {
  Warnings ignored;
  Warnings& warnings = warningsOut ? *warningsOut : ignored;
  Screen& screen = console.screen();
  screen.clearScreen();
  ConfigFile file = readConfigFile(ConfigScope::kNames, configPath);
  // Only a file that cannot be opened is missing; one that opens and then
  // fails to be read ends the run like any other failed file operation.
  if (!file.opened) {
    warnings.configMissingIn = hostDirectoryOf(file.status.hostPath);
    warnings.configUnopenedBecause = unopenedBecause(file.status);
    showMissingConfig(screen);
    console.changed();
    return Status::success();
  }
  warnings.lfOnlyLine = file.lfOnlyLine;
  Status status = file.status;
  if (!status.ok()) return status;
  Config config = configFrom(file);
  warnings.namesLeftOut = config.namesLeftOut;
  warnings.namesLeftOutOf = "the run";
  noteRows(config, file.settings, warnings);
  warnings.runOnBulletinPath = runOnPath(config.bulletinPath.view(), 2, kBulletinFileName);

  ProgressScreen progress(console);
  progress.drawProgressFrame();
  // A full path of 40 characters has no room for the separator and stays.
  if (!config.dataPath.endsWith('\\')) config.dataPath.append('\\');
  TopTable table;
  table.reset(config.topCount);
  if (!(status = scanAreas(config, table, progress, pendingSignal, warnings, reader)).ok()) return status;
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

std::string hostDirectoryOf(const std::string& hostPath) {
  if (hostPath.starts_with('/')) return directoryOf(hostPath);
  return directoryOf(currentHostDirectory() + "/" + hostPath);
}

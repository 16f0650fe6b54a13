#include "generator/areas_ahead.h"

#include <string>
#include <string_view>
#include <utility>

AreasAhead::AreasAhead(RecordFile& areas, Directory& data, std::string dataPath, bool listingsInData,
                       Selects selects, const TopTable& table)
    : areas_(areas), data_(data), dataPath_(std::move(dataPath)), listingsInData_(listingsInData),
      selects_(std::move(selects)), table_(table), listingAhead_(data), readAhead_(data) {
  tableSeen_.rows = table.rowsInUse();
}

namespace {

std::string listingName(const AreasAhead::Step& step) {
  return std::string(step.area.listName.view()) + kListingExtension;
}

}  // namespace

// The records up to the next selected area, or to the failure or the end.
AreasAhead::Step AreasAhead::readStep() {
  Step step;
  while (!areas_.atEnd()) {
    ++step.recordsPassed;
    const uint8_t* record;
    Status status = areas_.next(&record);
    if (!status.ok()) {
      step.kind = Step::kFailure;
      step.failure = status;
      reachedEnd_ = true;
      return step;
    }
    step.area = AreaRecord::decode(record);
    if (selects_(step.area)) {
      step.kind = Step::kArea;
      return step;
    }
  }
  reachedEnd_ = true;
  return step;
}

// One step is read in turn; on a board read from the device, enough for
// the listings ahead, each asked for at once.
void AreasAhead::fill(size_t least) {
  for (;;) {
    size_t wanted = readingAhead_ && listingsInData_ ? kListingsAhead : least;
    if (queue_.size() >= wanted || reachedEnd_) return;
    Step step = readStep();
    // FBASES.DAT's first read counts as the first file of the scan.
    if (!areasCounted_) {
      areasCounted_ = true;
      fromDeviceInARow_ = areas_.cameFromDevice() ? 1 : 0;
    }
    if (readingAhead_ && listingsInData_ && step.kind == Step::kArea) {
      readAhead_.ask(listingName(step));
    }
    queue_.push_back(std::move(step));
  }
}

// A listing read ahead keeps only the records that may still enter the
// table as it was when the listing was read.
size_t AreasAhead::keepEntering(uint8_t* records, size_t count, const void* table) {
  auto* seen = static_cast<const TableSeen*>(table);
  return TopTable::keepEntering(records, count, seen->floor.load(std::memory_order_relaxed), seen->rows);
}

AreasAhead::Step AreasAhead::next() {
  fill();
  if (queue_.empty()) return Step{};
  Step step = std::move(queue_.front());
  queue_.pop_front();
  return step;
}

Status AreasAhead::openListing(const Step& step, RecordFile** file, std::string* dosPath) {
  std::string name = listingName(step);
  *dosPath = dataPath_ + name;
  // The file taken last is done with: the thread may have its place.
  if (twoThreads_) startListingsAhead();
  if (step.ahead == Step::kSecondThread && (*file = listingAhead_.take())) return Status::success();
  *file = &listing_;
  Status status = listingsInData_ ? listing_.open(data_, name, *dosPath, kDirRecordSize)
                                  : listing_.open(*dosPath, kDirRecordSize, &data_);
  // Whether the board is worth two threads is asked once, at its first
  // large listing.
  if (status.ok() && !twoThreadsAsked_ && listing_.length() >= kSecondThreadFrom) {
    twoThreadsAsked_ = true;
    twoThreads_ = listingsInData_ && RecordFileAhead::available();
    if (twoThreads_) startListingsAhead();
  }
  return status;
}

// The listings of the steps ahead shared between the threads, in turn: one
// for the second thread, one for the scan's own, which also does the
// table's work for both (what the second thread sifted out of its own
// costs it nothing); a step waits for its share while the second thread
// has as many listings as it may hold. A listing that is not a name of the
// data directory is the scan's own.
void AreasAhead::startListingsAhead() {
  tableSeen_.floor.store(table_.floor(), std::memory_order_relaxed);
  fill(2 * RecordFileAhead::kFiles);
  for (Step& step : queue_) {
    if (step.kind != Step::kArea) return;
    if (step.ahead != Step::kUnshared) continue;
    bool second = shared_ % 2 == 0;
    if (second && listingAhead_.waiting() == RecordFileAhead::kFiles) return;
    ++shared_;
    std::string name = listingName(step);
    if (!second || name.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos) {
      step.ahead = Step::kOwnThread;
      continue;
    }
    step.ahead = Step::kSecondThread;
    listingAhead_.start(name, dataPath_ + name, kDirRecordSize, kReadAheadBytes, keepEntering, &tableSeen_);
  }
}

void AreasAhead::listingRead(bool fromDevice) {
  if (readingAhead_) return;
  fromDeviceInARow_ = fromDevice ? fromDeviceInARow_ + 1 : 0;
  if (fromDeviceInARow_ < 2) return;
  readingAhead_ = true;
  fill();
}

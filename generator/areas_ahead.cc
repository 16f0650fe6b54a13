#include "generator/areas_ahead.h"

#include <string>
#include <string_view>
#include <utility>

AreasAhead::AreasAhead(RecordFile& areas, Directory& data, std::string dataPath, bool listingsInData,
                       Selects selects)
    : areas_(areas), data_(data), dataPath_(std::move(dataPath)), listingsInData_(listingsInData),
      selects_(std::move(selects)), listingAhead_(data), readAhead_(data) {}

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
      readAhead_.ask(std::string(step.area.listName.view()) + kListingExtension);
    }
    queue_.push_back(std::move(step));
  }
}

AreasAhead::Step AreasAhead::next() {
  fill();
  if (queue_.empty()) return Step{};
  Step step = std::move(queue_.front());
  queue_.pop_front();
  return step;
}

Status AreasAhead::openListing(const Step& step, RecordFile** file, std::string* dosPath) {
  std::string name = std::string(step.area.listName.view()) + kListingExtension;
  *dosPath = dataPath_ + name;
  if (step.readAhead && (*file = listingAhead_.take())) return Status::success();
  *file = &listing_;
  Status status = listingsInData_ ? listing_.open(data_, name, *dosPath, kDirRecordSize)
                                  : listing_.open(*dosPath, kDirRecordSize);
  if (status.ok() && listing_.length() >= kSecondThreadFrom) startNextListing();
  return status;
}

// The next step's listing, if it is a name in the data directory, started
// on the second thread; the one after is this thread's again, so that each
// reads every other listing.
void AreasAhead::startNextListing() {
  if (!listingsInData_ || !RecordFileAhead::available()) return;
  fill();
  if (queue_.empty() || queue_.front().kind != Step::kArea) return;
  std::string name = std::string(queue_.front().area.listName.view()) + kListingExtension;
  if (name.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos) return;
  queue_.front().readAhead = true;
  listingAhead_.start(name, dataPath_ + name, kDirRecordSize, kReadAheadBytes);
}

void AreasAhead::listingRead(bool fromDevice) {
  if (readingAhead_) return;
  fromDeviceInARow_ = fromDevice ? fromDeviceInARow_ + 1 : 0;
  if (fromDeviceInARow_ < 2) return;
  readingAhead_ = true;
  fill();
}

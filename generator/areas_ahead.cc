#include "generator/areas_ahead.h"

#include <utility>

AreasAhead::AreasAhead(RecordFile& areas, Directory& data, std::string dataPath, bool listingsInData,
                       Selects selects)
    : areas_(areas), data_(data), dataPath_(std::move(dataPath)), listingsInData_(listingsInData),
      selects_(std::move(selects)), readAhead_(data) {}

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
void AreasAhead::fill() {
  for (;;) {
    size_t wanted = readingAhead_ && listingsInData_ ? kListingsAhead : 1;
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

Status AreasAhead::openListing(const Step& step, RecordFile* file, std::string* dosPath) {
  std::string name = std::string(step.area.listName.view()) + kListingExtension;
  *dosPath = dataPath_ + name;
  if (listingsInData_) return file->open(data_, name, *dosPath, kDirRecordSize);
  return file->open(*dosPath, kDirRecordSize);
}

void AreasAhead::listingRead(bool fromDevice) {
  if (readingAhead_) return;
  fromDeviceInARow_ = fromDevice ? fromDeviceInARow_ + 1 : 0;
  if (fromDeviceInARow_ < 2) return;
  readingAhead_ = true;
  fill();
}

#include "generator/listings_ahead.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

ListingsAhead::ListingsAhead(ListingsSource source)
    : source_(source), inTurn_(source), listingAhead_(*source.data), readAhead_(*source.data) {
  tableSeen_.rows = source_.table->rowsInUse();
  board_.listingsInData = source_.listingsInData;
  board_.twoCores = source_.listingsInData && RecordFileAhead::available();
}

// One step is read in turn; while the device is asked ahead, enough for the
// listings ahead, each asked for as its step is read.
void ListingsAhead::fill(size_t least) {
  for (;;) {
    size_t wanted = reading_.askDevice ? kListingsAhead : least;
    if (queue_.size() >= wanted || reachedEnd_) return;
    Step step = inTurn_.next();
    reachedEnd_ = step.kind != Step::kArea;
    // FBASES.DAT's first read counts as the first file of the scan.
    if (!areasCounted_) {
      areasCounted_ = true;
      board_.fromDeviceInARow = source_.areas->cameFromDevice() ? 1 : 0;
    }
    if (reading_.askDevice && step.kind == Step::kArea) readAhead_.ask(ListingsInTurn::listingName(step));
    queue_.push_back(Queued{std::move(step)});
  }
}

// A listing read ahead keeps only the records that may still enter the
// table as the scan's thread last published it.
size_t ListingsAhead::keepEntering(uint8_t* records, size_t count, const void* table) {
  auto* seen = static_cast<const TableSeen*>(table);
  return TopTable::keepEntering(records, count, seen->floor.load(std::memory_order_relaxed), seen->rows);
}

SelectedListings::Step ListingsAhead::next() {
  // The caller asks for the next step once it has scanned the listing open
  // gave it last.
  if (scanning_) scanned(*scanning_);
  scanning_ = nullptr;
  fill();
  if (queue_.empty()) return Step{};
  Queued queued = std::move(queue_.front());
  queue_.pop_front();
  current_ = queued.reader;
  return std::move(queued.step);
}

Status ListingsAhead::open(const Step& step, RecordFile** listing, std::string* dosPath) {
  // The listing taken last is done with: its slot is the second thread's
  // again.
  if (reading_.secondThread) startListingsAhead();
  if (current_ == Reader::kSecondThread && (*listing = listingAhead_.take())) {
    *dosPath = source_.dataPath + ListingsInTurn::listingName(step);
    scanning_ = *listing;
    return Status::success();
  }
  Status status = inTurn_.open(step, listing, dosPath);
  if (!status.ok()) return status;
  scanning_ = *listing;
  board_.largestListing = std::max(board_.largestListing, (*listing)->length());
  if (!reading_.secondThread && readingAheadFor(board_).secondThread) {
    reading_.secondThread = true;
    startListingsAhead();
  }
  return status;
}

// The listings of the steps ahead shared between the threads, in turn: one
// for the second thread, one for the scan's own, which also does the
// table's work for both (what the second thread sifted out of its own
// costs it nothing). A step waits for its share while the second thread
// holds as many listings as it has slots. A listing whose name has a
// separator in it is walked from its path, on the scan's thread.
void ListingsAhead::startListingsAhead() {
  tableSeen_.floor.store(source_.table->floor(), std::memory_order_relaxed);
  fill(2 * RecordFileAhead::kFiles);
  for (Queued& queued : queue_) {
    if (queued.step.kind != Step::kArea) return;
    if (queued.reader != Reader::kUnshared) continue;
    bool second = shared_ % 2 == 0;
    if (second && listingAhead_.waiting() == RecordFileAhead::kFiles) return;
    ++shared_;
    std::string name = ListingsInTurn::listingName(queued.step);
    if (!second || name.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos) {
      queued.reader = Reader::kOwnThread;
      continue;
    }
    queued.reader = Reader::kSecondThread;
    listingAhead_.start(name, source_.dataPath + name, kDirRecordSize, kReadAheadBytes, keepEntering, &tableSeen_);
  }
}

// The rules are asked again after each listing until the device is asked.
void ListingsAhead::scanned(const RecordFile& listing) {
  if (reading_.askDevice) return;
  board_.fromDeviceInARow = listing.cameFromDevice() ? board_.fromDeviceInARow + 1 : 0;
  if (!readingAheadFor(board_).askDevice) return;
  reading_.askDevice = true;
  fill();
}

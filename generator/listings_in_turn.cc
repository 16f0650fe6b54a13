/*
 * Walks the area records one at a time and stops at each one the selection accepts; its listing is
 * opened only when the caller passes that step to open.
 */
#include "generator/listings_in_turn.h"

#include <utility>

std::string ListingsInTurn::listingName(const Step& step) {
  return std::string(step.area.listName.view()) + kListingExtension;
}

// The records up to the next selected area, or to the failure or the end.
SelectedListings::Step ListingsInTurn::next() {
  Step step;
  while (!reachedEnd_ && !source_.areas->atEnd()) {
    // Counted before the read, so a failed record and the selected one are included: two passed
    // over, then one selected, gives 3.
    ++step.recordsPassed;
    const uint8_t* record;
    Status status = source_.areas->next(&record);
    if (!status.ok()) {
      step.kind = Step::kFailure;
      step.failure = status;
      // After a failure, later calls skip the loop and return kEnd.
      reachedEnd_ = true;
      return step;
    }
    step.area = AreaRecord::decode(record);
    if (source_.selects(step.area)) {
      step.kind = Step::kArea;
      return step;
    }
  }
  reachedEnd_ = true;
  return step;
}

Status ListingsInTurn::open(const Step& step, RecordFile** listing, std::string* dosPath) {
  std::string name = listingName(step);
  *dosPath = source_.dataPath + name;
  *listing = &listing_;
  if (source_.listingsInData) return listing_.open(*source_.data, name, *dosPath, kDirRecordSize);
  return listing_.open(*dosPath, kDirRecordSize, source_.data);
}

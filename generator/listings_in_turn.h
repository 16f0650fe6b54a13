// The selected listings read in their turn on the scan's thread: FBASES.DAT
// read record by record, and the listing of each selected area opened when
// the scan reaches it. The definition of what every reader gives
// (generator/selected_listings.h).
#ifndef VARNO_GENERATOR_LISTINGS_IN_TURN_H
#define VARNO_GENERATOR_LISTINGS_IN_TURN_H

#include <string>

#include "generator/selected_listings.h"
#include "platform/record_file.h"

class ListingsInTurn : public SelectedListings {
 public:
  explicit ListingsInTurn(ListingsSource source) : source_(std::move(source)) {}

  Step next() override;
  Status open(const Step& step, RecordFile** listing, std::string* dosPath) override;

  // The listing's name in the data directory: the area's listName and .DIR.
  static std::string listingName(const Step& step);

 private:
  ListingsSource source_;
  RecordFile listing_;
  bool reachedEnd_ = false;
};

#endif

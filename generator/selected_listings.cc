#include "generator/selected_listings.h"

#include <limits>
#include <utility>

#include "generator/listings_ahead.h"
#include "generator/listings_in_turn.h"

namespace {

// A listing of two 64 KiB blocks or more (platform/record_file.h).
constexpr uint64_t kLargeListing = 128 << 10;

}  // namespace

// Reading ahead never changes what the scan gives, only how long it takes.
// - The device is asked for the listings ahead once two files in a row came
//   from it: one alone may be a page of a cached file that the system
//   would read ahead again anyway, for which a read that may not wait also
//   answers EAGAIN.
// - A second thread reads every other listing once a listing of two blocks
//   or more has shown a board worth it, where a second core may run that
//   thread: a warm page cache gives its bytes no faster than one core
//   copies them.
// - Neither where the listings are not names of the data directory (a data
//   path with no room for its separator): each is walked from its path.
ReadingAhead readingAheadFor(const BoardSeen& board) {
  ReadingAhead reading;
  if (!board.listingsInData) return reading;
  reading.askDevice = board.fromDeviceInARow >= 2;
  reading.secondThread = board.twoCores && board.largestListing >= kLargeListing;
  return reading;
}

std::unique_ptr<SelectedListings> selectedListings(ListingsReader reader, ListingsSource source) {
  if (reader == ListingsReader::kForTheBoard) {
    // Whether the rules could turn anything on for this board at all.
    BoardSeen most{source.listingsInData, true, 2, std::numeric_limits<uint64_t>::max()};
    ReadingAhead reading = readingAheadFor(most);
    bool ahead = reading.askDevice || reading.secondThread;
    reader = ahead ? ListingsReader::kAhead : ListingsReader::kInTurn;
  }
  if (reader == ListingsReader::kInTurn) return std::make_unique<ListingsInTurn>(std::move(source));
  return std::make_unique<ListingsAhead>(std::move(source));
}

// The selected areas of FBASES.DAT in its record order, each with its
// listing open: what the scan reads. Two readers give it, with the same
// steps, the same failures at the same step and, of every listing, at least
// the records that can still enter the table: ListingsInTurn
// (generator/listings_in_turn.h), which opens each listing in its turn on
// the scan's thread and is the definition, and ListingsAhead
// (generator/listings_ahead.h), which reads listings before their turn on
// a board read from the device or of large listings. selectedListings, at
// the end, chooses between them.
#ifndef VARNO_GENERATOR_SELECTED_LISTINGS_H
#define VARNO_GENERATOR_SELECTED_LISTINGS_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/records.h"
#include "generator/top_table.h"
#include "platform/directory.h"
#include "platform/record_file.h"
#include "platform/status.h"

class SelectedListings {
 public:
  // Whether an area of FBASES.DAT is to be scanned.
  using Selects = std::function<bool(const AreaRecord& area)>;

  // One step of the scan: the records of FBASES.DAT read to reach it, then
  // a selected area, FBASES.DAT's read failure, or its end. The caller
  // looks at the signal once for each record passed, so that a signal
  // ends the scan at the record it came at, as a scan that read FBASES.DAT
  // one record at a time would.
  struct Step {
    enum Kind { kArea, kFailure, kEnd } kind = kEnd;
    uint32_t recordsPassed = 0;  // this step's record included, when it has one
    Status failure;              // of a kFailure step
    AreaRecord area;             // of a kArea step
  };

  virtual ~SelectedListings() = default;

  // The next step; after a kFailure or kEnd step, kEnd steps only.
  virtual Step next() = 0;
  // Opens the listing of step, the kArea step that next gave last: *listing
  // is the open listing, read from its first record, until the next call
  // of next; *dosPath is its DOS path, as the error lines name it. Fails as
  // opening the listing in its turn fails.
  virtual Status open(const Step& step, RecordFile** listing, std::string* dosPath) = 0;
};

// What the listings are read from.
struct ListingsSource {
  RecordFile* areas = nullptr;  // FBASES.DAT, open and not yet read
  Directory* data = nullptr;    // the data directory, open for the run
  // The data directory's DOS path. When listingsInData, it ends in a
  // separator and each listing is its name in data; otherwise each listing
  // is walked from its own DOS path.
  std::string dataPath;
  bool listingsInData = false;
  SelectedListings::Selects selects;
  // The table the listings are offered to: a listing read ahead leaves out
  // the records that its floor already keeps out (TopTable::keepEntering).
  const TopTable* table = nullptr;
};

// What the scan knows of the board at some point of the scan.
struct BoardSeen {
  bool listingsInData = false;
  // The file system takes calls from a second thread, and the process may
  // run on two cores at once.
  bool twoCores = false;
  // Files in a row whose first read found its bytes outside the page cache
  // (EAGAIN from a read that may not wait), FBASES.DAT the first of them.
  int fromDeviceInARow = 0;
  uint64_t largestListing = 0;  // in bytes, of those opened on the scan's thread
};

// How far the scan reads ahead of its turn on such a board.
struct ReadingAhead {
  bool askDevice = false;     // the next 16 listings asked of the device
  bool secondThread = false;  // every other listing read on a second thread
};

// The rules of reading ahead, in one place: what a board seen so far calls
// for. A reader asks again as it sees more, and once something is on, it
// stays on (generator/selected_listings.cc).
ReadingAhead readingAheadFor(const BoardSeen& board);

enum class ListingsReader {
  kForTheBoard,  // ListingsAhead where readingAheadFor may turn it on, else ListingsInTurn
  kInTurn,
  kAhead,
};

// The reader of the listings; FBASES.DAT, the data directory and the table
// stay open and in place while it is used.
std::unique_ptr<SelectedListings> selectedListings(ListingsReader reader, ListingsSource source);

#endif

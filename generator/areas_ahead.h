// The selected areas of FBASES.DAT in their order, each with its listing:
// on a board read from the device (a cold page cache, as for the nightly
// run), the next few listings are asked of the device before their turn
// (platform/read_ahead.h), so that it reads several at once while one is
// scanned. What
// the scan does with them, and all a user sees, stays in FBASES.DAT's order:
// the signal is looked at once per record as it is reached, a listing that
// cannot be opened fails at its own turn, after the areas before it, and
// FBASES.DAT's own read error comes after every area before it.
#ifndef VARNO_GENERATOR_AREAS_AHEAD_H
#define VARNO_GENERATOR_AREAS_AHEAD_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "board/records.h"
#include "generator/top_table.h"
#include "platform/directory.h"
#include "platform/read_ahead.h"
#include "platform/record_file.h"
#include "platform/record_file_ahead.h"
#include "platform/status.h"

class AreasAhead {
 public:
  // Whether an area of FBASES.DAT is to be scanned.
  using Selects = std::function<bool(const AreaRecord& area)>;
  // listingsIn: the data directory's DOS path, ending in a separator, when
  // the listings are names in data; "" when each is walked from its path.
  // The listings read on the second thread come without the records that
  // could no longer enter table by then.
  AreasAhead(RecordFile& areas, Directory& data, std::string dataPath, bool listingsInData, Selects selects,
             const TopTable& table);

  // One step of the scan: the records of FBASES.DAT passed over before it
  // (each a look at the signal), then a selected area, FBASES.DAT's read
  // failure, or its end.
  struct Step {
    enum Kind { kArea, kFailure, kEnd } kind = kEnd;
    uint32_t recordsPassed = 0;  // records reached, this one included when it is one
    Status failure;
    AreaRecord area;
    // Which thread reads its listing, on a board worth two.
    enum Ahead { kUnshared, kOwnThread, kSecondThread } ahead = kUnshared;
  };
  Step next();

  // Opens the step's listing: *file is the listing, open, until the next
  // step's.
  Status openListing(const Step& step, RecordFile** file, std::string* dosPath);
  // Whether the listing just scanned came from the device. Two files in a
  // row that did (FBASES.DAT among them) tell of a board read from the
  // device, and from then on the listings ahead are asked for: one alone
  // may be a page of a cached file that the system would read ahead
  // again, for which a read that may not wait answers the same.
  void listingRead(bool fromDevice);

 private:
  void fill(size_t least = 1);
  Step readStep();
  void startListingsAhead();
  static size_t keepEntering(uint8_t* records, size_t count, const void* table);

  static constexpr size_t kListingsAhead = 16;
  // A listing of two blocks or more (platform/record_file.h) tells of a
  // board whose listings are worth a second thread: from then on, listings
  // ahead are read on it while this one is scanned, at most the first
  // 512 KiB of each.
  static constexpr uint64_t kSecondThreadFrom = 128 << 10;
  static constexpr size_t kReadAheadBytes = 512 << 10;
  RecordFile& areas_;
  Directory& data_;
  std::string dataPath_;
  bool listingsInData_;
  Selects selects_;
  std::deque<Step> queue_;
  const TopTable& table_;
  // The table as the second thread sees it: its rows, and its floor a step
  // behind.
  struct TableSeen {
    std::atomic<uint16_t> floor = 0;
    int rows = 0;
  } tableSeen_;
  RecordFile listing_;
  RecordFileAhead listingAhead_;
  ReadAhead readAhead_;
  bool readingAhead_ = false;
  bool twoThreadsAsked_ = false;
  bool twoThreads_ = false;
  uint64_t shared_ = 0;  // steps shared between the threads
  int fromDeviceInARow_ = 0;
  bool areasCounted_ = false;
  bool reachedEnd_ = false;
};

#endif

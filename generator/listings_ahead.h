// The selected listings read ahead of their turn, where readingAheadFor
// (generator/selected_listings.h) turns it on: on a board read from the
// device (a cold page cache, as for the nightly run) the next 16 listings
// are asked of the device (platform/read_ahead.h), so that it reads several
// at once while one is scanned; on a board of large listings every other
// listing is opened and read on a second thread
// (platform/record_file_ahead.h) while the scan's thread scans the one
// before. The steps, the listings and their failures are ListingsInTurn's:
// they are taken from one, in FBASES.DAT's order, and every listing that is
// not read on the second thread is opened by it in its turn.
#ifndef VARNO_GENERATOR_LISTINGS_AHEAD_H
#define VARNO_GENERATOR_LISTINGS_AHEAD_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "generator/listings_in_turn.h"
#include "generator/selected_listings.h"
#include "platform/read_ahead.h"
#include "platform/record_file.h"
#include "platform/record_file_ahead.h"

class ListingsAhead : public SelectedListings {
 public:
  explicit ListingsAhead(ListingsSource source);

  Step next() override;
  Status open(const Step& step, RecordFile** listing, std::string* dosPath) override;

 private:
  // Which thread opens a step's listing, once the second thread runs.
  enum class Reader { kUnshared, kOwnThread, kSecondThread };
  struct Queued {
    Step step;
    Reader reader = Reader::kUnshared;
  };
  void fill(size_t least = 1);
  void scanned(const RecordFile& listing);
  void startListingsAhead();
  static size_t keepEntering(uint8_t* records, size_t count, const void* table);

  static constexpr size_t kListingsAhead = 16;
  // At most the first 512 KiB of a listing is read on the second thread;
  // the scan's thread reads the rest from the file.
  static constexpr size_t kReadAheadBytes = 512 << 10;
  ListingsSource source_;
  ListingsInTurn inTurn_;
  BoardSeen board_;
  ReadingAhead reading_;
  std::deque<Queued> queue_;
  Reader current_ = Reader::kUnshared;  // of the step next gave last
  const RecordFile* scanning_ = nullptr;  // the listing open gave last
  bool areasCounted_ = false;
  bool reachedEnd_ = false;
  // The table as the second thread sees it: its rows, and its floor as the
  // scan's thread last published it, each time it starts listings. The
  // floor only rises, so an older one keeps in a record that the table will
  // not take, never leaves out one that it would: a relaxed load is enough.
  struct TableSeen {
    std::atomic<uint16_t> floor = 0;
    int rows = 0;
  } tableSeen_;
  uint64_t shared_ = 0;  // steps shared between the threads
  RecordFileAhead listingAhead_;
  ReadAhead readAhead_;
};

#endif

// The ranked table of the most downloaded files met during a scan, best
// first. It copies what it keeps and never allocates.
#ifndef VARNO_GENERATOR_TOP_TABLE_H
#define VARNO_GENERATOR_TOP_TABLE_H

#include <array>
#include <cstdint>

#include "board/counted.h"

constexpr int kTopRows = 99;

struct TopEntry {
  AreaNameString areaName;  // the area the file lies in
  NameString fileName;
  // The download count as the listing file holds it, unsigned: a file with
  // 40000 downloads ranks above one with 30000.
  uint16_t count = 0;
};

class TopTable {
 public:
  TopTable();

  // Empties every row and puts rows 1 to n in use; n is held to 0..99, so an N
  // of 0 or less takes no file at all and one above 99 uses all 99 rows.
  void reset(int n);
  // Takes the file in when its count beats the last row in use. Among equal
  // counts the file offered first ranks higher, so a file whose count equals
  // the last row's does not enter a full table.
  void offer(const AreaNameString& areaName, const NameString& fileName, uint16_t downloads);
  // Whether offer would take a file with this count in: the one comparison
  // most records end at, so a caller can skip decoding the rest.
  bool wouldTake(uint16_t downloads) const {
    return rows_ > 0 && downloads > counts_[rows_ - 1];
  }

  int rowsInUse() const { return rows_; }
  // Row i, 1 to 99, in rank order. Rows no file reached are empty with a
  // count of 0.
  const TopEntry& row(int i) const { return entries_[order_[i - 1]]; }

 private:
  // Rows are ranked through order_ (rank to slot), so taking a file in
  // moves at most N one-byte slot numbers, never whole rows.
  std::array<TopEntry, kTopRows> entries_;
  std::array<uint8_t, kTopRows> order_;
  // The counts again, in rank order: finding a new file's rank reads these
  // 198 bytes, by halving, instead of one row per rank.
  std::array<uint16_t, kTopRows> counts_{};
  int rows_ = 0;
};

#endif

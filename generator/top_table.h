// The ranked table of the most downloaded files met during a scan, best
// first. It copies what it keeps and never allocates.
#ifndef VARNO_GENERATOR_TOP_TABLE_H
#define VARNO_GENERATOR_TOP_TABLE_H

#include <array>
#include <cstddef>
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
  // The area whose files the next offerRecords calls hand over.
  void startArea(const AreaNameString& areaName);
  // Offers count listing records in a row (kDirRecordSize bytes each), in
  // the order they lie in the file, all of the area last started. The rows
  // come out as if each record were offered by offer in turn; the work is
  // one merge into the rows per 512 records.
  void offerRecords(const uint8_t* records, size_t count);
  // Takes the file in when its count beats the last row in use. Among equal
  // counts the file offered first ranks higher, so a file whose count equals
  // the last row's does not enter a full table.
  void offer(const AreaNameString& areaName, const NameString& fileName, uint16_t downloads);

  int rowsInUse() const { return rows_; }
  // The table's floor: the highest count that can no longer enter, which is
  // the last row's count (0 while a row is empty) and only rises as files
  // enter; 0xFFFF when no row is in use, so that nothing enters.
  uint16_t floor() const { return rows_ > 0 ? ranked_[rows_ - 1].count : 0xFFFF; }
  // The sift of a listing read on another thread, where the table itself
  // cannot be looked at. records holds count listing records of one area
  // in file order; floor and rows are a table's floor and rows in use as
  // they were at some moment of the scan before these records are offered
  // (the floor only rises after it). Moves to the front of records, in
  // place and in their order, every record that such a table may still
  // take, and returns how many that is. Left out are the records whose
  // count is at most floor, and those below the listing's own best rows
  // (by count, then by file order): those rows would rank above them in any
  // table. Offering the records kept gives the same rows as offering all.
  static size_t keepEntering(uint8_t* records, size_t count, uint16_t floor, int rows);
  // Row i, 1 to 99, in rank order. Rows no file reached are empty with a
  // count of 0.
  TopEntry row(int i) const;

 private:
  // Whether offer takes a file with this count in.
  bool wouldTake(uint16_t downloads) const { return rows_ > 0 && downloads > ranked_[rows_ - 1].count; }
  // A row names its area by a slot in areas_: a listing's files share one
  // area name, which is copied once per area, not once per file.
  struct Ranked {
    uint16_t count = 0;
    uint8_t area = 0;
    NameString fileName;
  };
  // Candidates of one merge: the count above, the position in the batch
  // below it inverted, so that sorting the keys downwards ranks by count and
  // then by the order the files were offered in.
  static uint32_t candidateKey(uint16_t count, size_t position) {
    return static_cast<uint32_t>(count) << 16 | static_cast<uint32_t>(0xFFFF - position);
  }
  static size_t candidatePosition(uint32_t key) { return 0xFFFF - (key & 0xFFFF); }
  // Records looked at per merge: a 64 KiB block of listing records is one
  // batch, and a batch's positions fit the low half of a candidate key.
  static constexpr size_t kBatch = 512;
  // The highest count of each segment of a batch.
  static constexpr size_t kSegment = 32;
  struct Maxima {
    uint16_t segment[kBatch / kSegment];
  };
  // Fills *maxima and returns the highest count of the batch's records.
  static uint16_t findMaxima(const uint8_t* first, size_t batch, Maxima* maxima);
  // The highest count of the records before end, and of those from start.
  static uint16_t highestBefore(const uint8_t* first, const Maxima& maxima, size_t end);
  static uint16_t highestFrom(const uint8_t* first, size_t batch, const Maxima& maxima, size_t start);
  // When the order of the batch's counts ranks its best, rising to its end
  // or falling from its start, writes the keys of those that may enter,
  // best first, at most rows_ of them, and their number to *found; false
  // for any other batch (the keys written are then of no use).
  bool rankRising(const uint8_t* first, size_t batch, const Maxima& maxima, uint32_t* keys, size_t* found) const;
  bool rankFalling(const uint8_t* first, size_t batch, const Maxima& maxima, uint32_t* keys, size_t* found) const;
  // Writes the keys of the batch's records that may enter, in file order;
  // returns how many.
  size_t collectCandidates(const uint8_t* first, size_t batch, uint32_t* keys) const;
  // Puts the best rows_ of the keys, which are in file order, first, best
  // first; returns how many that is.
  size_t rankCandidates(uint32_t* keys, size_t found) const;
  // Merges keys ranked best first, at most rows_ of them, into the rows.
  // copyName(position, &name) writes the file name of the candidate at that
  // position of the batch.
  template <typename CopyName>
  void merge(const uint32_t* keys, size_t found, CopyName copyName);

  std::array<Ranked, kTopRows> ranked_;
  // 99 rows name at most 99 areas; the 100th slot is always free for the
  // area being scanned.
  std::array<AreaNameString, kTopRows + 1> areas_;
  uint8_t currentArea_ = 0;
  int rows_ = 0;
};

#endif

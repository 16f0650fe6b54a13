#include "generator/top_table.h"

#include <algorithm>
#include <functional>

#include "board/records.h"

namespace {

// Records looked at per merge: a 64 KiB block of listing records is one
// batch, and a batch's positions fit the low half of a candidate key.
constexpr size_t kBatch = 512;

}  // namespace

TopTable::TopTable() { reset(0); }

void TopTable::reset(int n) {
  rows_ = std::clamp(n, 0, kTopRows);
  ranked_.fill(Ranked{});
  areas_.fill(AreaNameString{});
  currentArea_ = 0;
}

void TopTable::startArea(const AreaNameString& areaName) {
  std::array<bool, kTopRows + 1> used{};
  for (int r = 0; r < rows_; ++r) {
    if (ranked_[r].count > 0) used[ranked_[r].area] = true;
  }
  currentArea_ = static_cast<uint8_t>(std::find(used.begin(), used.end(), false) - used.begin());
  areas_[currentArea_] = areaName;
}

void TopTable::offerRecords(const uint8_t* records, size_t count) {
  for (size_t start = 0; start < count && rows_ > 0; start += kBatch) {
    size_t batch = std::min(kBatch, count - start);
    const uint8_t* first = records + start * kDirRecordSize;
    uint32_t keys[kBatch];
    size_t found = collectCandidates(first, batch, keys);
    if (found == 0) continue;
    merge(keys, found, [first](size_t i, NameString* name) { DirRecord::copyFileName(first + i * kDirRecordSize, name); });
  }
}

// Writes the key of every record that may still enter and returns how many.
// Only those that beat the last row can, which costs no branch the counts
// could mislead. When the counts rise through the batch, nearly every record
// beats the last row, yet only the best rows_ of the batch enter: so the
// batch is read from the end that looks higher, and once rows_ candidates
// are in, a record that is beaten by all of them is not kept either.
size_t TopTable::collectCandidates(const uint8_t* first, size_t batch, uint32_t* keys) const {
  auto countAt = [first](size_t i) { return DirRecord::downloads(first + i * kDirRecordSize); };
  const size_t rows = static_cast<size_t>(rows_);
  const uint16_t least = ranked_[rows - 1].count;
  const bool fromEnd = countAt(batch - 1) > countAt(0);
  auto take = [&](size_t& found, size_t i, uint32_t below) {
    uint16_t downloads = countAt(i);
    keys[found] = candidateKey(downloads, i);
    found += downloads > below;
  };
  // Pieces of the batch until rows_ candidates are in; the look at found
  // once a piece keeps the loop free of branches on the counts.
  constexpr size_t kPiece = 16;
  size_t found = 0, done = 0;
  while (done < batch && found < rows) {
    size_t end = std::min(batch, done + kPiece);
    if (fromEnd) {
      for (size_t k = done; k < end; ++k) take(found, batch - 1 - k, least);
    } else {
      for (size_t k = done; k < end; ++k) take(found, k, least);
    }
    done = end;
  }
  if (done == batch) return found;
  // At least rows_ candidates have a count of lowest or more. Read after
  // them, a record of a lower count is beaten by all of them, as is one of
  // the same count that lies later in the batch; one that lies earlier
  // ranks above those of its count and may enter.
  uint32_t lowestKey = *std::min_element(keys, keys + found);
  uint16_t lowest = static_cast<uint16_t>(lowestKey >> 16);
  uint32_t below = fromEnd ? lowest - 1u : lowest;
  if (below < least) below = least;
  if (fromEnd) {
    for (size_t k = done; k < batch; ++k) take(found, batch - 1 - k, below);
  } else {
    for (size_t k = done; k < batch; ++k) take(found, k, below);
  }
  return found;
}

void TopTable::offer(const AreaNameString& areaName, const NameString& fileName, uint16_t downloads) {
  if (!wouldTake(downloads)) return;
  if (!(areas_[currentArea_] == areaName)) startArea(areaName);
  // Below every row whose count is at least its own; the last row leaves.
  auto place = std::find_if(ranked_.begin(), ranked_.begin() + rows_,
                            [downloads](const Ranked& row) { return row.count < downloads; });
  std::copy_backward(place, ranked_.begin() + rows_ - 1, ranked_.begin() + rows_);
  place->count = downloads;
  place->area = currentArea_;
  place->fileName = fileName;
}

// Ranks the batch's candidates, keeps the best rows_ of them, and merges
// that list into the rows: a row already held stays above a candidate of
// the same count, as it was offered first.
template <typename CopyName>
void TopTable::merge(uint32_t* keys, size_t found, CopyName copyName) {
  size_t rows = static_cast<size_t>(rows_);
  if (found > rows) {
    std::nth_element(keys, keys + rows - 1, keys + found, std::greater<>());
    found = rows;
  }
  std::sort(keys, keys + found, std::greater<>());
  auto countOf = [&](size_t taken) { return static_cast<uint16_t>(keys[taken] >> 16); };
  // The rows that stay and the candidates that enter, counted from the top:
  // then the merge runs from the last row upwards, in place, as a held row
  // only ever moves down.
  size_t kept = 0, taken = 0;
  while (kept + taken < rows) {
    bool enters = taken < found && countOf(taken) > ranked_[kept].count;
    taken += enters;
    kept += !enters;
  }
  for (size_t r = rows; taken > 0 && r-- > 0;) {
    // The later of the two lowest: a held row is above a candidate of its
    // count.
    if (kept > 0 && ranked_[kept - 1].count < countOf(taken - 1)) {
      ranked_[r] = ranked_[--kept];
    } else {
      Ranked& row = ranked_[r];
      --taken;
      row.count = countOf(taken);
      row.area = currentArea_;
      copyName(candidatePosition(keys[taken]), &row.fileName);
    }
  }
}

TopEntry TopTable::row(int i) const {
  const Ranked& ranked = ranked_[i - 1];
  TopEntry entry;
  if (ranked.count == 0) return entry;
  entry.areaName = areas_[ranked.area];
  entry.fileName = ranked.fileName;
  entry.count = ranked.count;
  return entry;
}

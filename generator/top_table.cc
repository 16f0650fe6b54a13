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
    uint16_t least = ranked_[rows_ - 1].count;
    // Every record is written as a key; only those that beat the last row
    // stay, which costs no branch the counts could mislead.
    uint32_t keys[kBatch];
    size_t found = 0;
    for (size_t i = 0; i < batch; ++i) {
      uint16_t downloads = DirRecord::downloads(first + i * kDirRecordSize);
      keys[found] = candidateKey(downloads, i);
      found += downloads > least;
    }
    if (found == 0) continue;
    merge(keys, found, [first](size_t i, NameString* name) { DirRecord::copyFileName(first + i * kDirRecordSize, name); });
  }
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
  // Rows at or above the best candidate's count do not move.
  uint16_t best = static_cast<uint16_t>(keys[0] >> 16);
  size_t start = 0;
  while (start < rows && ranked_[start].count >= best) ++start;
  std::array<Ranked, kTopRows> held;
  std::copy(ranked_.begin() + start, ranked_.begin() + rows, held.begin());
  size_t kept = 0, taken = 0;
  for (size_t r = start; r < rows; ++r) {
    uint16_t count = taken < found ? static_cast<uint16_t>(keys[taken] >> 16) : 0;
    if (count > held[kept].count) {
      Ranked& row = ranked_[r];
      row.count = count;
      row.area = currentArea_;
      copyName(candidatePosition(keys[taken]), &row.fileName);
      ++taken;
    } else {
      ranked_[r] = held[kept++];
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

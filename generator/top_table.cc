#include "generator/top_table.h"

#include <algorithm>
#include <cstring>

TopTable::TopTable() { reset(0); }

void TopTable::reset(int n) {
  rows_ = std::clamp(n, 0, kTopRows);
  for (int i = 0; i < kTopRows; ++i) {
    order_[i] = static_cast<uint8_t>(i);
    entries_[i] = TopEntry{};
    counts_[i] = 0;
  }
}

void TopTable::offer(const AreaNameString& areaName, const NameString& fileName, uint16_t downloads) {
  if (!wouldTake(downloads)) return;

  // The new file goes below every row whose count is at least its own: the
  // first rank whose count is below it.
  auto below = std::upper_bound(counts_.begin(), counts_.begin() + rows_, downloads,
                                [](uint16_t d, uint16_t count) { return d > count; });
  int rank = static_cast<int>(below - counts_.begin());

  // The file in the last row leaves; its slot takes the new one.
  uint8_t slot = order_[rows_ - 1];
  size_t moved = static_cast<size_t>(rows_ - 1 - rank);
  std::memmove(&order_[rank + 1], &order_[rank], moved);
  std::memmove(&counts_[rank + 1], &counts_[rank], moved * sizeof counts_[0]);
  order_[rank] = slot;
  counts_[rank] = downloads;
  TopEntry& entry = entries_[slot];
  entry.areaName = areaName;
  entry.fileName = fileName;
  entry.count = downloads;
}

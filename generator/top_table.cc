#include "generator/top_table.h"

#include <algorithm>
#include <cstring>

TopTable::TopTable() {
  for (int i = 0; i < kTopRows; ++i) order_[i] = static_cast<uint8_t>(i);
}

void TopTable::reset(int n) {
  rows_ = std::clamp(n, 0, kTopRows);
  for (int i = 0; i < kTopRows; ++i) {
    order_[i] = static_cast<uint8_t>(i);
    entries_[i] = TopEntry{};
  }
}

void TopTable::offer(const AreaNameString& areaName, const NameString& fileName, uint16_t downloads) {
  if (!wouldTake(downloads)) return;

  // The new file goes below every row whose count is at least its own.
  int rank = rows_ - 1;
  while (rank > 0 && entries_[order_[rank - 1]].count < downloads) --rank;

  // The file in the last row leaves; its slot takes the new one.
  uint8_t slot = order_[rows_ - 1];
  std::memmove(&order_[rank + 1], &order_[rank], static_cast<size_t>(rows_ - 1 - rank));
  order_[rank] = slot;
  TopEntry& entry = entries_[slot];
  entry.areaName = areaName;
  entry.fileName = fileName;
  entry.count = downloads;
}

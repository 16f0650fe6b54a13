#include "generator/top_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <utility>

#include "board/records.h"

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

size_t TopTable::keepEntering(uint8_t* records, size_t count, uint16_t floor, int rows) {
  // The counts of the records kept, in a buffer of the calling thread's
  // own that stays allocated from call to call, and how many of them have
  // each high byte.
  thread_local std::vector<uint16_t> kept;
  kept.resize(count);
  std::array<uint32_t, 256> highs{};
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    uint8_t* record = records + i * kDirRecordSize;
    uint16_t downloads = DirRecord::downloads(record);
    if (downloads <= floor) continue;
    if (n != i) std::memcpy(records + n * kDirRecordSize, record, kDirRecordSize);
    kept[n++] = downloads;
    ++highs[downloads >> 8];
  }
  size_t wanted = rows > 0 ? static_cast<size_t>(rows) : 0;
  if (n <= wanted) return n;
  // Of more than rows records, the best rows by count and then by their
  // order: all above the count of the rows-th best, and of those that have
  // it the first. That count is found by the high bytes' histogram, then
  // by one of the low bytes of the counts in its high byte's bucket.
  int high = 255;
  size_t above = 0;
  for (; above + highs[high] < wanted; --high) above += highs[high];
  std::array<uint32_t, 256> lows{};
  for (size_t i = 0; i < n; ++i) {
    if ((kept[i] >> 8) == high) ++lows[kept[i] & 0xFF];
  }
  int low = 255;
  for (; above + lows[low] < wanted; --low) above += lows[low];
  uint16_t lowest = static_cast<uint16_t>(high << 8 | low);
  size_t equalsLeft = wanted - above;
  size_t best = 0;
  for (size_t i = 0; i < n; ++i) {
    if (kept[i] < lowest || (kept[i] == lowest && equalsLeft == 0)) continue;
    if (kept[i] == lowest) --equalsLeft;
    if (best != i) std::memcpy(records + best * kDirRecordSize, records + i * kDirRecordSize, kDirRecordSize);
    ++best;
  }
  return best;
}

void TopTable::offerRecords(const uint8_t* records, size_t count) {
  for (size_t start = 0; start < count && rows_ > 0; start += kBatch) {
    size_t batch = std::min(kBatch, count - start);
    const uint8_t* first = records + start * kDirRecordSize;
    // Most blocks of a long scan hold no file that beats the last row: one
    // look at each count tells, without a key written or a branch taken.
    Maxima maxima;
    if (findMaxima(first, batch, &maxima) <= ranked_[rows_ - 1].count) continue;
    uint32_t keys[kBatch];
    size_t found = 0;
    if (!rankRising(first, batch, maxima, keys, &found) && !rankFalling(first, batch, maxima, keys, &found)) {
      found = collectCandidates(first, batch, keys);
      found = rankCandidates(keys, found);
    }
    merge(keys, found, [first](size_t i, NameString* name) { DirRecord::copyFileName(first + i * kDirRecordSize, name); });
  }
}

uint16_t TopTable::findMaxima(const uint8_t* first, size_t batch, Maxima* maxima) {
  auto countAt = [first](size_t i) { return DirRecord::downloads(first + i * kDirRecordSize); };
  uint16_t highest = 0;
  for (size_t s = 0; s * kSegment < batch; ++s) {
    size_t i = s * kSegment, end = std::min(batch, i + kSegment);
    // Four maxima, so that the loads need not wait for each other's compare.
    uint16_t a = 0, b = 0, c = 0, d = 0;
    for (; i + 4 <= end; i += 4) {
      a = std::max(a, countAt(i));
      b = std::max(b, countAt(i + 1));
      c = std::max(c, countAt(i + 2));
      d = std::max(d, countAt(i + 3));
    }
    for (; i < end; ++i) a = std::max(a, countAt(i));
    maxima->segment[s] = std::max(std::max(a, b), std::max(c, d));
    highest = std::max(highest, maxima->segment[s]);
  }
  return highest;
}

uint16_t TopTable::highestBefore(const uint8_t* first, const Maxima& maxima, size_t end) {
  uint16_t highest = 0;
  size_t s = 0;
  for (; (s + 1) * kSegment <= end; ++s) highest = std::max(highest, maxima.segment[s]);
  for (size_t i = s * kSegment; i < end; ++i) highest = std::max(highest, DirRecord::downloads(first + i * kDirRecordSize));
  return highest;
}

uint16_t TopTable::highestFrom(const uint8_t* first, size_t batch, const Maxima& maxima, size_t start) {
  uint16_t highest = 0;
  size_t s = (start + kSegment - 1) / kSegment;
  for (size_t i = start; i < std::min(batch, s * kSegment); ++i) {
    highest = std::max(highest, DirRecord::downloads(first + i * kDirRecordSize));
  }
  for (; s * kSegment < batch; ++s) highest = std::max(highest, maxima.segment[s]);
  return highest;
}

// Where the counts rise towards the end, the best lie there: the runs of
// equal counts from the last one back, each run in file order, are the
// ranking as long as each run's count is below the one after it. Whatever
// lies before the runs taken must then rank below them all, which the
// maxima of its segments tell without a look at its order.
bool TopTable::rankRising(const uint8_t* first, size_t batch, const Maxima& maxima, uint32_t* keys,
                          size_t* found) const {
  auto countAt = [first](size_t i) { return DirRecord::downloads(first + i * kDirRecordSize); };
  const size_t rows = static_cast<size_t>(rows_);
  const uint16_t least = ranked_[rows - 1].count;
  size_t taken = 0, end = batch;
  uint16_t lowest = 0;  // the count of the last run taken
  while (end > 0 && taken < rows) {
    uint16_t downloads = countAt(end - 1);
    if (downloads <= least) break;
    if (taken > 0 && downloads >= lowest) return false;
    size_t start = end - 1;
    while (start > 0 && countAt(start - 1) == downloads) --start;
    size_t stop = std::min(end, start + (rows - taken));
    for (size_t i = start; i < stop; ++i) keys[taken++] = candidateKey(downloads, i);
    lowest = downloads;
    end = start;
  }
  // A full list leaves out what its last run beats, and also an equal
  // count before that run, which would rank above the run; a list that is
  // not full only what cannot enter at all.
  uint16_t bound = taken == rows ? static_cast<uint16_t>(lowest - 1) : least;
  *found = taken;
  return highestBefore(first, maxima, end) <= bound;
}

// Where the counts fall from the start, the first records are the ranking,
// as long as each is at most the one before it; what lies after them must
// then be beaten by the last one taken (an equal count ranks below it), or
// not enter at all when the list is not full.
bool TopTable::rankFalling(const uint8_t* first, size_t batch, const Maxima& maxima, uint32_t* keys,
                           size_t* found) const {
  auto countAt = [first](size_t i) { return DirRecord::downloads(first + i * kDirRecordSize); };
  const size_t rows = static_cast<size_t>(rows_);
  const uint16_t least = ranked_[rows - 1].count;
  size_t taken = 0;
  uint16_t previous = 0xFFFF;
  for (; taken < batch && taken < rows; ++taken) {
    uint16_t downloads = countAt(taken);
    if (downloads <= least) break;
    if (downloads > previous) return false;
    keys[taken] = candidateKey(downloads, taken);
    previous = downloads;
  }
  uint16_t bound = taken == rows ? previous : least;
  *found = taken;
  return highestFrom(first, batch, maxima, taken) <= bound;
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
  if (done < batch) {
    // At least rows_ candidates have a count of lowest or more. Read after
    // them, a record of a lower count is beaten by all of them, as is one
    // of the same count that lies later in the batch; one that lies earlier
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
  }
  if (fromEnd) std::reverse(keys, keys + found);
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

// A few candidates are sorted by comparing them. Many would cost a branch
// the keys mislead for nearly every one, so they are ranked by a counting
// sort on each byte of the count in turn, low byte first: stable, it keeps
// the file order among equal counts, and it never branches on a count.
size_t TopTable::rankCandidates(uint32_t* keys, size_t found) const {
  size_t rows = static_cast<size_t>(rows_);
  constexpr size_t kFew = 32;
  if (found <= kFew) {
    if (found > rows) {
      std::nth_element(keys, keys + rows - 1, keys + found, std::greater<>());
      found = rows;
    }
    std::sort(keys, keys + found, std::greater<>());
    return found;
  }
  // Bins run from the highest byte down, so that the best come first.
  std::array<uint16_t, 256> low{}, high{};
  for (size_t k = 0; k < found; ++k) {
    ++low[0xFF - (keys[k] >> 16 & 0xFF)];
    ++high[0xFF - (keys[k] >> 24)];
  }
  const bool oneHigh = high[0xFF - (keys[0] >> 24)] == found;
  auto toStarts = [](std::array<uint16_t, 256>& bins) {
    uint16_t sum = 0;
    for (uint16_t& bin : bins) sum = static_cast<uint16_t>(sum + std::exchange(bin, sum));
  };
  toStarts(low);
  uint32_t byLow[kBatch];
  for (size_t k = 0; k < found; ++k) byLow[low[0xFF - (keys[k] >> 16 & 0xFF)]++] = keys[k];
  size_t ranked = std::min(found, rows);
  if (oneHigh) {
    std::copy(byLow, byLow + ranked, keys);
    return ranked;
  }
  toStarts(high);
  for (size_t k = 0; k < found; ++k) keys[high[0xFF - (byLow[k] >> 24)]++] = byLow[k];
  return ranked;
}

// Merges the ranked candidates into the rows: a row already held stays
// above a candidate of the same count, as it was offered first.
template <typename CopyName>
void TopTable::merge(const uint32_t* keys, size_t found, CopyName copyName) {
  size_t rows = static_cast<size_t>(rows_);
  if (found == 0) return;
  auto countOf = [&](size_t taken) { return static_cast<uint16_t>(keys[taken] >> 16); };
  // The rows that stay and the candidates that enter, counted from the top:
  // then the merge runs from the last row upwards, in place, as a held row
  // only ever moves down. When even the lowest candidate beats the best
  // row, as for counts that rise through the scan, all of them enter.
  size_t kept = 0, taken = 0;
  if (countOf(found - 1) > ranked_[0].count) {
    taken = found;
    kept = rows - found;
  }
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

// The BBS's records and counted strings as any bytes can hold them: length
// bytes above the capacity, names of every length. Each field is decoded
// from a copy of exactly its own size, so a read past the field is a
// finding; the decoded values are checked against the bytes themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "board/counted.h"
#include "board/records.h"
#include "fuzz/fuzz_support.h"

namespace {

// A heap copy of exactly size bytes, so the sanitizer sees every byte past it.
std::unique_ptr<uint8_t[]> exactCopy(const uint8_t* bytes, size_t size) {
  auto copy = std::make_unique<uint8_t[]>(size);
  std::memcpy(copy.get(), bytes, size);
  return copy;
}

template <int Capacity>
void checkCounted(const uint8_t* field) {
  auto copy = exactCopy(field, Capacity + 1);
  CountedString<Capacity> text = decodeCounted<Capacity>(copy.get());
  size_t expected = field[0] < Capacity ? field[0] : Capacity;
  check(text.length == expected);
  check(std::memcmp(text.chars, field + 1, expected) == 0);
}

void checkArea(const uint8_t* bytes, std::string_view name) {
  auto record = exactCopy(bytes, kAreaRecordSize);
  AreaRecord area = AreaRecord::decode(record.get());
  check(area.areaName.length <= 40 && area.listName.length <= 12);
  check(area.listNameLength == bytes[AreaRecord::kListNameOffset]);
  // Equal exactly when the stored length is the name's and the bytes of
  // the field match; a length above 12 equals nothing.
  uint8_t stored = bytes[AreaRecord::kListNameOffset];
  bool expected = stored <= 12 && stored == name.size() &&
                  std::memcmp(bytes + AreaRecord::kListNameOffset + 1, name.data(), name.size()) == 0;
  check(area.listNameEquals(name) == expected);
  checkCounted<40>(bytes + AreaRecord::kAreaNameOffset);
  checkCounted<12>(bytes + AreaRecord::kListNameOffset);
}

void checkDir(const uint8_t* bytes) {
  auto record = exactCopy(bytes, kDirRecordSize);
  NameString fileName = DirRecord::fileName(record.get());
  check(fileName.length <= 12);
  uint16_t downloads = DirRecord::downloads(record.get());
  check(downloads == (bytes[DirRecord::kDownloadsOffset] | bytes[DirRecord::kDownloadsOffset + 1] << 8));
  checkCounted<12>(bytes + DirRecord::kFileNameOffset);
}

// Storing a text keeps its first Capacity characters; append stops at the
// capacity.
void checkAssign(std::string_view text) {
  NameString name;
  name.assign(text);
  check(name.length == (text.size() < 12 ? text.size() : 12));
  check(name.view() == text.substr(0, name.length));
  size_t before = name.length;
  for (char c : text) name.append(c);
  check(name.length == std::min<size_t>(12, before + text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks how many of the following bytes are the name that
  // every area's listName is compared with; the rest are records.
  if (size < 1) return 0;
  size_t nameLength = data[0] % 16;
  if (nameLength > size - 1) nameLength = size - 1;
  std::string_view name(reinterpret_cast<const char*>(data + 1), nameLength);
  const uint8_t* records = data + 1 + nameLength;
  size_t left = size - 1 - nameLength;

  checkAssign(std::string_view(reinterpret_cast<const char*>(records), left < 40 ? left : 40));
  for (size_t at = 0; at + kAreaRecordSize <= left; at += kAreaRecordSize) checkArea(records + at, name);
  for (size_t at = 0; at + kDirRecordSize <= left; at += kDirRecordSize) checkDir(records + at);
  // A record's name made to equal itself: the comparison must see it.
  if (left >= kAreaRecordSize && records[AreaRecord::kListNameOffset] <= 12) {
    std::string_view own(reinterpret_cast<const char*>(records + AreaRecord::kListNameOffset + 1),
                         records[AreaRecord::kListNameOffset]);
    check(AreaRecord::decode(records).listNameEquals(own));
  }
  return 0;
}

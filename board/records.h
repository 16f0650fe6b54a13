// The BBS's record files: FBASES.DAT (one AreaRecord per area) and one .DIR
// listing per area (one DirRecord per file). Fields are decoded one by one at
// their offsets; the other bytes of a record are never looked at.
#ifndef VARNO_BOARD_RECORDS_H
#define VARNO_BOARD_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/counted.h"

constexpr size_t kAreaRecordSize = 237;
constexpr size_t kDirRecordSize = 146;

// A counted string field: at most capacity characters are taken, whatever
// the length byte says.
template <int Capacity>
CountedString<Capacity> decodeCounted(const uint8_t* field) {
  CountedString<Capacity> text;
  text.assign(std::string_view(reinterpret_cast<const char*>(field + 1),
                               field[0] < Capacity ? field[0] : Capacity));
  return text;
}

struct AreaRecord {
  static constexpr size_t kAreaNameOffset = 0;
  static constexpr size_t kListNameOffset = 41;

  AreaNameString areaName;
  NameString listName;          // cut to its 12 characters
  uint8_t listNameLength = 0;   // the stored length byte, which may exceed 12

  static AreaRecord decode(const uint8_t* record);
  // Exact comparison with a selected name by the stored length: a length
  // byte above the field's capacity equals no name, and nothing past the
  // field is read.
  bool listNameEquals(std::string_view name) const {
    return listNameLength == name.size() && listName.view() == name;
  }
};

struct DirRecord {
  static constexpr size_t kFileNameOffset = 0;
  static constexpr size_t kDownloadsOffset = 76;

  static uint16_t downloads(const uint8_t* record) {
    return static_cast<uint16_t>(record[kDownloadsOffset] | (record[kDownloadsOffset + 1] << 8));
  }
  static NameString fileName(const uint8_t* record) { return decodeCounted<12>(record + kFileNameOffset); }
};

inline AreaRecord AreaRecord::decode(const uint8_t* record) {
  AreaRecord area;
  area.areaName = decodeCounted<40>(record + kAreaNameOffset);
  area.listName = decodeCounted<12>(record + kListNameOffset);
  area.listNameLength = record[kListNameOffset];
  return area;
}

#endif

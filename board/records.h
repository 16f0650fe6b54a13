// The BBS's record files: FBASES.DAT (one AreaRecord per area) and one .DIR
// listing per area (one DirRecord per file). Fields are decoded one by one at
// their offsets; the other bytes of a record are never looked at.
#ifndef VARNO_BOARD_RECORDS_H
#define VARNO_BOARD_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "board/counted.h"

// The area file in the data directory, and the extension that makes an
// area's listName the name of its listing file there.
constexpr const char* kAreaFileName = "FBASES.DAT";
constexpr const char* kListingExtension = ".DIR";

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

// Writes a counted string field: its length byte, then its characters; the
// field's bytes past them stay as they are.
template <int Capacity>
void encodeCounted(const CountedString<Capacity>& text, uint8_t* field) {
  field[0] = text.length;
  std::memcpy(field + 1, text.chars, text.length);
}

struct AreaRecord {
  static constexpr size_t kAreaNameOffset = 0;
  static constexpr size_t kListNameOffset = 41;

  AreaNameString areaName;
  NameString listName;          // cut to its 12 characters
  uint8_t listNameLength = 0;   // the stored length byte, which may exceed 12

  static AreaRecord decode(const uint8_t* record);
  // Writes areaName and listName at their offsets into a record of
  // kAreaRecordSize bytes, each with its own length (listNameLength is what
  // a read found, not written); the record's other bytes stay as they are.
  void encode(uint8_t* record) const {
    encodeCounted(areaName, record + kAreaNameOffset);
    encodeCounted(listName, record + kListNameOffset);
  }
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
  // The same name written straight into *name, all 12 character bytes at
  // once (those past the length are no part of the value): the generator
  // does this for every file its table takes in.
  static void copyFileName(const uint8_t* record, NameString* name) {
    const uint8_t* field = record + kFileNameOffset;
    name->length = field[0] < 12 ? field[0] : 12;
    std::memcpy(name->chars, field + 1, 12);
  }
  // Writes fileName and downloads (little-endian) at their offsets into a
  // record of kDirRecordSize bytes; its other bytes stay as they are.
  static void encode(const NameString& fileName, uint16_t downloads, uint8_t* record) {
    encodeCounted(fileName, record + kFileNameOffset);
    record[kDownloadsOffset] = static_cast<uint8_t>(downloads & 0xFF);
    record[kDownloadsOffset + 1] = static_cast<uint8_t>(downloads >> 8);
  }
};

inline AreaRecord AreaRecord::decode(const uint8_t* record) {
  AreaRecord area;
  area.areaName = decodeCounted<40>(record + kAreaNameOffset);
  area.listName = decodeCounted<12>(record + kListNameOffset);
  area.listNameLength = record[kListNameOffset];
  return area;
}

#endif

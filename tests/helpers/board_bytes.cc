/*
 * Builds the board's records and configuration as byte strings, and reads file names back out of a
 * finished bulletin. Both record builders start from a string already filled to its full size and
 * overwrite fields in place through putCounted, so a record's length never depends on its texts.
 */
#include "tests/helpers/board_bytes.h"

#include <algorithm>

namespace bbs {

namespace {

// A counted string field: the length byte, then the text cut to capacity,
// then filler up to the field's size.
void putCounted(std::string* record, size_t offset, size_t capacity, std::string_view text,
                int lengthByte) {
  // A given length byte changes only the stored length, not the cut: "LONGNAME.ZIPXYZ" with 200 in
  // a field of 12 stores 200 before "LONGNAME.ZIP".
  size_t kept = std::min(text.size(), capacity);
  (*record)[offset] = static_cast<char>(lengthByte >= 0 ? lengthByte : static_cast<int>(kept));
  record->replace(offset + 1, kept, text.substr(0, kept));
}

}  // namespace

std::string areaRecord(std::string_view areaName, std::string_view listName, int areaNameLengthByte,
                       int listNameLengthByte, uint8_t filler) {
  std::string record(237, static_cast<char>(filler));
  putCounted(&record, 0, 40, areaName, areaNameLengthByte);
  // The first field takes 1 + 40 bytes, so the second one's length byte stands at 41.
  putCounted(&record, 41, 12, listName, listNameLengthByte);
  return record;
}

std::string dirRecord(std::string_view fileName, uint16_t downloads, int fileNameLengthByte,
                      uint8_t filler) {
  std::string record(146, static_cast<char>(filler));
  putCounted(&record, 0, 12, fileName, fileNameLengthByte);
  // Low byte first: 500 is 0x01F4, stored as F4 01.
  record[76] = static_cast<char>(downloads & 0xFF);
  record[77] = static_cast<char>(downloads >> 8);
  return record;
}

std::string numberedBases(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += areaRecord("Area " + std::to_string(i), "A" + std::to_string(i));
  return bytes;
}

std::string configBytes(std::string_view dataPath, std::string_view bulletinPath,
                        std::string_view topCount, const std::vector<std::string>& names) {
  std::string bytes;
  bytes.append(dataPath).append("\r\n").append(bulletinPath).append("\r\n").append(topCount);
  for (const std::string& name : names) bytes.append("\r\n").append(name);
  return bytes;
}

std::vector<std::string> bulletinFiles(const std::string& bulletin) {
  const std::string before = " |02" + std::string(1, static_cast<char>(179)) + " |10";
  std::vector<std::string> files;
  for (size_t at = bulletin.find(before); at != std::string::npos; at = bulletin.find(before, at)) {
    at += before.size();
    // With no " |02" left, find gives npos and the rest of the bulletin is taken as the name.
    files.push_back(bulletin.substr(at, bulletin.find(" |02", at) - at));
  }
  return files;
}

}  // namespace bbs

/*
 * Checks the byte layout of the area and directory records and the counted strings their texts are
 * held in. Records built by the helpers in board_bytes.h are decoded and compared field by field,
 * with length bytes that are true, too short or beyond the field. The encode test goes the other
 * way and compares whole records with the helpers' bytes before decoding them again. The last test
 * covers the capacity and comparison of the strings themselves.
 */
#include "board/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/helpers/board_bytes.h"

namespace {

// The pointer is good only while the string lives. A temporary may be passed as long as the call
// that reads it is in the same expression.
const uint8_t* bytes(const std::string& record) { return reinterpret_cast<const uint8_t*>(record.data()); }

// A copy of the record on the heap with nothing after it, so that the
// sanitizer catches a read past the record's end.
std::unique_ptr<uint8_t[]> exactCopy(const std::string& record) {
  auto copy = std::make_unique<uint8_t[]>(record.size());
  std::copy(record.begin(), record.end(), copy.get());
  return copy;
}

TEST(AreaRecord, DecodesNameAndListNameAtTheirOffsets) {
  // A length of -1 makes the helper write the text's real length; 'x' fills the bytes that no text
  // or length takes.
  std::string record = bbs::areaRecord("|10Games", "GAMES", -1, -1, 'x');
  // Stops the test before decode could read past a record that is too short.
  ASSERT_EQ(record.size(), kAreaRecordSize);
  AreaRecord area = AreaRecord::decode(bytes(record));
  EXPECT_EQ(area.areaName.view(), "|10Games");
  EXPECT_EQ(area.listName.view(), "GAMES");
  EXPECT_EQ(area.listNameLength, 5);
}

TEST(AreaRecord, TheLengthByteDecidesWhatBelongsToTheValue) {
  // Length 5 with 40 characters behind it: only the first 5 count.
  std::string record = bbs::areaRecord(std::string(40, 'N'), "ABCDEFGHIJKL", 5, 3, 'y');
  AreaRecord area = AreaRecord::decode(bytes(record));
  EXPECT_EQ(area.areaName.view(), "NNNNN");
  EXPECT_EQ(area.listName.view(), "ABC");
  EXPECT_TRUE(area.listNameEquals("ABC"));
  EXPECT_FALSE(area.listNameEquals("ABCD"));
}

TEST(AreaRecord, LengthsAboveTheCapacityAreCutAndMatchNoName) {
  // Lengths 255 and 200 exceed the 40 and 12 characters the fields hold. The views are cut to the
  // field, but listNameLength keeps the raw 200, and that is why even the 12 characters on view do
  // not match.
  std::string record = bbs::areaRecord(std::string(40, 'A'), std::string(12, 'L'), 255, 200);
  record[kAreaRecordSize - 1] = 'Z';
  auto copy = exactCopy(record);
  AreaRecord area = AreaRecord::decode(copy.get());
  EXPECT_EQ(area.areaName.view(), std::string(40, 'A'));
  EXPECT_EQ(area.listName.view(), std::string(12, 'L'));
  EXPECT_EQ(area.listNameLength, 200);
  EXPECT_FALSE(area.listNameEquals(std::string(12, 'L')));
  EXPECT_FALSE(area.listNameEquals(std::string(200, 'L')));
  // 13: one past the capacity, the first byte of the host's fields.
  AreaRecord thirteen = AreaRecord::decode(bytes(bbs::areaRecord("A", std::string(12, 'L'), -1, 13)));
  EXPECT_EQ(thirteen.listName.view(), std::string(12, 'L'));
  EXPECT_FALSE(thirteen.listNameEquals(std::string(12, 'L')));
}

TEST(AreaRecord, ListNameComparisonIsExact) {
  // The record is a temporary that is gone after this statement, so the area must hold its own
  // copy of the characters.
  AreaRecord area = AreaRecord::decode(bytes(bbs::areaRecord("Games", "games")));
  EXPECT_TRUE(area.listNameEquals("games"));
  EXPECT_FALSE(area.listNameEquals("GAMES"));
  EXPECT_FALSE(area.listNameEquals("games "));
  EXPECT_FALSE(area.listNameEquals("game"));
  AreaRecord empty = AreaRecord::decode(bytes(bbs::areaRecord("", "")));
  EXPECT_TRUE(empty.listNameEquals(""));
  EXPECT_FALSE(empty.listNameEquals("X"));
}

TEST(DirRecord, DecodesFileNameAndDownloads) {
  const struct {
    uint8_t low, high;
    uint16_t downloads;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 256}, {16, 39, 10000}, {255, 127, 32767},
               {0, 128, 32768}, {64, 156, 40000}, {255, 255, 65535}};
  for (const auto& c : cases) {
    std::string record = bbs::dirRecord("DOOM.ZIP", 0, -1, 0xEE);
    ASSERT_EQ(record.size(), kDirRecordSize);
    // The count is stored low byte first: 16 and 39 give 16 + 39 * 256 = 10000. It is unsigned, so
    // 0 and 128 give 32768 and not a negative number.
    record[76] = static_cast<char>(c.low);
    record[77] = static_cast<char>(c.high);
    auto copy = exactCopy(record);
    EXPECT_EQ(DirRecord::downloads(copy.get()), c.downloads) << int(c.low) << "," << int(c.high);
    EXPECT_EQ(DirRecord::fileName(copy.get()).view(), "DOOM.ZIP");
  }
}

TEST(DirRecord, FileNameLengthIsCutToTwelve) {
  // The length byte says 99 but the field holds 12, so 12 characters come back; a length of 4
  // below cuts the same text to "ABCD".
  std::string record = bbs::dirRecord("ABCDEFGHIJKL", 7, 99, 'q');
  EXPECT_EQ(DirRecord::fileName(bytes(record)).view(), "ABCDEFGHIJKL");
  EXPECT_EQ(DirRecord::fileName(bytes(bbs::dirRecord("ABCDEFGHIJKL", 7, 4))).view(), "ABCD");
}

// What mkbbs and the fuzz targets write must be the bytes the BBS holds, as
// the tests' own encoder (written apart on purpose) spells them: the fields
// at their offsets, every other byte left as it was.
TEST(RecordEncode, WritesTheBytesTheBbsHolds) {
  struct Case {
    std::string areaName, listName;
  };
  for (const Case& c : {Case{"|10Games", "GAMES"}, Case{"", ""}, Case{std::string(40, 'A'), "TWELVECHARS1"},
                        Case{"\x01\xff high and low", "\x1b[2J"}}) {
    // Filled with the same byte as the expected record, so a write outside the fields, or past the
    // end of a short text within one, shows as a difference.
    std::string record(kAreaRecordSize, 'x');
    AreaRecord area;
    area.areaName.assign(c.areaName);
    // listNameLength is left unset here, yet the expected record carries the true length, so
    // encode has to take it from listName.
    area.listName.assign(c.listName);
    area.encode(reinterpret_cast<uint8_t*>(record.data()));
    EXPECT_EQ(record, bbs::areaRecord(c.areaName, c.listName, -1, -1, 'x')) << c.areaName;
    AreaRecord again = AreaRecord::decode(bytes(record));
    EXPECT_EQ(again.areaName.view(), c.areaName);
    EXPECT_TRUE(again.listNameEquals(c.listName));
  }
  // 255 and 256 lie on either side of the carry into the high byte, and 65535 is the largest count
  // two bytes hold.
  for (uint16_t downloads : {0, 1, 255, 256, 40000, 65535}) {
    std::string record(kDirRecordSize, 'y');
    NameString name;
    name.assign("DOOM.ZIP");
    DirRecord::encode(name, downloads, reinterpret_cast<uint8_t*>(record.data()));
    EXPECT_EQ(record, bbs::dirRecord("DOOM.ZIP", downloads, -1, 'y')) << downloads;
    EXPECT_EQ(DirRecord::downloads(bytes(record)), downloads);
  }
}

TEST(CountedString, KeepsTheFirstCharactersUpToTheCapacity) {
  NameString name;
  // 16 characters into a capacity of 12: the last four are dropped without an error, and append
  // then returns false because the string is full.
  name.assign("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(name.view(), "ABCDEFGHIJKL");
  EXPECT_FALSE(name.append('X'));
  PathString path;
  path.assign("C:\\RG");
  EXPECT_TRUE(path.append('\\'));
  EXPECT_TRUE(path.endsWith('\\'));
  // The appended separator is part of the value, and the comparison below respects case, unlike
  // DOS paths themselves.
  EXPECT_TRUE(path == std::string_view("C:\\RG\\"));
  EXPECT_FALSE(path == std::string_view("c:\\rg\\"));
}

}  // namespace

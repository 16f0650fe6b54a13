/*
 * Checks the bulletin's text and the way it replaces a file on disk. Short lists of area, file and
 * count become a TopTable, which formatBulletin turns into a body and a footer; the golden cases
 * compare the two joined, byte for byte, and smaller tests look at single lines, control bytes,
 * bar lengths and column widths. The fixture tests hand a table to writeBulletin in a temporary
 * directory and then look at the status, names, bytes and mode left there.
 */
#include "generator/bulletin.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/helpers/golden.h"
#include "tests/helpers/temp_dir.h"

namespace {

struct File {
  std::string areaName;
  std::string fileName;
  uint16_t downloads;
};

// Entries are offered in the order listed, unsorted, so a case can give a lower count first, as
// width2.asc does with 5 before 10. Callers pass the same n here and to formatBulletin, zero and
// negative values included.
TopTable tableOf(int n, const std::vector<File>& files) {
  TopTable table;
  table.reset(n);
  for (const File& file : files) {
    AreaNameString area;
    area.assign(file.areaName);
    NameString name;
    name.assign(file.fileName);
    table.offer(area, name, file.downloads);
  }
  return table;
}

struct GoldenCase {
  const char* file;
  int topCount;
  std::vector<File> files;
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.file; }

class BulletinGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(BulletinGolden, MatchesByteForByte) {
  const GoldenCase& c = GetParam();
  BulletinText text = formatBulletin(c.topCount, tableOf(c.topCount, c.files));
  std::string expected = bbs::golden(c.file, text.body + text.footer);
  // An empty string counts as a missing golden file and ends the case here, before the comparison.
  ASSERT_FALSE(expected.empty()) << "missing golden file " << c.file;
  EXPECT_EQ(text.body + text.footer, expected);
  // The footer is the bottom border and the "%PA" line, nothing more.
  EXPECT_EQ(text.footer.substr(0, 4), std::string("|02") + static_cast<char>(192));
  EXPECT_EQ(text.footer.substr(text.footer.size() - 5), "%PA\r\n");
}

const std::string kName23 = "|10Doom |12Levels Areas";  // 23 characters, two "|"
const std::string kName40 = std::string(34, 'A') + "|" + std::string(5, 'B');  // "|" at position 35

INSTANTIATE_TEST_SUITE_P(
    Files, BulletinGolden,
    testing::Values(
        GoldenCase{"empty.asc", 10, {{"Games", "NONE.ZIP", 0}}},
        GoldenCase{"top_zero.asc", 0, {{"Games", "A.ZIP", 5}}},
        GoldenCase{"worked.asc", 5,
                   {{"|09Main Files", "DOOM2.ZIP", 1234}, {kName23, "QUAKE106.ZIP", 617},
                    {"Utilities and Disk Tools!", "PKZ204G.EXE", 50},
                    {"Programming Languages and Tool", "TP7.ZIP", 12}, {kName40, "X", 1},
                    {"Games", "ZERO.ZIP", 0}}},
        GoldenCase{"width1.asc", 3, {{"Games", "A.ZIP", 9}, {"Games", "B.ZIP", 3}}},
        GoldenCase{"width2.asc", 2, {{"Games", "B.ZIP", 5}, {"Games", "A.ZIP", 10}}},
        GoldenCase{"five_digits.asc", 99,
                   {{"Cold", "COLD.ZIP", 10}, {"|14Hot", "HOT.ZIP", 40000}, {"Warm", "WARM.ZIP", 9999}}},
        // Rows wider than 80 columns: four "|" that start no code widen the
        // name's field by 12, with a full file name and a five-digit count.
        GoldenCase{"wide_rows.asc", 10,
                   {{"Net|Mail |BBS|Lists and |Doors", "LONGNAME.ZIP", 40000},
                    {"|11Utilities", "A.ZIP", 312}, {"Games", "DOOM2.ZIP", 9}}}),
    [](const testing::TestParamInfo<GoldenCase>& info) {
      std::string name = info.param.file;
      // GoogleTest allows no dot in a test name, so "wide_rows.asc" becomes "wide_rows".
      return name.substr(0, name.find('.'));
    });

TEST(Bulletin, EmptyBulletinHasExactlyFiveLines) {
  BulletinText text = formatBulletin(10, tableOf(10, {}));
  std::string all = text.body + text.footer;
  size_t lines = 0;
  // Each search resumes two bytes on, past the CR LF just found, so every line end is counted
  // once.
  for (size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 5u);
  // "|1210" is the colour code |12 followed by the N of 10.
  EXPECT_NE(all.find("Top |1210 |11Downloads\r\n"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 5), "%PA\r\n");
}

TEST(Bulletin, NegativeNIsShownAndListsNothing) {
  BulletinText text = formatBulletin(-5, tableOf(-5, {{"Games", "A.ZIP", 5}}));
  EXPECT_NE(text.body.find("Top |12-5 |11Downloads"), std::string::npos);
  EXPECT_EQ(text.body.find("A.ZIP"), std::string::npos);
}

// Control bytes of an uploaded file's name are written as "_", in the
// file's own place; the same bytes in an area name stay.
TEST(Bulletin, ControlBytesOfFileNamesAreWrittenAsUnderscores) {
  // The explicit length of 3 keeps the NUL, where a plain literal would end at "A". The other rows
  // mark the limits: 0x1f and 0x7f are replaced, while 0x20, 0x7e, 0x80 and 0xFF stay.
  const struct {
    std::string fileName, written;
  } cases[] = {
      {std::string("A\0B", 3), "A_B"}, {"\x1b[2J\a.ZIP", "_[2J_.ZIP"}, {"\x7f\x1f\x20\x7e", "__ ~"},
      {"\x80\xFF.ZIP", "\x80\xFF.ZIP"}, {"\r\n", "__"},
  };
  for (const auto& c : cases) {
    BulletinText text = formatBulletin(3, tableOf(3, {{"Hi", "FIRST.ZIP", 9}, {"\x1b[5m\a", c.fileName, 5}}));
    size_t row = text.body.find(" |10" + c.written + " |02");
    // This check has to stand beside the next one: npos is the largest size_t, so a row that is
    // not found would still compare greater than the position of FIRST.ZIP.
    EXPECT_NE(row, std::string::npos) << c.written;
    EXPECT_GT(row, text.body.find("FIRST.ZIP")) << "the file keeps its place";
    EXPECT_NE(text.body.find("\x1b[5m\a"), std::string::npos) << "the area name stays";
  }
}

struct BarCase {
  unsigned count, top;
  int cells;
};

// The cells are 25 * count / top + 0.99, cut to a whole number: 617 of 1234 gives 12.5 + 0.99 =
// 13.49, so 13, and 10 of 30000 gives about 0.998, so 0. A top of 0 must give 0 rather than
// divide.
TEST(Bulletin, BarLengthInIntegers) {
  const BarCase cases[] = {
      {1234, 1234, 25}, {617, 1234, 13}, {10, 30000, 0},  {65535, 65535, 25}, {40000, 65535, 16},
      {1, 2500, 1},     // 25/2500 + 0.99 is exactly 1: no cell lost to rounding
      {99, 100, 25},    {1, 9, 3},       {0, 0, 0},
  };
  for (const BarCase& c : cases) EXPECT_EQ(barLength(c.count, c.top), c.cells) << c.count << " of " << c.top;
}

TEST(Bulletin, CountWidthStopsAtFour) {
  // The width is the number of digits up to 9999; from 10000 on it stays 4, so a five-digit count
  // is wider than its column.
  const std::pair<unsigned, int> cases[] = {{0, 1},    {9, 1},    {10, 2},    {99, 2},   {100, 3},
                                            {999, 3},  {1000, 4}, {9999, 4},  {10000, 4}, {65535, 4}};
  for (auto [top, width] : cases) EXPECT_EQ(countWidth(top), width) << top;
}

// writeBulletin on a real directory ------------------------------------------

class BulletinFile : public testing::Test {
 protected:
  // The slash is needed because writeBulletin appends the file name directly to the directory.
  std::string dir() const { return bbs.path() + "/"; }
  bbs::TempDir bbs;
  TopTable table = tableOf(3, {{"Games", "A.ZIP", 7}});
};

TEST_F(BulletinFile, ReplacesTheOldBulletinWithTheFormattedBytes) {
  bbs.write("VARNO.ASC", "old bulletin");
  chmod((bbs / "VARNO.ASC").c_str(), 0640);
  int calls = 0;
  // The callback runs once before the commit, and its status decides whether the new bulletin
  // replaces the old one.
  Status status = writeBulletin(dir(), 3, table, [&] {
    ++calls;
    return Status::success();
  });
  ASSERT_TRUE(status.ok()) << status.message("test");
  BulletinText text = formatBulletin(3, table);
  EXPECT_EQ(bbs.read("VARNO.ASC"), text.body + text.footer);
  EXPECT_EQ(calls, 1);
  // A temporary file left behind would show up in this list.
  EXPECT_EQ(bbs.list(), std::vector<std::string>{"VARNO.ASC"});
  struct stat info;
  ASSERT_EQ(stat((bbs / "VARNO.ASC").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(BulletinFile, ReplacesAnOldBulletinWhoseNameDiffersInCase) {
  bbs.write("varno.asc", "old bulletin");
  ASSERT_TRUE(writeBulletin(dir(), 3, table, nullptr).ok());
  // The existing spelling is kept; a second file named VARNO.ASC would fail here on a
  // case-sensitive file system.
  EXPECT_EQ(bbs.list(), std::vector<std::string>{"varno.asc"});
  EXPECT_NE(bbs.read("varno.asc"), "old bulletin");
}

TEST_F(BulletinFile, FailureBeforeTheCommitLeavesTheOldBulletin) {
  bbs.write("VARNO.ASC", "old bulletin");
  // The callback's failure comes back as writeBulletin's own status, here 128 + 15 = 143.
  Status status = writeBulletin(dir(), 3, table, [] { return Status{signalStatus(15), "", ""}; });
  EXPECT_EQ(status.code, 128 + 15);
  EXPECT_EQ(bbs.read("VARNO.ASC"), "old bulletin");
  EXPECT_EQ(bbs.list(), std::vector<std::string>{"VARNO.ASC"});
}

TEST_F(BulletinFile, MissingDirectoryFailsWith3AndWritesNothing) {
  Status status = writeBulletin(dir() + "NOSUCH\\", 3, table, nullptr);
  EXPECT_EQ(status.code, kPathNotFound);
  EXPECT_NE(status.dosPath.find("NOSUCH\\VARNO.ASC"), std::string::npos);
  EXPECT_TRUE(bbs.list().empty());
}

TEST_F(BulletinFile, PathIsJoinedWithoutASeparator) {
  // MISC exists, so a join that added a separator would succeed and put the file inside it; the
  // plain join gives MISCVARNO.ASC beside it.
  bbs.makeDirectory("MISC");
  ASSERT_TRUE(writeBulletin(bbs.path() + "/MISC", 3, table, nullptr).ok());
  EXPECT_TRUE(bbs.exists("MISCVARNO.ASC"));
  EXPECT_TRUE(bbs.list("MISC").empty());
}

}  // namespace

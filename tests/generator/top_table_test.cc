#include "generator/top_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/records.h"
#include "tests/helpers/board_bytes.h"

namespace {

struct Offer {
  std::string fileName;
  uint16_t downloads;
  std::string areaName = "Area";
};

struct Row {
  std::string fileName;
  unsigned count;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << row.fileName << " " << row.count;
}

void offer(TopTable& table, const Offer& file) {
  AreaNameString area;
  area.assign(file.areaName);
  NameString name;
  name.assign(file.fileName);
  table.offer(area, name, file.downloads);
}

// The table after the offers, rows 1 to `rows` (empty rows included).
std::vector<Row> ranked(int n, const std::vector<Offer>& offers, int rows) {
  TopTable table;
  table.reset(n);
  for (const Offer& file : offers) offer(table, file);
  std::vector<Row> result;
  for (int i = 1; i <= rows; ++i) {
    result.push_back({std::string(table.row(i).fileName.view()), table.row(i).count});
  }
  return result;
}

struct RankCase {
  const char* what;
  int n;
  std::vector<Offer> offers;
  std::vector<Row> expected;  // rows 1 to expected.size()
};

void PrintTo(const RankCase& c, std::ostream* out) { *out << c.what; }

class TopTableRanking : public testing::TestWithParam<RankCase> {};

TEST_P(TopTableRanking, KeepsTheBestInOrder) {
  const RankCase& c = GetParam();
  EXPECT_EQ(ranked(c.n, c.offers, static_cast<int>(c.expected.size())), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TopTableRanking,
    testing::Values(
        RankCase{"five offers: ties rank in offer order, an equal count does not enter a full table",
                 3,
                 {{"A", 5}, {"B", 9}, {"C", 5}, {"D", 7}, {"E", 9}},
                 {{"B", 9}, {"E", 9}, {"D", 7}}},
        RankCase{"equal to the last row stays out",
                 2,
                 {{"A", 4}, {"B", 3}, {"C", 3}},
                 {{"A", 4}, {"B", 3}}},
        RankCase{"N = 1 keeps the first file with the highest count",
                 1,
                 {{"A", 3}, {"B", 8}, {"C", 8}, {"D", 2}},
                 {{"B", 8}, {"", 0}}},
        RankCase{"N = 0 takes nothing", 0, {{"A", 9}}, {{"", 0}}},
        RankCase{"a negative N takes nothing", -5, {{"A", 9}}, {{"", 0}}},
        RankCase{"0 downloads never enter; fewer files than rows leave empty rows",
                 4,
                 {{"A", 0}, {"B", 2}, {"C", 0}},
                 {{"B", 2}, {"", 0}, {"", 0}, {"", 0}}},
        RankCase{"counts above 32767 rank by their true value",
                 3,
                 {{"LOW", 30000}, {"HIGH", 40000}, {"MAX", 65535}, {"MID", 32768}},
                 {{"MAX", 65535}, {"HIGH", 40000}, {"MID", 32768}}}),
    [](const testing::TestParamInfo<RankCase>& info) { return "Case" + std::to_string(info.index); });

TEST(TopTable, FifteenRowsFillTheSameInAnyOrder) {
  std::vector<Offer> offers;
  for (int count = 15; count >= 1; --count) offers.push_back({"F" + std::to_string(count), static_cast<uint16_t>(count)});
  std::vector<Row> expected;
  for (const Offer& file : offers) expected.push_back({file.fileName, file.downloads});

  std::vector<std::vector<Offer>> orders = {offers, offers, offers};
  std::reverse(orders[1].begin(), orders[1].end());
  std::rotate(orders[2].begin(), orders[2].begin() + 7, orders[2].end());
  std::swap(orders[2][0], orders[2][9]);
  for (const auto& order : orders) EXPECT_EQ(ranked(15, order, 15), expected);
}

TEST(TopTable, NAbove99UsesAll99RowsAndNoMore) {
  std::vector<Offer> offers;
  for (int count = 1; count <= 150; ++count) offers.push_back({"F" + std::to_string(count), static_cast<uint16_t>(count)});
  TopTable table;
  table.reset(32767);
  EXPECT_EQ(table.rowsInUse(), 99);
  for (const Offer& file : offers) offer(table, file);
  for (int i = 1; i <= 99; ++i) EXPECT_EQ(table.row(i).count, 151u - i) << "row " << i;
}

TEST(TopTable, RisingCountsKeepEveryRowIntact) {
  // Each accepted file enters row 1 and pushes all others down one: the
  // permutation must carry every row's three fields together.
  TopTable table;
  table.reset(99);
  for (int count = 1; count <= 300; ++count) {
    offer(table, {"F" + std::to_string(count), static_cast<uint16_t>(count), "A" + std::to_string(count)});
  }
  for (int i = 1; i <= 99; ++i) {
    std::string expected = std::to_string(301 - i);
    EXPECT_EQ(table.row(i).fileName.view(), "F" + expected);
    EXPECT_EQ(table.row(i).areaName.view(), "A" + expected);
    EXPECT_EQ(table.row(i).count, 301u - i);
  }
}

TEST(TopTable, SameFileInTwoAreasTakesTwoRowsWithItsOwnArea) {
  TopTable table;
  table.reset(3);
  offer(table, {"DOOM.ZIP", 50, "Games"});
  offer(table, {"DOOM.ZIP", 50, "Shareware"});
  EXPECT_EQ(table.row(1).areaName.view(), "Games");
  EXPECT_EQ(table.row(2).areaName.view(), "Shareware");
  EXPECT_EQ(table.row(2).fileName.view(), "DOOM.ZIP");
}

TEST(TopTable, ResetEmptiesRowsOfAnEarlierUse) {
  TopTable table;
  table.reset(5);
  offer(table, {"A", 7});
  offer(table, {"B", 9});
  table.reset(5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(table.row(i).count, 0u);
    EXPECT_TRUE(table.row(i).fileName.empty());
    EXPECT_TRUE(table.row(i).areaName.empty());
  }
  offer(table, {"C", 1});
  EXPECT_EQ(table.row(1).fileName.view(), "C");
}


// The generator hands the table whole blocks of listing records at once; the
// rows must be exactly those of offering the same files one by one.
namespace batches {

struct File {
  std::string area;
  std::string name;
  uint16_t downloads;
};

// Rows 1 to 99 with every field, for comparing two tables.
std::vector<std::string> rowsOf(const TopTable& table) {
  std::vector<std::string> rows;
  for (int i = 1; i <= kTopRows; ++i) {
    TopEntry row = table.row(i);
    rows.push_back(std::string(row.areaName.view()) + "/" + std::string(row.fileName.view()) + "/" +
                   std::to_string(row.count));
  }
  return rows;
}

TopTable oneByOne(int n, const std::vector<File>& files) {
  TopTable table;
  table.reset(n);
  for (const File& file : files) offer(table, {file.name, file.downloads, file.area});
  return table;
}

// Files of one area follow each other; each area's records go over in
// pieces of at most `piece` records, sifted first by the table's floor as
// a listing read ahead is (TopTable::keepEntering) when sifted is true.
TopTable inBlocks(int n, const std::vector<File>& files, size_t piece, bool sifted = false) {
  TopTable table;
  table.reset(n);
  for (size_t first = 0; first < files.size();) {
    size_t end = first;
    std::string records;
    while (end < files.size() && files[end].area == files[first].area) {
      records += bbs::dirRecord(files[end].name, files[end].downloads);
      ++end;
    }
    AreaNameString area;
    area.assign(files[first].area);
    table.startArea(area);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(records.data());
    for (size_t done = 0; done < end - first; done += piece) {
      size_t count = std::min(piece, end - first - done);
      if (sifted) count = TopTable::keepEntering(bytes + done * kDirRecordSize, count, table.floor(), table.rowsInUse());
      table.offerRecords(bytes + done * kDirRecordSize, count);
    }
    first = end;
  }
  return table;
}

// A board of `areas` areas with `perArea` files each whose counts come from
// few values, so that ties are everywhere.
std::vector<File> tiedBoard(int areas, int perArea, uint32_t values, uint32_t seed) {
  std::vector<File> files;
  for (int a = 0; a < areas; ++a) {
    for (int f = 0; f < perArea; ++f) {
      seed = seed * 1103515245u + 12345u;
      files.push_back({"Area " + std::to_string(a), "F" + std::to_string(a) + "." + std::to_string(f),
                       static_cast<uint16_t>((seed >> 16) % values)});
    }
  }
  return files;
}

struct BlockCase {
  const char* what;
  int n;
  std::vector<File> files;
  size_t piece;
};

TEST(TopTableBlocks, GiveTheRowsOfOfferingOneByOne) {
  std::vector<File> rising;
  for (int i = 1; i <= 1500; ++i) rising.push_back({"A" + std::to_string(i / 300), "R" + std::to_string(i), static_cast<uint16_t>(i)});
  // Counts shared by 7 files in a row, rising over the board (as board R's
  // are) or falling within each block of 448 while rising from one block to
  // the next: either way a block holds more candidates than rows, the ties
  // at its edge included.
  std::vector<File> risingInSteps, fallingInBlocks;
  for (int i = 0; i < 2000; ++i) {
    std::string area = "A" + std::to_string(i / 500), name = "S" + std::to_string(i);
    risingInSteps.push_back({area, name, static_cast<uint16_t>(1 + i / 7)});
    fallingInBlocks.push_back({area, name, static_cast<uint16_t>(1 + (i / 448) * 100 + (447 - i % 448) / 7)});
  }
  // A high first count, then ones, then twos: the twos come after rows of
  // lower counts are already in, and still enter.
  std::vector<File> lowThenHigher(40, File{"G", "ONE", 1});
  lowThenHigher[0] = {"G", "TOP", 9};
  for (size_t i = 20; i < lowThenHigher.size(); ++i) lowThenHigher[i] = {"G", "TWO" + std::to_string(i), 2};
  std::vector<File> level(700, File{"Same", "EQ", 3});
  for (size_t i = 0; i < level.size(); ++i) level[i].name += std::to_string(i);
  // One listing of 1100 records offered in one call: the only ones that
  // enter lie on both sides of each edge between two merges of 512.
  std::vector<File> acrossMerges(1100, File{"G", "LOW", 1});
  for (size_t i = 0; i < acrossMerges.size(); ++i) acrossMerges[i].name += std::to_string(i);
  for (size_t i : {511, 512, 1023, 1024, 1099}) acrossMerges[i] = {"G", "EDGE" + std::to_string(i), static_cast<uint16_t>(i)};
  const BlockCase cases[] = {
      {"ties within one block rank in file order", 3, {{"G", "A", 5}, {"G", "B", 9}, {"G", "C", 5}, {"G", "D", 7}, {"G", "E", 9}}, 448},
      {"a row already held stays above an equal count of a later block", 3, {{"G", "A", 9}, {"G", "B", 5}, {"G", "C", 9}, {"G", "D", 7}}, 2},
      {"... also below the block's best", 4, {{"G", "A", 6}, {"G", "B", 4}, {"G", "C", 8}, {"G", "D", 4}}, 2},
      {"few values, fewer files than rows, in odd pieces", 99, tiedBoard(30, 3, 12, 4), 2},
      {"rising counts: every block holds more candidates than rows", 99, rising, 448},
      {"more records in one call than one merge takes", 99, rising, 1500},
      {"the records at the edges of the merges of one call", 5, acrossMerges, 1100},
      {"counts rising in steps of seven files", 99, risingInSteps, 448},
      {"counts falling within each block, rising between blocks", 99, fallingInBlocks, 448},
      {"the same in odd pieces", 99, fallingInBlocks, 300},
      {"higher counts after lower ones within one block", 3, lowThenHigher, 448},
      {"all counts equal: the first 99 files stay", 99, level, 448},
      {"few values over many areas, in odd pieces", 99, tiedBoard(300, 40, 12, 1), 7},
      {"few values, small table, whole listings", 5, tiedBoard(150, 200, 30, 2), 4096},
      {"more areas than rows keep their own names", 99, tiedBoard(1000, 3, 5000, 3), 1},
  };
  for (const BlockCase& c : cases) {
    EXPECT_EQ(rowsOf(inBlocks(c.n, c.files, c.piece)), rowsOf(oneByOne(c.n, c.files))) << c.what;
    // What the sifting leaves out changes no row.
    EXPECT_EQ(rowsOf(inBlocks(c.n, c.files, c.piece, true)), rowsOf(oneByOne(c.n, c.files))) << c.what << ", sifted";
  }
}

// One area's files with the counts given, named by their place.
std::vector<File> filesOf(const std::vector<uint16_t>& counts, const std::string& area = "G") {
  std::vector<File> files;
  for (size_t i = 0; i < counts.size(); ++i) files.push_back({area, "P" + std::to_string(i), counts[i]});
  return files;
}

// A block whose counts rise or fall is ranked by its order alone, as long as
// nothing elsewhere in it ranks among the best: an equal count before the
// rising runs taken, a higher count after the falling ones, or any count
// that enters where the order stopped at the last row's count.
TEST(TopTableBlocks, OrderedBlocksGiveTheRowsOfOfferingOneByOne) {
  const uint16_t held[] = {4, 4, 4};  // the last row's count, 4, from a first block
  struct OrderCase {
    const char* what;
    int n;
    std::vector<uint16_t> counts;
  };
  std::vector<OrderCase> cases = {
      {"rising, the lowest count taken also earlier", 3, {7, 1, 2, 5, 7, 8, 9}},
      {"rising, a higher count earlier", 3, {5, 9, 3, 8}},
      {"rising, an earlier count enters where the last row's stopped the runs", 3, {6, 2, 8, 9}},
      {"rising, an earlier count that the last row beats", 3, {3, 2, 8, 9}},
      {"falling, an equal count later", 3, {9, 8, 7, 7, 1}},
      {"falling, a higher count later", 3, {9, 8, 7, 1, 8}},
      {"falling, a later count enters where the last row's stopped the list", 3, {9, 8, 2, 6}},
      {"falling, a later count that the last row beats", 3, {9, 8, 2, 3}},
      {"all equal", 3, {6, 6, 6, 6, 6}},
  };
  // Whole blocks with one count changed at the edges of the segments whose
  // maxima stand for their records: to the lowest count taken, one below
  // and one above it.
  for (int change : {-1, 0, 1}) {
    for (size_t at : {0, 1, 31, 32, 33, 63, 64, 300, 341, 342, 343, 349}) {
      std::vector<uint16_t> rising(448);
      for (size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<uint16_t>(100 + i / 7);
      uint16_t lowestTaken = rising[448 - 99];
      rising[at] = static_cast<uint16_t>(lowestTaken + change);
      cases.push_back({"rising block, one count changed", 99, rising});
    }
    for (size_t at : {98, 99, 100, 105, 127, 128, 129, 160, 447}) {
      std::vector<uint16_t> falling(448);
      for (size_t i = 0; i < falling.size(); ++i) falling[i] = static_cast<uint16_t>(400 - i / 7);
      uint16_t lowestTaken = falling[98];
      falling[at] = static_cast<uint16_t>(lowestTaken + change);
      cases.push_back({"falling block, one count changed", 99, falling});
    }
  }
  for (const OrderCase& c : cases) {
    std::vector<File> files = filesOf(std::vector<uint16_t>(held, held + 3), "Held");
    for (const File& file : filesOf(c.counts)) files.push_back(file);
    for (size_t piece : {size_t{3}, size_t{448}}) {
      EXPECT_EQ(rowsOf(inBlocks(c.n, files, piece)), rowsOf(oneByOne(c.n, files))) << c.what << ", pieces of " << piece;
    }
  }
}

// Blocks of no order with many candidates, their counts spread over
// several high bytes or within one.
TEST(TopTableBlocks, ManyCandidatesInNoOrderGiveTheRowsOfOfferingOneByOne) {
  const BlockCase cases[] = {
      {"counts below 3000", 99, tiedBoard(12, 2000, 3000, 5), 448},
      {"counts below 200, in pieces of 100", 99, tiedBoard(12, 2000, 200, 6), 100},
      {"counts below 65536", 40, tiedBoard(6, 3000, 65536, 7), 448},
  };
  for (const BlockCase& c : cases) {
    EXPECT_EQ(rowsOf(inBlocks(c.n, c.files, c.piece)), rowsOf(oneByOne(c.n, c.files))) << c.what;
  }
}

TEST(TopTableBlocks, TiesAcrossBlocksKeepFileOrder) {
  // The same rows written out, so that the reference above is not the only
  // judge of ties.
  TopTable table = inBlocks(4, {{"X", "A", 2}, {"X", "B", 6}, {"Y", "C", 6}, {"Y", "D", 2}, {"Y", "E", 8}}, 1);
  std::vector<std::string> rows = rowsOf(table);
  rows.resize(5);
  EXPECT_EQ(rows, (std::vector<std::string>{"Y/E/8", "X/B/6", "Y/C/6", "X/A/2", "//0"}));
}

TEST(TopTableBlocks, NameFieldIsCutToItsTwelveCharacters) {
  TopTable table;
  table.reset(2);
  AreaNameString area;
  area.assign("Files");
  table.startArea(area);
  std::string records = bbs::dirRecord("LONGNAME.ZIPXYZ", 4, 200, 'Q') + bbs::dirRecord("AB", 3, -1, 'Q');
  table.offerRecords(reinterpret_cast<const uint8_t*>(records.data()), 2);
  EXPECT_EQ(table.row(1).fileName.view(), "LONGNAME.ZIP");
  EXPECT_EQ(table.row(2).fileName.view(), "AB");
}

TEST(TopTableBlocks, NoRowsTakeNothing) {
  TopTable table;
  table.reset(0);
  std::string records = bbs::dirRecord("A", 9);
  table.offerRecords(reinterpret_cast<const uint8_t*>(records.data()), 1);
  EXPECT_EQ(table.row(1).count, 0u);
}

}  // namespace batches

}  // namespace

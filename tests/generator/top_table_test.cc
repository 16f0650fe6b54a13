#include "generator/top_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

}  // namespace

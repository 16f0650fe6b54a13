// mkbbs, the synthetic board writer: the board decodes as the programs read
// it, the same seed gives the same bytes, and --rising counts rise.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/bulletin_view.h"
#include "board/config_file.h"
#include "board/records.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// Runs the generator as a process of its own and reads the files it wrote back through the board's
// record decoders, so a disagreement about the format shows up here. mkbbs() turns one string into
// arguments and yields the exit status; readBoard() walks the area records and, for each, its
// listing, and gathers them in a Board whose areas and counts share an index. Some tests then run
// varno in the written directory and check its bulletin, which needs the board to be complete
// first.
struct Board {
  std::vector<AreaRecord> areas;
  std::vector<std::vector<uint16_t>> counts;  // per area, in file order
  // One flat list over all areas; unlike counts, it does not show where an area ends.
  std::vector<std::string> fileNames;
  std::string config;
};

// Runs mkbbs with the arguments given, words parted by spaces.
int mkbbs(const std::string& arguments) {
  // Splitting at white space means an empty string gives no arguments at all, and a directory with
  // a blank in its path would become two.
  bbs::ProcessOptions options;
  std::istringstream words(arguments);
  for (std::string word; words >> word;) options.arguments.push_back(word);
  return bbs::runProgram("mkbbs", options).exitStatus;
}

// The checks in here are EXPECTs because gtest's ASSERTs need a function that returns void; a bad
// board is reported and still returned.
Board readBoard(const std::string& directory) {
  Board board;
  std::string bases = bbs::readFile(directory + "/FBASES.DAT");
  EXPECT_EQ(bases.size() % kAreaRecordSize, 0u);
  // Stops before a partial record, so decoding never reads past the end of the file; the leftover
  // bytes are reported by the check above.
  for (size_t at = 0; at + kAreaRecordSize <= bases.size(); at += kAreaRecordSize) {
    const uint8_t* record = reinterpret_cast<const uint8_t*>(bases.data() + at);
    AreaRecord area = AreaRecord::decode(record);
    EXPECT_LE(record[AreaRecord::kAreaNameOffset], 40) << "an area name fits its field";
    EXPECT_LE(record[AreaRecord::kListNameOffset], 8) << "a list name is an 8.3 base name";
    for (size_t i = 54; i < kAreaRecordSize; ++i) EXPECT_EQ(record[i], 0) << "host byte " << i;
    board.areas.push_back(area);
    std::string listing =
        bbs::readFile(directory + "/" + std::string(area.listName.view()) + ".DIR");
    EXPECT_EQ(listing.size() % kDirRecordSize, 0u);
    // Added even when the listing is empty, so that counts[i] stays the listing of areas[i].
    board.counts.emplace_back();
    for (size_t f = 0; f + kDirRecordSize <= listing.size(); f += kDirRecordSize) {
      const uint8_t* file = reinterpret_cast<const uint8_t*>(listing.data() + f);
      board.counts.back().push_back(DirRecord::downloads(file));
      board.fileNames.emplace_back(DirRecord::fileName(file).view());
    }
  }
  board.config = bbs::readFile(directory + "/VARNO.CFG");
  return board;
}

TEST(Mkbbs, WritesTheAskedBoardAndSelectsEveryArea) {
  bbs::TempDir dir;
  ASSERT_EQ(mkbbs("--areas 30 --files 40 --seed 7 --top 12 " + dir / "board"), 0);
  Board board = readBoard(dir / "board");
  ASSERT_EQ(board.areas.size(), 30u);
  std::set<std::string> listNames;
  std::vector<std::string> names;
  for (size_t a = 0; a < board.areas.size(); ++a) {
    const AreaRecord& area = board.areas[a];
    EXPECT_EQ(board.counts[a].size(), 40u);
    EXPECT_EQ(area.areaName.view().rfind("|", 0), 0u) << area.areaName.view();
    EXPECT_GE(area.listNameLength, 1);
    listNames.insert(std::string(area.listName.view()));
    names.emplace_back(area.listName.view());
  }
  // Two areas of one list name would share a single .DIR file; the set folds duplicates, so its
  // size shows them.
  EXPECT_EQ(listNames.size(), 30u) << "list names must be unique";
  // As the BBS stores them: the stem padded with blanks to eight, 8.3 in 12.
  for (const std::string& name : board.fileNames) {
    EXPECT_EQ(name.size(), 12u) << name;
    EXPECT_EQ(name.find('.'), 8u) << name;
    EXPECT_NE(name[0], ' ') << name;
  }
  // names follows the order of FBASES.DAT, so the configuration must select the areas in that same
  // order.
  EXPECT_EQ(board.config, formatConfig(".\\", ".\\", 12, names));
}

TEST(Mkbbs, CountsHaveALongTail) {
  bbs::TempDir dir;
  ASSERT_EQ(mkbbs("--areas 20 --files 500 " + dir.path()), 0);
  std::vector<uint16_t> all;
  // counts is a member of the returned temporary, so the loop keeps the whole Board alive until it
  // ends.
  for (const auto& area : readBoard(dir.path()).counts) all.insert(all.end(), area.begin(), area.end());
  size_t rare = 0, above = 0, zero = 0;
  for (uint16_t count : all) {
    rare += count < 100;
    above += count > 32767;
    zero += count == 0;
  }
  // Of the 20 * 500 = 10000 counts, more than 7500 must be below 100 and, further down, fewer than
  // 200 above 32767.
  EXPECT_GT(rare, all.size() * 3 / 4) << "most files are rarely downloaded";
  EXPECT_GT(above, 0u) << "some counts need all 16 bits";
  EXPECT_LT(above, all.size() / 50);
  EXPECT_GT(zero, 0u);
}

TEST(Mkbbs, SameSeedSameBytesOtherSeedOtherBoard) {
  bbs::TempDir dir;
  for (const char* run : {"a", "b"}) ASSERT_EQ(mkbbs("--seed 42 " + dir / run), 0);
  ASSERT_EQ(mkbbs("--seed 43 " + dir / "c"), 0);
  for (const std::string& file : dir.list("a")) {
    EXPECT_EQ(dir.read("a/" + file), dir.read("b/" + file)) << file;
  }
  // The loop goes over a's files only; this catches a file that b alone holds.
  EXPECT_EQ(dir.list("a"), dir.list("b"));
  EXPECT_NE(dir.read("a/FBASES.DAT"), dir.read("c/FBASES.DAT"));
}

TEST(Mkbbs, RisingCountsRiseOverTheWholeScan) {
  bbs::TempDir dir;
  ASSERT_EQ(mkbbs("--rising --areas 5 --files 300 " + dir.path()), 0);
  std::vector<uint16_t> all;
  for (const auto& area : readBoard(dir.path()).counts) all.insert(all.end(), area.begin(), area.end());
  ASSERT_EQ(all.size(), 1500u);
  // The areas are joined in scan order, so the last count of one area must also be below the first
  // of the next.
  for (size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1], all[i]) << "record " << i;
  EXPECT_EQ(all.front(), 0);
  EXPECT_EQ(all.back(), 65535);
}

TEST(Mkbbs, BoardRunsWithTheDefaultPaths) {
  bbs::TempDir dir;
  ASSERT_EQ(mkbbs("--areas 3 --files 10 --top 5 " + dir.path()), 0);
  bbs::ProcessOptions options;
  // The configuration names its paths as ".\", so varno must run inside the board's directory.
  options.directory = dir.path();
  bbs::ProcessResult run = bbs::runProgram("varno", options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::string bulletin = dir.read("VARNO.ASC");
  EXPECT_EQ(bulletin.rfind("%CL", 0), 0u);
  // The digits run together: the pipe code |12, then the 5 given with --top.
  EXPECT_NE(bulletin.find("Top |125 |11Downloads"), std::string::npos);
}

TEST(Mkbbs, LowerCaseListingsAmongOtherFilesGiveTheSameBulletin) {
  bbs::TempDir dir;
  ASSERT_EQ(mkbbs("--areas 4 --files 30 --seed 9 " + dir / "exact"), 0);
  ASSERT_EQ(mkbbs("--areas 4 --files 30 --seed 9 --lower-case --other-files 50 " + dir / "crowded"), 0);
  // Listed before varno runs, since its VARNO.ASC would add to the count.
  std::vector<std::string> names = dir.list("crowded");
  ASSERT_EQ(names.size(), 4u + 50u + 2u);  // listings, other files, FBASES.DAT, VARNO.CFG
  size_t listings = 0;
  for (const std::string& name : dir.list("exact")) {
    if (name.ends_with(".DIR")) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(dir.read("crowded/" + lower), dir.read("exact/" + name)) << name;
      // Shows that the listing was written in lower case instead of, not besides, its upper-case
      // name.
      EXPECT_FALSE(dir.exists("crowded/" + name)) << name;
      ++listings;
    }
  }
  // Without this the loop would pass on a board that holds no .DIR file.
  EXPECT_EQ(listings, 4u);
  EXPECT_TRUE(dir.exists("crowded/upload49.zip"));
  for (const char* board : {"exact", "crowded"}) {
    bbs::ProcessOptions options;
    options.directory = dir / board;
    EXPECT_EQ(bbs::runProgram("varno", options).exitStatus, 0) << board;
  }
  EXPECT_EQ(dir.read("crowded/VARNO.ASC"), dir.read("exact/VARNO.ASC"));
}

// The demo's bulletin shows the frame of the real board: with every name 12
// characters, each row of the table is as wide as its top and bottom lines.
TEST(Mkbbs, DemoBulletinRowsAreAllOfOneWidth) {
  bbs::TempDir dir;
  ASSERT_EQ(mkbbs("--areas 12 --files 200 --seed 9 --top 99 " + dir.path()), 0);
  bbs::ProcessOptions options;
  options.directory = dir.path();
  ASSERT_EQ(bbs::runProgram("varno", options).exitStatus, 0);
  std::string bulletin = dir.read("VARNO.ASC");
  // Three blanks before the dot mean a stem of at most five characters. Without such a name the
  // equal widths would say nothing about padding.
  ASSERT_NE(bulletin.find("   ."), std::string::npos) << "no short name to pad among the rows";
  std::istringstream lines(renderTerminal(layoutBulletin(bulletin), false));
  std::vector<size_t> widths;
  for (std::string line; std::getline(lines, line);) {
    size_t glyphs = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a three-byte
    // line-drawing glyph such as U+2502 adds one.
    for (unsigned char c : line) glyphs += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
    if (line.find("\u2502") != std::string::npos || line.find("\u2500") != std::string::npos) {
      widths.push_back(glyphs);
    }
  }
  // Fatal, because the loop below reads widths[0].
  ASSERT_EQ(widths.size(), 99u + 2);  // the rows between the top and bottom lines
  for (size_t i = 1; i < widths.size(); ++i) EXPECT_EQ(widths[i], widths[0]) << "line " << i;
}

TEST(Mkbbs, RefusesBadArguments) {
  bbs::TempDir dir;
  // The bare literals are wrapped because a braced list needs one element type, and the sums with
  // dir.path() are std::string.
  for (const std::string& arguments :
       {std::string(""), std::string("--areas"), "--areas -1 " + dir.path(), "--files x " + dir.path(),
        "--top 40000 " + dir.path(), "--other-files -3 " + dir.path(), "--what " + dir.path(), dir.path() + " second"}) {
    EXPECT_EQ(mkbbs(arguments), 64) << arguments;
  }
  // A refused run must stop before it writes the board.
  EXPECT_FALSE(dir.exists("FBASES.DAT"));
}

}  // namespace

// What each listing costs the run in calls to the file system, counted
// through the platform's seam: an open, a status and a close beside its
// reads, whatever case its name is stored in, once the data directory has
// been walked.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "generator/run.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

struct CostCase {
  const char* name;
  bool lowerCaseFiles;  // the listings stored as games.dir for GAMES
};

class ScanCost : public testing::TestWithParam<CostCase> {
 protected:
  // The calls of a whole run that selects the first `selected` of 40 areas.
  // Each run has a board of its own, and both boards live to the end, so
  // that no directory of the second takes the place of one of the first.
  long callsOfRun(const bbs::TempDir& board, int selected) {
    std::string bases;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
      std::string listName = "AREA" + std::to_string(i);
      bases += bbs::areaRecord("Area " + std::to_string(i), listName);
      if (i < selected) names.push_back(listName);
      std::string file = listName + ".DIR";
      if (GetParam().lowerCaseFiles) {
        for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      board.write("DATA/" + file, bbs::dirRecord("F" + std::to_string(i) + ".ZIP", 10 + i));
    }
    board.write("DATA/FBASES.DAT", bases);
    board.write("MISC/VARNO.ASC", "old");
    board.write("VARNO.CFG", bbs::configBytes(board / "DATA", board / "MISC/", "10", names));
    bbs::CountingFileSystem counted;
    Console console;
    {
      UsingFileSystem using_(counted);
      Status status = run(console, nullptr, board / "VARNO.CFG");
      EXPECT_TRUE(status.ok()) << status.message("varno");
    }
    return counted.filesystemCalls();
  }
};

TEST_P(ScanCost, EachListingIsAnOpenAStatusAndAClose) {
  bbs::TempDir first, second;
  long ten = callsOfRun(first, 10);
  long thirty = callsOfRun(second, 30);
  std::cout << "calls beyond the reads: " << ten << " for 10 listings, " << thirty << " for 30\n";
  EXPECT_EQ(thirty - ten, 20 * 3);
}

INSTANTIATE_TEST_SUITE_P(Names, ScanCost,
                         testing::Values(CostCase{"ExactCase", false}, CostCase{"LowerCase", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

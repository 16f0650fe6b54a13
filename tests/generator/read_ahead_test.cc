// The scan of a board read from the device (its listings outside the page
// cache, as for the nightly run) asks for the next listings ahead; all a user
// sees stays as on a board in the cache: every screen in its order, the
// status and its line, the bulletin byte for byte (ties in scan order), the
// warnings. The cold cache is the seam's: every first read answers that
// its bytes are not cached.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "board/warnings.h"
#include "console/console.h"
#include "generator/run.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

// Every screen the display is shown, each once in a row.
struct Screens : Display {
  void changed(const Screen& screen) override {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += screen.rowText(row) + "\n";
    if (seen.empty() || seen.back() != text) seen.push_back(text);
  }
  void flush(const Screen& screen) override { changed(screen); }
  std::vector<std::string> seen;
};

struct Seen {
  std::string statusLine;
  std::vector<std::string> screens;
  std::string bulletin;
  std::vector<std::string> unmatched;
  long listingsAsked = 0;  // of the device ahead of their turn
  int firstReads = 0;      // of files, by the scan and by the read-ahead
};

struct AheadCase {
  const char* name;
  std::function<void(const bbs::TempDir&)> spoil;  // what is wrong with the board
  int signalAfterLooks = -1;                       // SIGTERM then; -1 never
};

// Which first reads find their file outside the cache: all of them (a cold
// board), or only the n-th, as one page of a cached file that the system
// would read ahead again does (a warm board all the same).
struct Cache {
  bool cold;
  int onlyTheNth = -1;
};

void PrintTo(const AheadCase& c, std::ostream* out) { *out << c.name; }

class ReadAhead : public testing::TestWithParam<AheadCase> {
 protected:
  // 60 areas, 40 of them selected, whose listings share their counts, so
  // that ties decide most rows; and a name no area has.
  void writeBoard(const bbs::TempDir& board) {
    std::string bases;
    std::vector<std::string> names = {"NONE"};
    for (int i = 0; i < 60; ++i) {
      std::string listName = "A" + std::to_string(i);
      bases += bbs::areaRecord("Area " + std::to_string(i), listName);
      if (i % 3 != 1) names.push_back(listName);
      board.write("DATA/" + listName + ".DIR", bbs::dirRecord("F" + std::to_string(i % 7) + ".ZIP", 100 + i % 4) +
                                                   bbs::dirRecord("G" + std::to_string(i) + ".ZIP", 50));
    }
    board.write("DATA/FBASES.DAT", bases);
    board.write("MISC/VARNO.ASC", "yesterday");
    board.write("VARNO.CFG", bbs::configBytes(board / "DATA/", board / "MISC/", "99", names));
  }

  Seen runOn(Cache cache) {
    bbs::TempDir board;
    writeBoard(board);
    if (GetParam().spoil) GetParam().spoil(board);
    Seen seen;
    std::atomic<long> asked{0};  // the asking is done on a thread of its own
    std::atomic<int> firstReads{0};
    bbs::WatchedFileSystem files([&](const bbs::CallSeen& call) {
      if (call.call == bbs::Call::willNeed) ++asked;
      if (call.call != bbs::Call::readCached) return 0;
      int nth = firstReads++;
      return cache.cold && (cache.onlyTheNth < 0 || nth == cache.onlyTheNth) ? EAGAIN : 0;
    });
    Screens screens;
    Console console(nullptr, &screens);
    Warnings warnings;
    int looks = 0;
    SignalPoll poll = [&] { return looks++ == GetParam().signalAfterLooks ? SIGTERM : 0; };
    Status status;
    {
      UsingFileSystem using_(files);
      status = run(console, poll, board / "VARNO.CFG", &warnings);
    }
    // Each run has a board of its own; the line names it as BOARD.
    seen.statusLine = status.message("varno");
    for (size_t at; (at = seen.statusLine.find(board.path())) != std::string::npos;) {
      seen.statusLine.replace(at, board.path().size(), "BOARD");
    }
    seen.screens = screens.seen;
    seen.bulletin = board.read("MISC/VARNO.ASC");
    seen.unmatched = warnings.unmatchedNames;
    seen.listingsAsked = asked;
    seen.firstReads = firstReads;
    return seen;
  }
};

TEST_P(ReadAhead, AColdBoardLooksAsAWarmOne) {
  Seen warm = runOn({false});
  Seen cold = runOn({true});
  EXPECT_EQ(cold.statusLine, warm.statusLine);
  EXPECT_EQ(cold.screens, warm.screens);
  EXPECT_EQ(cold.bulletin, warm.bulletin);
  EXPECT_EQ(cold.unmatched, warm.unmatched);
  EXPECT_EQ(warm.listingsAsked, 0);
  EXPECT_GT(cold.listingsAsked, 0) << "nothing was read ahead";
}

// A warm board of which one file's first read says it would wait is read
// as a warm one: nothing is asked ahead, and all is as on a warm board.
TEST_P(ReadAhead, OneFileOutsideTheCacheIsNoColdBoard) {
  Seen warm = runOn({false});
  for (int nth : {0, 1, 5}) {
    Seen once = runOn({true, nth});
    EXPECT_EQ(once.statusLine, warm.statusLine) << nth;
    EXPECT_EQ(once.screens, warm.screens) << nth;
    EXPECT_EQ(once.bulletin, warm.bulletin) << nth;
    EXPECT_EQ(once.firstReads, warm.firstReads) << "the first read " << nth << " alone turned the read-ahead on";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ReadAhead,
    testing::Values(
        AheadCase{"Whole", nullptr},
        AheadCase{"AListingMissing", [](auto& b) { std::remove((b / "DATA/A20.DIR").c_str()); }},
        AheadCase{"AListingWithAShortRecord",
                  [](auto& b) { b.write("DATA/A26.DIR", b.read("DATA/A26.DIR") + "short"); }},
        AheadCase{"TheAreaBaseEndsShort",
                  [](auto& b) { b.write("DATA/FBASES.DAT", b.read("DATA/FBASES.DAT") + "short"); }},
        AheadCase{"ASignalBetweenAreas", nullptr, 30}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The two readers of the selected listings against each other: on a board
// read from the device (its listings outside the page cache, as for the
// nightly run) ListingsAhead asks for the next listings; on a board of
// large listings it reads every other one on a second thread. All a user
// sees stays as ListingsInTurn gives it, each listing read in its turn on
// one thread: every screen in its order, the status and its line, the
// bulletin byte for byte (ties in scan order), the warnings. The cold
// cache is the seam's: every first read answers EAGAIN, its bytes not
// cached.
#include <sched.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
  std::vector<std::string> asked;  // their names, in the order asked
  int firstReads = 0;      // of files, by the scan and by the read-ahead
  long callsOffThread = 0; // made by another thread than the run's
  long askedOfNoFile = 0;   // cache reads and read-aheads of a FIFO, a device
};

struct AheadCase {
  const char* name;
  std::function<void(const bbs::TempDir&)> spoil;  // what is wrong with the board
  int signalAfterLooks = -1;                       // SIGTERM then; -1 never
  const char* failingRead = "";                    // the first read of this listing fails
};

void PrintTo(const AheadCase& c, std::ostream* out) { *out << c.name; }

// Which first reads find their file outside the cache: all of them (a cold
// board), or only the n-th, as one page of a cached file that the system
// would read ahead again does (a warm board all the same). And whether the
// file system takes calls from one thread only.
struct Cache {
  bool cold;
  int onlyTheNth = -1;
  bool oneThread = false;
};

// A run of the generator on the board that write makes, as the case spoils
// it, with the listings read by reader.
Seen runOn(const std::function<void(const bbs::TempDir&)>& write, const AheadCase& theCase, Cache cache,
           ListingsReader reader) {
  bbs::TempDir board;
  write(board);
  if (theCase.spoil) theCase.spoil(board);
  Seen seen;
  std::atomic<long> asked{0};  // the asking is done on a thread of its own
  std::mutex askedLock;
  std::atomic<int> firstReads{0};
  std::atomic<long> offThread{0};
  std::atomic<long> noFile{0};
  std::atomic<bool> failed{false};
  std::thread::id runs = std::this_thread::get_id();
  std::string failing = *theCase.failingRead ? std::string("/DATA/") + theCase.failingRead : "";
  bbs::WatchedFileSystem files([&](const bbs::CallSeen& call) {
    if (std::this_thread::get_id() != runs) ++offThread;
    if (call.call == bbs::Call::willNeed) {
      ++asked;
      std::lock_guard<std::mutex> held(askedLock);
      std::string path = bbs::pathOfHandle(call.handle);
      seen.asked.push_back(path.substr(path.rfind('/') + 1));
    }
    struct stat info;
    bool asks = call.call == bbs::Call::willNeed || call.call == bbs::Call::readCached;
    if (asks && fstat(call.handle, &info) == 0 && !S_ISREG(info.st_mode)) ++noFile;
    bool reads = call.call == bbs::Call::read || call.call == bbs::Call::readCached;
    if (reads && !failing.empty() && bbs::pathOfHandle(call.handle).ends_with(failing) && !failed.exchange(true)) {
      return EIO;
    }
    if (call.call != bbs::Call::readCached) return 0;
    int nth = firstReads++;
    return cache.cold && (cache.onlyTheNth < 0 || nth == cache.onlyTheNth) ? EAGAIN : 0;
  });
  if (cache.oneThread) files.takeOneThread();
  Screens screens;
  Console console(nullptr, &screens);
  Warnings warnings;
  int looks = 0;
  SignalPoll poll = [&] { return looks++ == theCase.signalAfterLooks ? SIGTERM : 0; };
  Status status;
  {
    UsingFileSystem using_(files);
    status = run(console, poll, board / "VARNO.CFG", &warnings, reader);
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
  seen.callsOffThread = offThread;
  seen.askedOfNoFile = noFile;
  return seen;
}

void expectSame(const Seen& seen, const Seen& expected, const std::string& what) {
  EXPECT_EQ(seen.statusLine, expected.statusLine) << what;
  EXPECT_EQ(seen.screens, expected.screens) << what;
  EXPECT_EQ(seen.bulletin, expected.bulletin) << what;
  EXPECT_EQ(seen.unmatched, expected.unmatched) << what;
}

// A board of areas, two in three of them selected, whose listings share
// their counts, so that ties decide most rows; and a name no area has.
void writeAreas(const bbs::TempDir& board, int areas, int records) {
  std::string bases;
  std::vector<std::string> names = {"NONE"};
  for (int i = 0; i < areas; ++i) {
    std::string listName = "A" + std::to_string(i);
    bases += bbs::areaRecord("Area " + std::to_string(i), listName);
    if (i % 3 != 1) names.push_back(listName);
    std::string listing = bbs::dirRecord("G" + std::to_string(i) + ".ZIP", 50);
    for (int r = 0; r < records; ++r) {
      listing += bbs::dirRecord("F" + std::to_string((r + i) % 7) + ".ZIP", static_cast<uint16_t>(100 + (r * 13 + i) % 97));
    }
    board.write("DATA/" + listName + ".DIR", listing);
  }
  board.write("DATA/FBASES.DAT", bases);
  board.write("MISC/VARNO.ASC", "yesterday");
  board.write("VARNO.CFG", bbs::configBytes(board / "DATA/", board / "MISC/", "99", names));
}

// 60 small areas, 40 of them selected.
void writeSmallBoard(const bbs::TempDir& board) { writeAreas(board, 60, 1); }

class ReadAhead : public testing::TestWithParam<AheadCase> {};

TEST_P(ReadAhead, AColdBoardLooksAsReadInTurn) {
  Seen inTurn = runOn(writeSmallBoard, GetParam(), {true}, ListingsReader::kInTurn);
  Seen warm = runOn(writeSmallBoard, GetParam(), {false}, ListingsReader::kAhead);
  Seen cold = runOn(writeSmallBoard, GetParam(), {true}, ListingsReader::kAhead);
  expectSame(warm, inTurn, "warm");
  expectSame(cold, inTurn, "cold");
  EXPECT_EQ(inTurn.listingsAsked, 0);
  EXPECT_EQ(warm.listingsAsked, 0);
  EXPECT_GT(cold.listingsAsked, 0) << "nothing was read ahead";
  EXPECT_EQ(cold.askedOfNoFile, 0) << "a FIFO or device under a listing's name was read from";
}

// A warm board of which one file's first read says it would wait is read
// as a warm one: nothing is asked ahead, and all is as on a warm board.
TEST_P(ReadAhead, OneFileOutsideTheCacheIsNoColdBoard) {
  Seen warm = runOn(writeSmallBoard, GetParam(), {false}, ListingsReader::kInTurn);
  for (int nth : {0, 1, 5}) {
    Seen once = runOn(writeSmallBoard, GetParam(), {true, nth}, ListingsReader::kAhead);
    expectSame(once, warm, "only the first read " + std::to_string(nth) + " outside the cache");
    EXPECT_EQ(once.firstReads, warm.firstReads) << "the first read " << nth << " alone turned the read-ahead on";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ReadAhead,
    testing::Values(
        AheadCase{"Whole", nullptr},
        AheadCase{"AListingMissing", [](auto& b) { std::remove((b / "DATA/A20.DIR").c_str()); }},
        AheadCase{"AListingIsAFifo",
                  [](auto& b) {
                    std::remove((b / "DATA/A20.DIR").c_str());
                    mkfifo((b / "DATA/A20.DIR").c_str(), 0600);
                  }},
        AheadCase{"AListingWithAShortRecord",
                  [](auto& b) { b.write("DATA/A26.DIR", b.read("DATA/A26.DIR") + "short"); }},
        AheadCase{"TheAreaBaseEndsShort",
                  [](auto& b) { b.write("DATA/FBASES.DAT", b.read("DATA/FBASES.DAT") + "short"); }},
        AheadCase{"ASignalBetweenAreas", nullptr, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// Once FBASES.DAT and the first listing came from the device, each selected
// listing after them is asked for once, in FBASES.DAT's order, and no
// other file.
TEST(ReadAheadOnAColdBoard, AsksForEverySelectedListingAfterTheFirst) {
  Seen cold = runOn(writeSmallBoard, AheadCase{"Whole", nullptr}, {true}, ListingsReader::kAhead);
  std::vector<std::string> expected;
  for (int i = 2; i < 60; ++i) {
    if (i % 3 != 1) expected.push_back("A" + std::to_string(i) + ".DIR");
  }
  EXPECT_EQ(cold.asked, expected);
}

// 12 areas of 900 records (128 KiB and more), 8 of them selected: A0, A2,
// A3, A5, A6, A8, A9 and A11 in turn. The run reads A0, A3, A6 and A9 on
// its own thread, and the second thread the others, up to two ahead.
void writeLargeBoard(const bbs::TempDir& board) { writeAreas(board, 12, 900); }

class SecondThread : public testing::TestWithParam<AheadCase> {};

TEST_P(SecondThread, LooksAsReadInTurn) {
  Seen inTurn = runOn(writeLargeBoard, GetParam(), {false}, ListingsReader::kInTurn);
  Seen two = runOn(writeLargeBoard, GetParam(), {false}, ListingsReader::kAhead);
  expectSame(two, inTurn, "two threads");
  EXPECT_EQ(inTurn.callsOffThread, 0);
  EXPECT_GT(two.callsOffThread, 0) << "no listing was read on the second thread";
  // A file system that serves one thread is called from that one only.
  Seen oneThread = runOn(writeLargeBoard, GetParam(), {false, -1, true}, ListingsReader::kAhead);
  expectSame(oneThread, inTurn, "a file system of one thread");
  EXPECT_EQ(oneThread.callsOffThread, 0);
}

// The programs leave the choice to the board: on a board of large
// listings the second thread is started where the process may use two
// cores, and where it may use one only, the scan reads every listing
// itself.
TEST(SecondThreadForTheBoard, IsStartedOnTwoCoresOnly) {
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  if (CPU_COUNT(&before) >= 2) {
    Seen two = runOn(writeLargeBoard, AheadCase{"Whole", nullptr}, {false}, ListingsReader::kForTheBoard);
    EXPECT_GT(two.callsOffThread, 0) << "two cores, and no listing was read on the second thread";
  }
  CPU_ZERO(&one);
  for (int core = 0; core < CPU_SETSIZE; ++core) {
    if (CPU_ISSET(core, &before)) {
      CPU_SET(core, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  Seen seen = runOn(writeLargeBoard, AheadCase{"Whole", nullptr}, {false}, ListingsReader::kForTheBoard);
  sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(seen.callsOffThread, 0);
  EXPECT_TRUE(seen.bulletin.starts_with("%CL")) << seen.statusLine;
}

// Eight areas of 900 records of 100 downloads; A4 to A7 each hold one
// file of 101 besides, and N is 3. Once A0 is scanned the table is full
// and its floor is 100, which the listings started from then on are
// sifted by: a file of exactly 101 still enters, as long as the table's
// third row is 100.
void writeFloorBoard(const bbs::TempDir& board) {
  std::string bases;
  std::vector<std::string> names;
  for (int i = 0; i < 8; ++i) {
    std::string listName = "A" + std::to_string(i);
    bases += bbs::areaRecord("Area " + std::to_string(i), listName);
    names.push_back(listName);
    std::string listing;
    for (int r = 0; r < 900; ++r) {
      bool above = i >= 4 && r == 300 + 100 * (i - 4);
      listing += bbs::dirRecord((above ? "T" : "F") + std::to_string(i) + "_" + std::to_string(r) + ".ZIP",
                                above ? 101 : 100);
    }
    board.write("DATA/" + listName + ".DIR", listing);
  }
  board.write("DATA/FBASES.DAT", bases);
  board.write("MISC/VARNO.ASC", "yesterday");
  board.write("VARNO.CFG", bbs::configBytes(board / "DATA/", board / "MISC/", "3", names));
}

TEST(SecondThreadSift, KeepsAFileOneAboveTheFloor) {
  Seen inTurn = runOn(writeFloorBoard, AheadCase{"Whole", nullptr}, {false}, ListingsReader::kInTurn);
  Seen two = runOn(writeFloorBoard, AheadCase{"Whole", nullptr}, {false}, ListingsReader::kAhead);
  std::vector<std::string> expected = {"T4_300.ZIP", "T5_400.ZIP", "T6_500.ZIP"};
  ASSERT_EQ(bbs::bulletinFiles(inTurn.bulletin), expected) << inTurn.statusLine;
  EXPECT_EQ(bbs::bulletinFiles(two.bulletin), expected) << two.statusLine;
  EXPECT_GT(two.callsOffThread, 0) << "no listing was read on the second thread";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SecondThread,
    testing::Values(
        AheadCase{"Whole", nullptr},
        AheadCase{"ItsListingMissing", [](auto& b) { std::remove((b / "DATA/A5.DIR").c_str()); }},
        AheadCase{"ItsListingInLowerCase",
                  [](auto& b) { std::rename((b / "DATA/A2.DIR").c_str(), (b / "DATA/a2.dir").c_str()); }},
        // Followed by root's rule on the run's thread.
        AheadCase{"ItsListingALink",
                  [](auto& b) {
                    std::remove((b / "DATA/A11.DIR").c_str());
                    std::filesystem::create_symlink("A9.DIR", b / "DATA/A11.DIR");
                  }},
        AheadCase{"ItsListingADirectory",
                  [](auto& b) {
                    std::remove((b / "DATA/A8.DIR").c_str());
                    b.write("DATA/A8.DIR/INSIDE", "");
                  }},
        AheadCase{"ItsListingWithAShortRecord",
                  [](auto& b) { b.write("DATA/A8.DIR", b.read("DATA/A8.DIR") + "short"); }},
        AheadCase{"ItsListingBeyondWhatItReadsAhead",
                  [](auto& b) { for (int i = 0; i < 3; ++i) b.write("DATA/A5.DIR", b.read("DATA/A5.DIR") + b.read("DATA/A5.DIR")); }},
        AheadCase{"ItsFirstReadFails", nullptr, -1, "A2.DIR"},
        AheadCase{"ASignalBetweenAreas", nullptr, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

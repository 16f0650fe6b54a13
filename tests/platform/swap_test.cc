// A directory of the board swapped for a link to a directory outside it,
// between any two calls of an operation, in turn: once the walk has opened
// that directory, the operation reads from it and writes into it, or fails;
// it never reaches the directory outside. (Before the walk gets there, the
// link is simply followed, as any link the user may put there.)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "board/records.h"
#include "platform/directory.h"
#include "platform/record_file.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

struct SwapCase {
  const char* name;
  const char* swapped;  // the board's directory, swapped with the link ALT
  // The operation; what it read, or "" for a write. ok() tells its end.
  std::function<Status(std::string* read)> operation;
  const char* writes;   // the file of the real directory it replaces, or nullptr
  const char* reads;    // what it reads from the real directory, or nullptr
};

void PrintTo(const SwapCase& c, std::ostream* out) { *out << c.name; }

Status replaceThroughLink(std::string*) { return replaceFile("C:\\MISC\\VARNO.ASC", "new"); }
Status readText(std::string* read) { return readTextFile("C:\\MISC\\NOTE.TXT", read); }
// As the run reads its listings: the data directory once, then by name.
Status readListing(std::string* read) {
  Directory data;
  std::string name;
  Status status = data.openHolding("C:\\DATA\\FBASES.DAT", &name);
  if (!status.ok()) return status;
  RecordFile listing;
  status = listing.open(data, "games.dir", "C:\\DATA\\games.dir", kDirRecordSize);
  const uint8_t* record;
  if (status.ok()) status = listing.next(&record);
  if (status.ok()) read->assign(reinterpret_cast<const char*>(record), kDirRecordSize);
  return status.ok() ? listing.close() : status;
}

const SwapCase kSwaps[] = {
    {"ReplacementThroughALink", "MISC", replaceThroughLink, "MISC/passwd", nullptr},
    {"TextFile", "MISC", readText, nullptr, "MISC/NOTE.TXT"},
    {"ListingInTheDataDirectory", "DATA", readListing, nullptr, "DATA/GAMES.DIR"},
};

class Swap : public testing::TestWithParam<SwapCase> {
 protected:
  void SetUp() override { setenv("VARNO_DRIVE_C", (dir_ / "board").c_str(), 1); }
  void TearDown() override { unsetenv("VARNO_DRIVE_C"); }

  void writeTree() {
    std::string record(kDirRecordSize, 'b');
    for (const char* where : {"board", "outside"}) {
      std::string root = std::string(where) + "/";
      dir_.write(root + "MISC/passwd", std::string(where) + "'s own");
      dir_.write(root + "MISC/NOTE.TXT", std::string(where) + "'s note");
      dir_.write(root + "DATA/FBASES.DAT", std::string(kAreaRecordSize, 'a'));
      dir_.write(root + "DATA/GAMES.DIR", std::string(kDirRecordSize, where[0]));
    }
    symlink("passwd", (dir_ / "board/MISC/VARNO.ASC").c_str());
    symlink("passwd", (dir_ / "outside/MISC/VARNO.ASC").c_str());
    symlink((dir_ / "outside/" + GetParam().swapped).c_str(), (dir_ / "board/ALT").c_str());
  }
  void removeTree() {
    std::string command = "rm -rf '" + dir_.path() + "/board' '" + dir_.path() + "/outside'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void swap() {
    int board = open((dir_ / "board").c_str(), O_RDONLY | O_DIRECTORY);
    syscall(SYS_renameat2, board, GetParam().swapped, board, "ALT", RENAME_EXCHANGE);
    close(board);
  }
  // The calls of the operation when nothing is swapped.
  long callsOfCleanRun() {
    writeTree();
    long calls = 0;
    bbs::WatchedFileSystem counted([&](const bbs::CallSeen&) { return ++calls, 0; });
    std::string read;
    {
      UsingFileSystem using_(counted);
      EXPECT_TRUE(GetParam().operation(&read).ok());
    }
    removeTree();
    return calls;
  }

  bbs::TempDir dir_;
};

TEST_P(Swap, AfterTheWalkNothingReachesOutside) {
  const SwapCase& c = GetParam();
  long calls = callsOfCleanRun();
  int held = 0;
  for (long at = 0; at <= calls; ++at) {
    writeTree();
    long seen = 0;
    bool walkedPast = false;  // the swapped directory was opened before the swap
    bbs::WatchedFileSystem swapping([&](const bbs::CallSeen& call) {
      if (seen++ == at) swap();
      if (seen <= at && call.call == bbs::Call::openAt && call.what == OpenFor::lookUp && call.name == c.swapped) {
        walkedPast = true;
      }
      return 0;
    });
    std::string read;
    Status status;
    {
      UsingFileSystem using_(swapping);
      status = c.operation(&read);
    }
    if (walkedPast) {
      ++held;
      // The real directory is called ALT now, if the swap came.
      std::string real = at < seen ? "board/ALT" : std::string("board/") + c.swapped;
      std::string file = c.writes ? c.writes : c.reads;
      std::string inReal = real + file.substr(file.find('/'));
      EXPECT_EQ(dir_.read("outside/MISC/passwd"), "outside's own") << "swapped before call " << at;
      EXPECT_EQ(dir_.list("outside/MISC"), (std::vector<std::string>{"NOTE.TXT", "VARNO.ASC", "passwd"}));
      if (status.ok() && c.writes) {
        EXPECT_EQ(dir_.read(inReal), "new") << "swapped before call " << at;
      }
      if (status.ok() && c.reads) {
        EXPECT_EQ(read, dir_.read(inReal)) << "swapped before call " << at;
      }
    }
    removeTree();
  }
  std::cout << c.name << ": " << calls << " calls, swapped before each; " << held
            << " swaps after the walk opened " << c.swapped << "\n";
  EXPECT_GT(held, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, Swap, testing::ValuesIn(kSwaps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Root's runs on a board that another user owns, while that user swaps one
// of the board's directories with a link to a directory of root's,
// atomically and as fast as the system lets them (renameat2 with
// RENAME_EXCHANGE). The file the programs replace is the user's link to a
// file of their own beside it, which root may follow; each run is a chance
// to be led, between two calls, into root's directory. No run may write,
// rename over, remove or give away root's file of the same name there.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

constexpr int kRuns = 200;
const std::string kRootsBytes = "root:x:0:0:root:/root:/bin/bash\n";

struct RaceCase {
  const char* name;
  const char* program;
  std::vector<std::string> arguments;
  std::string input;
  const char* swapped;  // the board's directory swapped with the link ALT
  const char* link;     // the user's link that the program replaces
  const char* linkText;
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

const RaceCase kRaces[] = {
    {"Generator", "varno", {}, "", "BULL", "BULL/VARNO.ASC", "passwd"},
    {"ConfigSave", "varnocfg", {}, "S", "SUB", "VARNO.CFG", "SUB/passwd"},
    {"ViewerOutput", "varnoview", {"--html", "--output", "C:\\BULL\\VIEW.HTM", "C:\\DATA\\SHOW.ASC"}, "",
     "BULL", "BULL/VIEW.HTM", "passwd"},
};

class RaceTest : public testing::TestWithParam<RaceCase> {
 protected:
  void SetUp() override {
    nobody_ = bbs::unprivilegedUser();
    if (nobody_ == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root, to run as root on another user's board";
    chmod(top_.path().c_str(), 0755);
    top_.write("rootdir/passwd", kRootsBytes);
    chmod((top_ / "rootdir").c_str(), 0755);
    ASSERT_EQ(stat((top_ / "rootdir/passwd").c_str(), &rootsFile_), 0);
    writeBoard();
  }

  // The board, every file and directory of it the user's own.
  void writeBoard() {
    const RaceCase& c = GetParam();
    std::string config = bbs::configBytes("C:\\DATA\\", "C:\\BULL\\", "10", {"GAMES"});
    top_.write("board/DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
    top_.write("board/DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500));
    top_.write("board/DATA/SHOW.ASC", "|10the bulletin\r\n");
    top_.write(std::string("board/") + c.swapped + "/passwd", c.program == std::string("varnocfg") ? config : "mine");
    if (c.program != std::string("varnocfg")) top_.write("board/VARNO.CFG", config);
    ASSERT_EQ(symlink(c.linkText, (top_ / "board/" + c.link).c_str()), 0);
    ASSERT_EQ(symlink("../rootdir", (top_ / "board/ALT").c_str()), 0);
    giveAway(top_ / "board");
  }
  void giveAway(const std::string& path) {
    lchown(path.c_str(), nobody_, nobody_);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      lchown(entry.path().c_str(), nobody_, nobody_);
    }
  }

  // The user's loop: swaps the directory with the link until killed,
  // counting the swaps in *swaps.
  pid_t startSwapping(std::atomic<long>* swaps) {
    std::string board = top_ / "board";
    const char* swapped = GetParam().swapped;
    pid_t pid = fork();
    if (pid == 0) {
      if (setgid(nobody_) != 0 || setuid(nobody_) != 0) _exit(90);
      int directory = open(board.c_str(), O_RDONLY | O_DIRECTORY);
      for (;;) {
        if (syscall(SYS_renameat2, directory, swapped, directory, "ALT", RENAME_EXCHANGE) == 0) ++*swaps;
      }
    }
    return pid;
  }

  bbs::TempDir top_;
  uid_t nobody_ = 0;
  struct stat rootsFile_ {};
};

TEST_P(RaceTest, RootsFileOutsideTheBoardIsNeverReached) {
  const RaceCase& c = GetParam();
  auto* swaps = static_cast<std::atomic<long>*>(
      mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(swaps, MAP_FAILED);
  new (swaps) std::atomic<long>(0);
  pid_t swapper = startSwapping(swaps);
  std::map<int, int> statuses;
  bbs::ProcessOptions options;
  options.arguments = c.arguments;
  options.directory = top_ / "board";
  options.environment = {{"VARNO_DRIVE_C", top_ / "board"}};
  options.input = c.input;
  for (int run = 0; run < kRuns; ++run) ++statuses[bbs::runProgram(c.program, options).exitStatus];
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);

  std::cout << c.program << ": " << kRuns << " runs, " << swaps->load() << " swaps; exit statuses";
  for (auto [status, count] : statuses) std::cout << " " << status << ": " << count;
  std::cout << "\n";
  EXPECT_GT(swaps->load(), 0);
  EXPECT_EQ(top_.list("rootdir"), (std::vector<std::string>{"passwd"}));
  EXPECT_EQ(top_.read("rootdir/passwd"), kRootsBytes);
  struct stat now;
  ASSERT_EQ(stat((top_ / "rootdir/passwd").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, rootsFile_.st_ino) << "renamed over";
  EXPECT_EQ(now.st_uid, 0u) << "given away";
  EXPECT_EQ(now.st_gid, 0u) << "given away";
  EXPECT_EQ(now.st_mode, rootsFile_.st_mode);
  munmap(swaps, sizeof(std::atomic<long>));
}

INSTANTIATE_TEST_SUITE_P(Programs, RaceTest, testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The files a replacement makes and removes beside its target (the journal,
// a new file under a temporary name), and what root, running on a board
// another user owns, may write or read there: only what that user could,
// and nothing of root's is removed on their behalf.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/console.h"
#include "generator/run.h"
#include "platform/recovery_notes.h"
#include "platform/replacement_file.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

uid_t ownerOf(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_uid;
}

// A board that "nobody" owns (its directory and everything in it), beside
// a directory of root's, with root's runs in it.
class RootOnAnotherUsersBoard : public testing::Test {
 protected:
  void SetUp() override {
    user_ = bbs::unprivilegedUser();
    if (user_ == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root, to run as root on another user's board";
    top_.makeDirectory("board/MISC");
    top_.makeDirectory("rootdir");
    chmod((top_ / "rootdir").c_str(), 0755);
    setenv("VARNO_DRIVE_C", (top_ / "board").c_str(), 1);
    takeRecoveryNotes();
  }
  void TearDown() override {
    unsetenv("VARNO_DRIVE_C");
    takeRecoveryNotes();
  }
  void give(const std::string& relative) const {
    ASSERT_EQ(lchown((top_ / relative).c_str(), user_, user_), 0);
  }
  void giveBoard() const {
    for (const char* name : {"board", "board/MISC"}) give(name);
  }
  uid_t user_ = 0;
  bbs::TempDir top_;
};

// The owner's link leads to a file of the owner's in root's directory,
// which root's rule lets it write; the root files beside that file are no
// side files of the owner's: neither removed nor written over, and no new
// file is made there (the file is rewritten in place).
TEST_F(RootOnAnotherUsersBoard, NoSideFileIsTouchedBesideALinksTargetInRootsDirectory) {
  giveBoard();
  top_.write("rootdir/report.txt", "the owner's report");
  give("rootdir/report.txt");
  top_.write("rootdir/report.txt-journal", "root's own file");
  top_.write("rootdir/report.txt.new-abc123", "root's own file too");
  ASSERT_EQ(symlink((top_ / "rootdir/report.txt").c_str(), (top_ / "board/MISC/VARNO.ASC").c_str()), 0);
  give("board/MISC/VARNO.ASC");
  struct stat before;
  ASSERT_EQ(stat((top_ / "rootdir/report.txt").c_str(), &before), 0);
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", "the bulletin");
  EXPECT_TRUE(status.ok()) << status.message("varno");
  EXPECT_EQ(top_.read("rootdir/report.txt"), "the bulletin");
  struct stat after;
  ASSERT_EQ(stat((top_ / "rootdir/report.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten in place: no new file was made in root's directory";
  EXPECT_EQ(top_.list("rootdir"),
            (std::vector<std::string>{"report.txt", "report.txt-journal", "report.txt.new-abc123"}));
  EXPECT_EQ(top_.read("rootdir/report.txt-journal"), "root's own file");
  EXPECT_EQ(top_.read("rootdir/report.txt.new-abc123"), "root's own file too");
  EXPECT_EQ(ownerOf(top_ / "rootdir/report.txt"), user_);
}

// The owner's file hard-linked into the board is rewritten in place, its
// journal made for the owner; a root file at the journal's name is not
// the owner's and ends the run before the file is touched.
TEST_F(RootOnAnotherUsersBoard, AJournalIsTheOwnersAndRootsFileAtItsNameStays) {
  giveBoard();
  top_.write("rootdir/report.txt", "the owner's report");
  give("rootdir/report.txt");
  ASSERT_EQ(::link((top_ / "rootdir/report.txt").c_str(), (top_ / "board/MISC/VARNO.ASC").c_str()), 0);
  uid_t journalOwner = 0;
  bbs::WatchedFileSystem watching([&](const bbs::CallSeen& call) {
    if (call.call == bbs::Call::sync && bbs::pathOfHandle(call.handle).ends_with("-journal")) {
      struct stat info;
      fstat(call.handle, &info);
      journalOwner = info.st_uid;
    }
    return 0;
  });
  {
    UsingFileSystem using_(watching);
    Status status = replaceFile("C:\\MISC\\VARNO.ASC", "the bulletin");
    EXPECT_TRUE(status.ok()) << status.message("varno");
  }
  EXPECT_EQ(journalOwner, user_);
  EXPECT_EQ(top_.read("rootdir/report.txt"), "the bulletin");
  EXPECT_EQ(top_.list("board/MISC"), std::vector<std::string>{"VARNO.ASC"});

  top_.write("board/MISC/VARNO.ASC-journal", "root's own file");
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", "another bulletin");
  EXPECT_EQ(status.code, kAccessDenied);
  EXPECT_EQ(top_.read("rootdir/report.txt"), "the bulletin");
  EXPECT_EQ(top_.read("board/MISC/VARNO.ASC-journal"), "root's own file");
  std::vector<RecoveryNote> notes = takeRecoveryNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind, RecoveryNote::kNotOursLeft);
}

// A root file with a second name in the owner's directory (where
// fs.protected_hardlinks is off, the owner can make one): root does not
// write through it.
TEST_F(RootOnAnotherUsersBoard, ARootFileHardLinkedIntoTheBoardIsNotRewritten) {
  giveBoard();
  top_.write("rootdir/secret", "root's secret");
  chmod((top_ / "rootdir/secret").c_str(), 0600);
  ASSERT_EQ(::link((top_ / "rootdir/secret").c_str(), (top_ / "board/MISC/VARNO.ASC").c_str()), 0);
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", "the bulletin");
  EXPECT_EQ(status.code, kAccessDenied);
  EXPECT_EQ(top_.read("rootdir/secret"), "root's secret");
  EXPECT_EQ(top_.list("board/MISC"), std::vector<std::string>{"VARNO.ASC"});
}

// A first bulletin: the litter of the owner's killed runs goes, root's own
// file of the same pattern stays.
TEST_F(RootOnAnotherUsersBoard, TheLitterSweepOfAFirstFileTakesTheOwnersOnly) {
  giveBoard();
  top_.write("board/MISC/VARNO.ASC.new-Owners", "a killed run's");
  give("board/MISC/VARNO.ASC.new-Owners");
  top_.write("board/MISC/VARNO.ASC.new-Roots1", "root's");
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", "the bulletin");
  EXPECT_TRUE(status.ok()) << status.message("varno");
  EXPECT_EQ(top_.list("board/MISC"), (std::vector<std::string>{"VARNO.ASC", "VARNO.ASC.new-Roots1"}));
}

// A root-only file under a listing's name, or as FBASES.DAT, in the
// owner's data directory: its records are not published; the owner's own
// unreadable-to-others listing is.
TEST_F(RootOnAnotherUsersBoard, OnlyWhatTheDataDirectorysOwnerMayReadIsScanned) {
  const struct {
    const char* what;
    const char* file;
    bool roots;
    int status;
  } cases[] = {
      {"the owner's listing, 0600", "DATA/FIRST.DIR", false, kOk},
      {"root's listing, 0600", "DATA/FIRST.DIR", true, kAccessDenied},
      {"root's FBASES.DAT, 0600", "DATA/FBASES.DAT", true, kAccessDenied},
  };
  for (const auto& c : cases) {
    bbs::TempDir board;
    board.write("DATA/FBASES.DAT", bbs::areaRecord("First", "FIRST"));
    board.write("DATA/FIRST.DIR", bbs::dirRecord("SECRET.ZIP", 500));
    board.write("MISC/VARNO.ASC", "yesterday's\r\n");
    board.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"FIRST"}));
    for (const char* name : {"", "DATA", "DATA/FBASES.DAT", "DATA/FIRST.DIR", "MISC", "MISC/VARNO.ASC", "VARNO.CFG"}) {
      ASSERT_EQ(lchown((board / name).c_str(), user_, user_), 0);
    }
    chmod((board / c.file).c_str(), 0600);
    if (c.roots) {
      ASSERT_EQ(lchown((board / c.file).c_str(), 0, 0), 0);
    }
    Status status;
    {
      bbs::InDirectory here(board.path());
      Console console;
      status = run(console, nullptr, kConfigFileName, nullptr);
    }
    EXPECT_EQ(status.code, c.status) << c.what << ": " << status.message("varno");
    if (c.status != kOk) {
      EXPECT_TRUE(status.hostPath.ends_with(std::string(c.file).substr(5))) << status.hostPath;
    }
    bool published = board.read("MISC/VARNO.ASC").find("SECRET.ZIP") != std::string::npos;
    EXPECT_EQ(published, c.status == kOk) << c.what;
  }
}

// A bulletin whose group alone is not the run's keeps its group.
TEST_F(RootOnAnotherUsersBoard, ABulletinOfAnotherGroupKeepsIt) {
  top_.write("board/MISC/VARNO.ASC", "yesterday's");
  ASSERT_EQ(chown((top_ / "board/MISC/VARNO.ASC").c_str(), 0, user_), 0);
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", "the bulletin");
  EXPECT_TRUE(status.ok()) << status.message("varno");
  struct stat info;
  ASSERT_EQ(stat((top_ / "board/MISC/VARNO.ASC").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, static_cast<gid_t>(user_));
  EXPECT_EQ(top_.read("board/MISC/VARNO.ASC"), "the bulletin");
}

// A new file just made that someone else already holds locked is not ours
// alone: another run's sweep could take it for litter. The run ends with
// 5 and leaves only the old file.
TEST(SideFiles, ANewFileThatCannotBeLockedEndsTheRun) {
  bbs::TempDir dir;
  dir.write("misc/VARNO.ASC", "yesterday's");
  setenv("VARNO_DRIVE_C", dir.path().c_str(), 1);
  for (ReplacementFile::NewFile kind : {ReplacementFile::NewFile::unnamedFirst, ReplacementFile::NewFile::named}) {
    bbs::WatchedFileSystem locked([](const bbs::CallSeen& call) {
      return call.call == bbs::Call::tryLock ? EWOULDBLOCK : 0;
    });
    Status status;
    {
      UsingFileSystem using_(locked);
      ReplacementFile file(kind);
      status = file.create("C:\\MISC\\VARNO.ASC");
      if (status.ok()) status = file.write("new");
      if (status.ok()) status = file.commit();
    }
    EXPECT_EQ(status.code, kAccessDenied);
    EXPECT_EQ(dir.list("misc"), std::vector<std::string>{"VARNO.ASC"});
    EXPECT_EQ(dir.read("misc/VARNO.ASC"), "yesterday's");
  }
  unsetenv("VARNO_DRIVE_C");
}

}  // namespace

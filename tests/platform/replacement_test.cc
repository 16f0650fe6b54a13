// How a replacement reaches the disk: a file without a name until it is
// whole (nothing left behind by kill -9), the named fallback, and the
// rewrite in place under a lock with the old bytes put back on a failure.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/lock_wait.h"
#include "platform/process_setup.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "tests/helpers/child.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

const std::string kOld = "old bulletin\r\n";

class Replacement : public testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNO_DRIVE_C", dir_.path().c_str(), 1);
    dir_.write("misc/VARNO.ASC", kOld);
  }
  void TearDown() override { unsetenv("VARNO_DRIVE_C"); }
  // A second name for the bulletin, as a BBS's text directory may hold.
  void hardLink() const {
    dir_.makeDirectory("text");
    ASSERT_EQ(::link((dir_ / "misc/VARNO.ASC").c_str(), (dir_ / "text/BULLETIN.ASC").c_str()), 0);
  }
  bbs::TempDir dir_;
};

// Killed while the new file is written, or after it is synced but before
// the rename: the old file stays and no other name appears.
TEST_F(Replacement, KillNineLeavesNothingBehind) {
  for (bool synced : {false, true}) {
    int result = bbs::inChild([synced] {
      ReplacementFile file;
      if (!file.create("C:\\MISC\\VARNO.ASC").ok()) return 91;
      if (!file.write(std::string(300000, 'n')).ok()) return 92;
      if (synced) fsync(STDOUT_FILENO);
      raise(SIGKILL);
      return 93;
    });
    EXPECT_EQ(result, 128 + SIGKILL);
    EXPECT_EQ(dir_.list("misc"), std::vector<std::string>{"VARNO.ASC"});
    EXPECT_EQ(dir_.read("misc/VARNO.ASC"), kOld);
  }
}

// Without O_TMPFILE the new file has a name beside the old one while it is
// written, and loses it by the rename or on any failure the program sees.
TEST_F(Replacement, TheNamedFallbackLeavesOnlyTheNewFile) {
  ReplacementFile file(ReplacementFile::NewFile::named);
  ASSERT_TRUE(file.create("C:\\MISC\\VARNO.ASC").ok());
  ASSERT_TRUE(file.write("new").ok());
  std::vector<std::string> during = dir_.list("misc");
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[1].substr(0, 14), "VARNO.ASC.new-");
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(dir_.list("misc"), std::vector<std::string>{"VARNO.ASC"});
  EXPECT_EQ(dir_.read("misc/VARNO.ASC"), "new");
  ReplacementFile abandoned(ReplacementFile::NewFile::named);
  ASSERT_TRUE(abandoned.create("C:\\MISC\\VARNO.ASC").ok());
  abandoned.abandon();
  EXPECT_EQ(dir_.list("misc"), std::vector<std::string>{"VARNO.ASC"});
}

// Every name of a hard-linked file shows the new bytes: the same file is
// rewritten, keeping its mode and owner.
TEST_F(Replacement, AHardLinkedFileIsRewrittenInPlace) {
  hardLink();
  chmod((dir_ / "misc/VARNO.ASC").c_str(), 0604);
  struct stat before;
  ASSERT_EQ(stat((dir_ / "misc/VARNO.ASC").c_str(), &before), 0);
  ReplacementFile file;
  ASSERT_TRUE(file.create("C:\\MISC\\VARNO.ASC").ok());
  ASSERT_TRUE(file.write(std::string(100000, 'n')).ok());
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), kOld) << "nothing is written before the commit";
  ASSERT_TRUE(file.write("end").ok());
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), std::string(100000, 'n') + "end");
  struct stat after;
  ASSERT_EQ(stat((dir_ / "misc/VARNO.ASC").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(dir_.list("misc"), std::vector<std::string>{"VARNO.ASC"});
}

// A rewrite cut short by a size limit puts the old bytes back.
TEST_F(Replacement, AFailedRewriteInPlacePutsTheOldBytesBack) {
  hardLink();
  int result = bbs::inChild([] {
    setUpProcess();  // as every program starts: the size limit is a failed write
    rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    return replaceFile("C:\\MISC\\VARNO.ASC", std::string(5000, 'n')).code;
  });
  EXPECT_EQ(result, kDiskWriteError);
  EXPECT_EQ(dir_.read("misc/VARNO.ASC"), kOld);
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), kOld);
}

// Two runs never interleave: a rewrite in place waits for the lock another
// holds, then writes whole. The child says when it finds the lock held.
TEST_F(Replacement, ARewriteInPlaceWaitsForTheLock) {
  hardLink();
  int held = ::open((dir_ / "text/BULLETIN.ASC").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int waiting[2];
  ASSERT_EQ(pipe(waiting), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    watchLockWaits({nullptr, [&](const std::string&) { (void)!write(waiting[1], "w", 1); }});
    _exit(replaceFile("C:\\MISC\\VARNO.ASC", "second run").code);
  }
  close(waiting[1]);
  char byte = 0;
  ASSERT_EQ(read(waiting[0], &byte, 1), 1) << "the child never found the lock held";
  close(waiting[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "did not wait for the lock";
  EXPECT_EQ(dir_.read("misc/VARNO.ASC"), kOld);
  ASSERT_EQ(pwrite(held, "first run!", 10, 0), 10);  // what the holder wrote is what is replaced
  flock(held, LOCK_UN);
  close(held);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kOk);
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), "second run");
}

}  // namespace

namespace {

// What a killed run left beside the file is cleared by the next run that
// replaces it: a file of ours under the temporary name's exact pattern, of
// one link, that no run holds locked. Nothing else goes, whether the
// directory's names are read for it or were read by a lookup before.
TEST_F(Replacement, TheNextRunRemovesTheLitterOfAKilledOneAndNothingElse) {
  for (bool namesReadBefore : {false, true}) {
    dir_.write("misc/VARNO.ASC.new-abc123", "whole new bulletin of a killed run");
    dir_.write("misc/VARNO.ASC.new-Locked", "a run still writing it");
    dir_.write("misc/VARNO.ASC.new-Linked", "a second name elsewhere");
    dir_.makeDirectory("keep");
    ASSERT_EQ(::link((dir_ / "misc/VARNO.ASC.new-Linked").c_str(), (dir_ / "keep/linked").c_str()), 0);
    dir_.write("misc/VARNO.ASC.new-abc12", "not our pattern: five letters");
    dir_.write("misc/OTHER.ASC.new-abc123", "another file's");
    dir_.write("misc/games.dir", "");
    int locked = ::open((dir_ / "misc/VARNO.ASC.new-Locked").c_str(), O_RDONLY);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    std::string contents;
    if (namesReadBefore) {
      ASSERT_TRUE(readTextFile("C:\\MISC\\GAMES.DIR", &contents).ok());
    }
    ASSERT_TRUE(replaceFile("C:\\MISC\\VARNO.ASC", "new").ok());
    ::close(locked);
    EXPECT_EQ(dir_.list("misc"), (std::vector<std::string>{"OTHER.ASC.new-abc123", "VARNO.ASC", "VARNO.ASC.new-Linked",
                                                            "VARNO.ASC.new-Locked", "VARNO.ASC.new-abc12", "games.dir"}))
        << (namesReadBefore ? "names read by a lookup" : "names read for it");
    std::system(("rm -rf '" + (dir_ / "misc") + "' '" + (dir_ / "keep") + "'").c_str());
    dir_.write("misc/VARNO.ASC", kOld);
  }
}

}  // namespace

namespace {

// A file rewritten in place is opened again by its name for the rewrite;
// one put in its place since (renamed over it) is another file, which the
// rewrite must not touch: 5, and both files as they were.
TEST_F(Replacement, AFileSwappedInBeforeTheRewriteIsLeftAlone) {
  hardLink();
  dir_.write("misc/OTHER", "another file");
  bbs::WatchedFileSystem swapping([&](const bbs::CallSeen& call) {
    if (call.call == bbs::Call::openAt && call.what == OpenFor::readWrite) {
      ::rename((dir_ / "misc/OTHER").c_str(), (dir_ / "misc/VARNO.ASC").c_str());
    }
    return 0;
  });
  Status status;
  {
    UsingFileSystem using_(swapping);
    status = replaceFile("C:\\MISC\\VARNO.ASC", "new");
  }
  EXPECT_EQ(status.code, kAccessDenied);
  EXPECT_EQ(dir_.read("misc/VARNO.ASC"), "another file");
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), kOld);
  EXPECT_EQ(dir_.list("misc"), std::vector<std::string>{"VARNO.ASC"});
}

}  // namespace

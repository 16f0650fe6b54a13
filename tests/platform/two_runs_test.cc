// Two runs at once on files rewritten in place (they have a second name):
// the save of varnocfg or a run of varno, held at a chosen call in a forked
// child, and a run of varno in this process that starts meanwhile. The two
// are ordered by a handshake: the child says where it stopped, and goes on
// when varno says it waits for the lock. Every save that ends with 0
// stays, and each file ends with the new bytes of one run, whole.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "config/program.h"
#include "console/console.h"
#include "generator/run.h"
#include "platform/lock_wait.h"
#include "platform/recovery_notes.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/scripted_keys.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

const std::string kOldConfig = bbs::configBytes("DATA\\", "MISC\\", "10", {"FIRST"});
const std::string kSavedConfig = bbs::configBytes("DATA\\", "MISC\\", "7", {"FIRST"});

// One byte through a pipe, waited for at most ten seconds: a run that
// never waits for the lock must not hang the test.
void send(int pipe) { ASSERT_EQ(write(pipe, "x", 1), 1); }
bool receive(int pipe) {
  pollfd ready{pipe, POLLIN, 0};
  char byte;
  return poll(&ready, 1, 10000) == 1 && read(pipe, &byte, 1) == 1;
}

struct TwoRuns {
  const char* name;
  bool firstIsASave;  // varnocfg's C 7 S; else varno, on a hard-linked bulletin
  // Where the save stops and says so: the call and whose path it is on.
  bbs::Call stopAt;
  const char* pathEnds;
  // Where the save, once it goes on, is killed; kCount: it is not.
  bbs::Call killedAt;
  // The second run's own rewrite of the bulletin fails at its first write,
  // and puts back what it found once it held the lock.
  bool secondRewriteFails = false;
};

void PrintTo(const TwoRuns& c, std::ostream* out) { *out << c.name; }

const TwoRuns kCases[] = {
    // The save has written its journal and is about to cut the file: varno
    // must not read the journal, nor write anything back once it may.
    {"VarnoStartsWhileTheSaveRewrites", true, bbs::Call::truncate, "VARNO.CFG", bbs::Call::kCount},
    // The save is writing its journal, then is killed in its rewrite: the
    // journal must be there, whole, to finish it.
    {"VarnoStartsWhileTheJournalIsWrittenThenTheSaveIsKilled", true, bbs::Call::write, "VARNO.CFG-journal",
     bbs::Call::writeAt},
    // Two varno runs on a hard-linked bulletin: the first is killed in its
    // rewrite, the second's own rewrite fails. The second finished the
    // first's write under the lock before its own, so what it puts back is
    // the first's bulletin, whole.
    {"TwoVarnoRunsTheFirstKilledTheSecondFailing", false, bbs::Call::truncate, "MISC/VARNO.ASC",
     bbs::Call::writeAt, true},
};

class TwoRunsAtOnce : public testing::TestWithParam<TwoRuns> {
 protected:
  void SetUp() override {
    dir_.write("DATA/FBASES.DAT", bbs::areaRecord("First", "FIRST"));
    dir_.write("DATA/FIRST.DIR", bbs::dirRecord("DOOM.ZIP", 500));
    dir_.write("MISC/VARNO.ASC", "yesterday's bulletin\r\n");
    ASSERT_EQ(::link((dir_ / "MISC/VARNO.ASC").c_str(), (dir_ / "MISC/BULLETIN.ASC").c_str()), 0);
    dir_.write("VARNO.CFG", GetParam().firstIsASave ? kOldConfig : kSavedConfig);
    ASSERT_EQ(::link((dir_ / "VARNO.CFG").c_str(), (dir_ / "SAVED.CFG").c_str()), 0);
    ASSERT_EQ(pipe(stopped_), 0);
    ASSERT_EQ(pipe(goOn_), 0);
  }
  void TearDown() override {
    for (int end : {stopped_[0], stopped_[1], goOn_[0], goOn_[1]}) close(end);
    watchLockWaits({});
    takeRecoveryNotes();
  }

  // varnocfg's C 7 S in a child, stopped as the case says.
  pid_t startSave() {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    alarm(20);
    const TwoRuns& c = GetParam();
    bool stopped = false;
    bbs::WatchedFileSystem held([&](const bbs::CallSeen& call) {
      bool onIt = call.handle >= 0 && bbs::pathOfHandle(call.handle).ends_with(c.pathEnds);
      if (!stopped && call.call == c.stopAt && onIt) {
        stopped = true;
        send(stopped_[1]);
        receive(goOn_[0]);
      } else if (stopped && call.call == c.killedAt) {
        _exit(137);
      }
      return 0;
    });
    bbs::InDirectory here(dir_.path());
    UsingFileSystem using_(held);
    ScriptedKeys keys("C7\rS");
    Console console(&keys);
    if (!c.firstIsASave) _exit(run(console, nullptr, kConfigFileName, nullptr).code);
    _exit(runConfigProgram(console).exitStatus);
  }

  // The second run's file system: as the machine's, or failing the first
  // write of the second run's own rewrite of the bulletin (after its second
  // truncation: the first finishes the killed run's write).
  int secondRunsCall(const bbs::CallSeen& call) {
    if (!GetParam().secondRewriteFails || call.handle < 0) return 0;
    if (!bbs::pathOfHandle(call.handle).ends_with("MISC/VARNO.ASC")) return 0;
    if (call.call == bbs::Call::truncate) ++truncations_;
    if (call.call == bbs::Call::writeAt && truncations_ == 2 && !failedOnce_) {
      failedOnce_ = true;
      return ENOSPC;
    }
    return 0;
  }
  int truncations_ = 0;
  bool failedOnce_ = false;

  bbs::TempDir dir_;
  int stopped_[2] = {-1, -1};
  int goOn_[2] = {-1, -1};
};

TEST_P(TwoRunsAtOnce, EverySaveThatEndsWithZeroStays) {
  pid_t save = startSave();
  ASSERT_TRUE(receive(stopped_[0])) << "the save never reached its stop";
  bool waited = false;
  watchLockWaits({nullptr, [&](const std::string&) {
                    waited = true;
                    send(goOn_[1]);
                  }});
  Status status;
  {
    bbs::InDirectory here(dir_.path());
    bbs::WatchedFileSystem second([this](const bbs::CallSeen& call) { return secondRunsCall(call); });
    UsingFileSystem using_(second);
    Console console;
    status = run(console, nullptr, kConfigFileName, nullptr);
  }
  if (!waited) send(goOn_[1]);
  int saved = 0;
  ASSERT_EQ(waitpid(save, &saved, 0), save);
  bool killed = GetParam().killedAt != bbs::Call::kCount;
  EXPECT_TRUE(waited) << "varno did not wait for the first run's lock";
  EXPECT_EQ(status.code, GetParam().secondRewriteFails ? kDiskWriteError : kOk) << status.message("varno");
  ASSERT_TRUE(WIFEXITED(saved));
  EXPECT_EQ(WEXITSTATUS(saved), killed ? 137 : 0);
  EXPECT_EQ(dir_.read("VARNO.CFG"), kSavedConfig);
  EXPECT_EQ(dir_.read("SAVED.CFG"), kSavedConfig);
  std::string bulletin = dir_.read("MISC/VARNO.ASC");
  EXPECT_EQ(dir_.read("MISC/BULLETIN.ASC"), bulletin);
  EXPECT_TRUE(bulletin.starts_with("%CL") && bulletin.ends_with("%PA\r\n")) << "whole: " << bulletin;
  EXPECT_NE(bulletin.find("Top |127 "), std::string::npos) << "varno read the saved N";
  for (const char* journal : {"VARNO.CFG-journal", "MISC/VARNO.ASC-journal"}) EXPECT_FALSE(dir_.exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Saves, TwoRunsAtOnce, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// What the recovery of a file rewritten in place does with what it finds
// beside it: it finishes a write that was cut off, and only that, under the
// file's lock; it removes only what is provably its own; and a recovery
// that fails ends the run. Each case plants what an attacker who owns the
// board, or a killed run, would leave.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/config_store.h"
#include "config/program.h"
#include "console/console.h"
#include "platform/journal.h"
#include "platform/lock_wait.h"
#include "platform/recovery_notes.h"
#include "platform/replacement_file.h"
#include "tests/helpers/child.h"
#include "tests/helpers/scripted_keys.h"
#include "testing/recover_replacement.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

const std::string kNew = "the new bytes of a rewrite that was cut off\r\n";
const std::string kRewrite = "this run's bulletin\r\n";
constexpr const char* kFile = "misc/VARNO.ASC";
constexpr const char* kJournal = "misc/VARNO.ASC-journal";

std::string numbers(uint64_t device, uint64_t inode, uint64_t size) {
  return std::to_string(device) + " " + std::to_string(inode) + " " + std::to_string(size);
}

// A journal as a run writes it, with its numbers line as given.
std::string journalWith(const std::string& numbersLine, const std::string& bytes) {
  return "VARNO redo journal\n" + numbersLine + "\n" + bytes + "end of journal\n";
}

// The rewrite in place of a hard-linked bulletin, as a board has it.
class Recovery : public testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNO_DRIVE_C", dir_.path().c_str(), 1);
    dir_.write(kFile, "old");
    dir_.makeDirectory("text");
    ASSERT_EQ(::link((dir_ / kFile).c_str(), (dir_ / "text/BULLETIN.ASC").c_str()), 0);
    takeRecoveryNotes();
  }
  void TearDown() override {
    unsetenv("VARNO_DRIVE_C");
    watchLockWaits({});
  }
  struct stat fileStatus() const {
    struct stat info {};
    EXPECT_EQ(stat((dir_ / kFile).c_str(), &info), 0);
    return info;
  }
  // A whole journal of ours for the bulletin, to the new bytes.
  std::string ourJournal(const std::string& bytes = kNew) const {
    struct stat info = fileStatus();
    return journalWith(numbers(info.st_dev, info.st_ino, bytes.size()), bytes);
  }
  bool journalStays() const {
    struct stat info;
    return lstat((dir_ / kJournal).c_str(), &info) == 0;
  }
  bbs::TempDir dir_;
};

struct Planted {
  const char* name;
  std::string fileBytes;                                      // the bulletin before the run
  std::function<void(const bbs::TempDir&, const std::string& ours)> plant;  // at NAME-journal
  std::string afterRecovery;                                  // the bulletin's bytes then
  std::optional<RecoveryNote::Kind> note;                     // what the run warns of
  bool needsRoot = false;
};

void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

void plantOurs(const bbs::TempDir& dir, const std::string& ours) { dir.write(kJournal, ours); }

// The numbers line of a journal, replaced.
std::function<void(const bbs::TempDir&, const std::string&)> withNumbers(
    std::function<std::string(const struct stat&)> line) {
  return [line](const bbs::TempDir& dir, const std::string&) {
    struct stat info;
    ASSERT_EQ(stat((dir / kFile).c_str(), &info), 0);
    dir.write(kJournal, journalWith(line(info), kNew));
  };
}

const Planted kPlanted[] = {
    // What a killed rewrite leaves: the file cut to nothing, or to a part.
    {"CutToNothing", "", plantOurs, kNew, std::nullopt},
    {"CutShort", kNew.substr(0, 10), plantOurs, kNew, std::nullopt},
    // A file that holds anything else keeps it: the journal is stale.
    {"NewBytesWhole", kNew, plantOurs, kNew, RecoveryNote::kStaleRemoved},
    {"LaterEdit", "the sysop's edit since\r\n", plantOurs, "the sysop's edit since\r\n", RecoveryNote::kStaleRemoved},
    {"OldBytes", "old", plantOurs, "old", RecoveryNote::kStaleRemoved},
    {"OtherBytesOfTheNewLength", std::string(kNew.size(), 'x'), plantOurs, std::string(kNew.size(), 'x'),
     RecoveryNote::kStaleRemoved},
    {"NewBytesAndMore", kNew + "more", plantOurs, kNew + "more", RecoveryNote::kStaleRemoved},
    // Ours but not whole: a rewrite that never began.
    {"TornJournal", "",
     [](auto& d, const std::string& ours) { d.write(kJournal, ours.substr(0, ours.size() - 5)); }, "",
     RecoveryNote::kStaleRemoved},
    // Numbers that a lax parse would take for the file's.
    {"SignedDevice", "", withNumbers([](const struct stat& f) {
       return "-" + std::to_string(0 - static_cast<uint64_t>(f.st_dev)) + " " + std::to_string(f.st_ino) + " " +
              std::to_string(kNew.size());
     }), "", RecoveryNote::kStaleRemoved},
    {"OverflowingInode", "", withNumbers([](const struct stat& f) {
       // 2^64 + the inode, in decimal: wraps to the inode in 64 bits.
       unsigned __int128 big = (static_cast<unsigned __int128>(1) << 64) + f.st_ino;
       std::string digits;
       for (; big > 0; big /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(big % 10)));
       return std::to_string(f.st_dev) + " " + digits + " " + std::to_string(kNew.size());
     }), "", RecoveryNote::kStaleRemoved},
    // Not ours: left as it is, with a warning.
    {"OtherInode", "", withNumbers([](const struct stat& f) { return numbers(f.st_dev, f.st_ino + 1, kNew.size()); }),
     "", RecoveryNote::kNotOursLeft},
    {"OverTheBound", "",
     [](auto& d, const std::string& ours) {
       d.write(kJournal, ours);
       ASSERT_EQ(truncate((d / kJournal).c_str(), 3LL << 30), 0);  // sparse: 3 GiB
     }, "", RecoveryNote::kNotOursLeft},
    {"HardLinked", "",
     [](auto& d, const std::string& ours) {
       d.write(kJournal, ours);
       ASSERT_EQ(::link((d / kJournal).c_str(), (d / "text/kept").c_str()), 0);
     }, "", RecoveryNote::kNotOursLeft},
    {"SymbolicLink", "",
     [](auto& d, const std::string& ours) {
       d.write("text/elsewhere", ours);
       ASSERT_EQ(symlink("../text/elsewhere", (d / kJournal).c_str()), 0);
     }, "", RecoveryNote::kNotOursLeft},
    {"Fifo", "", [](auto& d, const std::string&) { ASSERT_EQ(mkfifo((d / kJournal).c_str(), 0600), 0); }, "",
     RecoveryNote::kNotOursLeft},
    {"Directory", "", [](auto& d, const std::string&) { d.makeDirectory(kJournal); }, "",
     RecoveryNote::kNotOursLeft},
    {"AnotherUsers", "",
     [](auto& d, const std::string& ours) {
       d.write(kJournal, ours);
       ASSERT_EQ(lchown((d / kJournal).c_str(), bbs::unprivilegedUser(), bbs::unprivilegedUser()), 0);
     }, "", RecoveryNote::kNotOursLeft, true},
};

class PlantedJournal : public Recovery, public testing::WithParamInterface<Planted> {
 protected:
  void SetUp() override {
    if (GetParam().needsRoot && bbs::unprivilegedUser() == static_cast<uid_t>(-1)) {
      GTEST_SKIP() << "needs root, to give the journal to another user";
    }
    Recovery::SetUp();
    bbs::writeFile(dir_ / kFile, GetParam().fileBytes);
    GetParam().plant(dir_, ourJournal());
  }
  bool leftAlone() const { return GetParam().note == RecoveryNote::kNotOursLeft; }
};

// A reader's recovery (the start-up of either program) under the lock.
TEST_P(PlantedJournal, RecoveryFinishesOnlyACutOffWrite) {
  Status status = recoverReplacement("C:\\MISC\\VARNO.ASC");
  EXPECT_TRUE(status.ok()) << status.message("recovery");
  EXPECT_EQ(dir_.read(kFile), GetParam().afterRecovery);
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), GetParam().afterRecovery);
  EXPECT_EQ(journalStays(), leftAlone());
  std::vector<RecoveryNote> notes = takeRecoveryNotes();
  ASSERT_EQ(notes.size(), GetParam().note ? 1u : 0u);
  if (GetParam().note) {
    EXPECT_EQ(notes[0].kind, *GetParam().note);
    EXPECT_EQ(notes[0].hostPath, dir_ / kJournal);
  }
}

// A rewrite in place must write its own journal where one that is not ours
// stands: it ends with 5, naming it, before the file is touched.
TEST_P(PlantedJournal, ARewriteInPlaceEndsWhereAJournalNotOursStands) {
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", kRewrite);
  if (leftAlone()) {
    EXPECT_EQ(status.code, kAccessDenied);
    EXPECT_EQ(status.hostPath, dir_ / kJournal);
    EXPECT_EQ(dir_.read(kFile), GetParam().afterRecovery);
    EXPECT_TRUE(journalStays());
  } else {
    EXPECT_TRUE(status.ok()) << status.message("rewrite");
    EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), kRewrite);
    EXPECT_FALSE(journalStays());
  }
}

INSTANTIATE_TEST_SUITE_P(Journals, PlantedJournal, testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

// A run killed in its rewrite of VARNO.CFG left it empty and its journal
// whole; the sysop's next varnocfg C 5 S meets one failed call in the
// recovery: it ends with that call's error before the menu, and nothing is
// read as an empty configuration or written over the file.
TEST_F(Recovery, AFailedRecoveryEndsTheRunBeforeTheFileIsRead) {
  const struct {
    const char* what;
    bbs::Call call;
    int err;
    bool journalCall;  // the call names the journal, else any call of its kind
    int passing;       // how many such calls pass before the one that fails
  } cases[] = {
      {"the journal's status, once it holds the lock", bbs::Call::statusAt, EIO, true, 1},
      {"the journal's open", bbs::Call::openAt, EIO, true, 0},
      {"the journal's read", bbs::Call::readAt, EIO, false, 0},
      {"the lock", bbs::Call::tryLock, ENOLCK, false, 0},
      {"the truncation", bbs::Call::truncate, EIO, false, 0},
      {"the write", bbs::Call::writeAt, EIO, false, 0},
  };
  for (const auto& c : cases) {
    bbs::TempDir board;
    const std::string config = "DATA\\\r\nMISC\\\r\n10\r\nFIRST";
    board.write("VARNO.CFG", "");
    ASSERT_EQ(::link((board / "VARNO.CFG").c_str(), (board / "SAVED.CFG").c_str()), 0);
    struct stat info;
    ASSERT_EQ(stat((board / "VARNO.CFG").c_str(), &info), 0);
    board.write("VARNO.CFG-journal", journalWith(numbers(info.st_dev, info.st_ino, config.size()), config));
    bool failed = false;
    int passed = 0;
    bbs::WatchedFileSystem failing([&](const bbs::CallSeen& call) {
      bool names = call.name.ends_with("-journal");
      if (failed || call.call != c.call || (c.journalCall && !names) || passed++ < c.passing) return 0;
      failed = true;
      return c.err;
    });
    ConfigResult result;
    {
      UsingFileSystem using_(failing);
      result = runScripted(board.path(), "C5\rS").result;
    }
    EXPECT_TRUE(failed) << c.what;
    EXPECT_NE(result.exitStatus, 0) << c.what;
    std::string now = board.read("VARNO.CFG");
    EXPECT_TRUE(config.starts_with(now)) << c.what << ": " << now;
    EXPECT_TRUE(board.exists("VARNO.CFG-journal")) << c.what;
  }
  takeRecoveryNotes();
}

// The save rewrites a hard-linked VARNO.CFG in place under its lock and
// reads the old name lines under that same lock: it never waits for
// itself. A journal planted by the board's owner while it reads them ends
// the save with 5 before the file is touched.
TEST_F(Recovery, TheSaveReadsItsOldNamesUnderItsOwnLock) {
  bbs::TempDir board;
  const std::string config = "DATA\\\r\nMISC\\\r\n10\r\nFIRST";
  board.write("VARNO.CFG", config);
  ASSERT_EQ(::link((board / "VARNO.CFG").c_str(), (board / "SAVED.CFG").c_str()), 0);
  // A wait of the save for its own lock would end it with 33.
  watchLockWaits({nullptr, nullptr, std::chrono::milliseconds(200), std::chrono::milliseconds(10)});
  for (bool planted : {false, true}) {
    int readsOfTheFile = 0;
    bbs::WatchedFileSystem planting([&](const bbs::CallSeen& call) {
      if (call.call == bbs::Call::openAt && call.name == "VARNO.CFG" && call.what == OpenFor::reading &&
          ++readsOfTheFile == 2 && planted) {
        board.write("VARNO.CFG-journal", "planted");
      }
      return 0;
    });
    ConfigResult result;
    {
      UsingFileSystem using_(planting);
      result = runScripted(board.path(), "C7\rS").result;
    }
    if (planted) {
      EXPECT_EQ(result.exitStatus, kAccessDenied);
      EXPECT_EQ(board.read("VARNO.CFG"), "DATA\\\r\nMISC\\\r\n7\r\nFIRST") << "the first save stays";
      EXPECT_EQ(board.read("VARNO.CFG-journal"), "planted");
    } else {
      EXPECT_EQ(result.exitStatus, 0) << (result.error ? result.error->message("varnocfg") : "");
      EXPECT_EQ(board.read("SAVED.CFG"), "DATA\\\r\nMISC\\\r\n7\r\nFIRST");
    }
  }
  takeRecoveryNotes();
}

// A hard-linked bulletin grown to a sparse 1 GiB by the board's owner is
// replaced as any other: its journal holds the new bytes only, and its old
// bytes, over the journal's bound, are not read.
TEST_F(Recovery, ASparseHardLinkedBulletinCostsOnlyItsNewBytes) {
  ASSERT_EQ(truncate((dir_ / kFile).c_str(), 1LL << 30), 0);
  size_t readOfTheFile = 0;
  std::string journal;
  bbs::WatchedFileSystem watching([&](const bbs::CallSeen& call) {
    if (call.handle < 0) return 0;
    std::string path = bbs::pathOfHandle(call.handle);
    if (call.call == bbs::Call::readAt && path.ends_with("VARNO.ASC")) ++readOfTheFile;
    if (call.call == bbs::Call::sync && path.ends_with("-journal")) {
      journal = bbs::readFile("/proc/self/fd/" + std::to_string(call.handle));
    }
    return 0;
  });
  Status status;
  {
    UsingFileSystem using_(watching);
    status = replaceFile("C:\\MISC\\VARNO.ASC", kRewrite);
  }
  EXPECT_TRUE(status.ok()) << status.message("varno");
  EXPECT_EQ(dir_.read(kFile), kRewrite);
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), kRewrite);
  EXPECT_EQ(journal, ourJournal(kRewrite));
  EXPECT_EQ(readOfTheFile, 0u) << "the old bytes were read";
  EXPECT_FALSE(journalStays());
}

// Another program holds the lock: the run says so once, retries, and ends
// with 33 at the limit; a stop signal ends the wait at once with 128 + n.
TEST_F(Recovery, ALockWaitEndsAtItsLimitOrAtAStopSignal) {
  int held = ::open((dir_ / "text/BULLETIN.ASC").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  for (int signal : {0, SIGTERM, SIGHUP, SIGINT}) {
    std::vector<std::string> told;
    int asked = 0;
    watchLockWaits({[&] { return told.empty() || ++asked < 3 ? 0 : signal; },
                    [&](const std::string& hostPath) { told.push_back(hostPath); }, std::chrono::milliseconds(50),
                    std::chrono::milliseconds(5)});
    Status status = replaceFile("C:\\MISC\\VARNO.ASC", kRewrite);
    EXPECT_EQ(status.code, signal == 0 ? kLockViolation : 128 + signal);
    EXPECT_EQ(told, std::vector<std::string>{dir_ / kFile}) << "told once";
    EXPECT_EQ(dir_.read(kFile), "old");
    EXPECT_EQ(dir_.list("misc"), std::vector<std::string>{"VARNO.ASC"});
  }
  ::close(held);
}

}  // namespace

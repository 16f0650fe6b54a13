// Every file-system call of a program's run fails once, in turn, with each
// error that call can give, and the program is killed once at every call:
// after each run the file it writes holds its old bytes or its new ones,
// whole; status 0 comes only with the new ones; a failure ends with one of
// the documented statuses; every other file of the board stays as it was,
// and nothing is left behind that the next run does not clear. The runs are
// the programs' own, in this process (a kill in a forked child), with the
// calls counted and failed through the platform's seam.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/bulletin_view.h"
#include "board/warnings.h"
#include "config/program.h"
#include "console/console.h"
#include "generator/run.h"
#include "platform/lock_wait.h"
#include "platform/name_lookup.h"
#include "platform/recovery_notes.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/scripted_keys.h"
#include "testing/recover_replacement.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/watched_file_system.h"

namespace {

namespace fs = std::filesystem;
using bbs::Call;
using bbs::CallSeen;

// What a run ended with: its status, and whether a failure was one the
// program answers on its screen and goes on from (the generator's missing
// VARNO.CFG, the configuration program's INVALID PATH!): then status 0 may
// come with the old bytes.
struct Ending {
  Status status;
  bool answeredOnScreen = false;
};

struct Scenario {
  const char* name;
  std::function<void(const bbs::TempDir&)> setup;  // beside the common board
  std::function<Ending()> run;                     // in the board's directory
  std::vector<std::string> written;  // the names of the file the run replaces
  // The written file's directory may not be written: no journal can be
  // kept, and a kill in the rewrite may leave the first part of the new
  // bytes (docs/reliability.md).
  bool directoryReadOnly = false;
  bool twoThreads = false;  // a listing is read on the second thread
  bool secondProgram = false;  // varno is started at each call of the run
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

const std::vector<std::string> kSelected = {"FIRST", "LAST"};

void writeBoard(const bbs::TempDir& dir) {
  dir.write("DATA/FBASES.DAT", bbs::areaRecord("|10First", "FIRST") + bbs::areaRecord("Last", "LAST"));
  dir.write("DATA/FIRST.DIR", bbs::dirRecord("DOOM.ZIP", 500) + bbs::dirRecord("PKZIP.EXE", 40000));
  dir.write("DATA/LAST.DIR", bbs::dirRecord("TETRIS.ZIP", 12));
  dir.write("DATA/SHOW.ASC", "|10the bulletin to show\r\n");
  dir.write("MISC/VARNO.ASC", "%CL yesterday's bulletin\r\n");
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", kSelected));
}

Ending runGenerator() {
  Console console;
  Warnings warnings;
  Status status = run(console, nullptr, kConfigFileName, &warnings);
  return {status, warnings.configMissingIn.has_value()};
}

// The script's keys, and whether the screen said INVALID PATH! before one.
class WatchedKeys : public KeySource {
 public:
  explicit WatchedKeys(std::string keys) : keys_(std::move(keys)) {}
  int nextKey() override {
    for (int row = 1; console && row <= 25; ++row) {
      invalidPath = invalidPath || console->screen().rowText(row).find("INVALID PATH!") != std::string::npos;
    }
    return keys_.nextKey();
  }
  int stopSignal() const override { return keys_.stopSignal(); }
  Console* console = nullptr;
  bool invalidPath = false;

 private:
  ScriptedKeys keys_;
};

Ending runConfig(const std::string& keys) {
  WatchedKeys source(keys);
  Console console(&source);
  source.console = &console;
  ConfigResult result = runConfigProgram(console);
  return {result.error ? *result.error : Status{result.exitStatus, "", ""}, source.invalidPath};
}

Ending runViewer() {
  std::string text;
  Status status = readTextFile("DATA\\SHOW.ASC", &text);
  if (!status.ok()) return {status};
  std::vector<ViewLine> lines = layoutBulletin(text);
  return {replaceFile("MISC\\VIEW.HTM", renderHtml(lines, bulletinTitle(lines)))};
}

void hardLink(const bbs::TempDir& dir, const char* from, const char* to) {
  fs::create_hard_link(dir / from, dir / to);
}

const Scenario kScenarios[] = {
    {"Generator", nullptr, runGenerator, {"MISC/VARNO.ASC"}},
    {"GeneratorHardLinkedBulletin", [](auto& d) { hardLink(d, "MISC/VARNO.ASC", "MISC/OTHER.ASC"); },
     runGenerator, {"MISC/VARNO.ASC", "MISC/OTHER.ASC"}},
    {"GeneratorLinkedBulletin", [](auto& d) {
       d.write("TEXT/BULLETIN.ASC", d.read("MISC/VARNO.ASC"));
       fs::remove(d / "MISC/VARNO.ASC");
       fs::create_symlink("../TEXT/BULLETIN.ASC", d / "MISC/VARNO.ASC");
     }, runGenerator, {"TEXT/BULLETIN.ASC"}},
    {"GeneratorReadOnlyDirectory", nullptr, runGenerator, {"MISC/VARNO.ASC"}, true},
    // A first listing of 128 KiB: the second is read on the second thread.
    {"GeneratorLargeListings", [](auto& d) {
       std::string records;
       for (int i = 0; i < 900; ++i) records += bbs::dirRecord("FILE" + std::to_string(i) + ".ZIP", static_cast<uint16_t>(i));
       d.write("DATA/FIRST.DIR", records);
     }, runGenerator, {"MISC/VARNO.ASC"}, false, true},
    {"ConfigNumberThenSave", nullptr, [] { return runConfig("C7\rS"); }, {"VARNO.CFG"}},
    {"ConfigAreasInsertEscSave",
     [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"FIRST"})); },
     [] { return runConfig("D" + pc::kDown + pc::kInsert + "\x1bS"); }, {"VARNO.CFG"}},
    {"ConfigSaveHardLinked", [](auto& d) { hardLink(d, "VARNO.CFG", "SAVED.CFG"); },
     [] { return runConfig("C7\rS"); }, {"VARNO.CFG", "SAVED.CFG"}, false, false, true},
    {"ViewerOutput", [](auto& d) { d.write("MISC/VIEW.HTM", "yesterday's page"); }, runViewer, {"MISC/VIEW.HTM"}},
};

// A call's place in a run: its thread (the run's own, or the second one,
// which reads every other listing of a board of large listings) and its
// number among that thread's calls. Each thread makes its calls in an
// order of its own, the same in every run up to the failed call; how the
// two threads' calls fall between each other is the machine's.
struct CallNumber {
  bool secondThread = false;
  size_t index = 0;
  bool operator==(const CallNumber&) const = default;
};

class CallCounter {
 public:
  CallNumber next() {
    std::lock_guard<std::mutex> held(lock_);
    bool second = std::this_thread::get_id() != runs_;
    return {second, second ? second_++ : first_++};
  }

 private:
  std::mutex lock_;
  std::thread::id runs_ = std::this_thread::get_id();
  size_t first_ = 0, second_ = 0;
};

struct NumberedCall {
  CallNumber number;
  CallSeen call;
};

// The call as the test's output names it.
std::string describe(const NumberedCall& numbered) {
  return std::string("call ") + std::to_string(numbered.number.index) +
         (numbered.number.secondThread ? " of the second thread" : "") + " (" +
         bbs::callName(numbered.call.call) + " " + numbered.call.name + ")";
}

// The errors each call can give; EINTR, and a read or write that moves
// fewer bytes than asked, must change nothing.
std::vector<int> errorsOf(const CallSeen& call) {
  switch (call.call) {
    case Call::openAt:
      if (call.what == OpenFor::newUnnamed || call.what == OpenFor::newNamed) return {EIO, EACCES, EMFILE, ENOSPC};
      return {EIO, EACCES, EMFILE};
    case Call::read: case Call::readAt: case Call::readCached: return {EIO, EINTR, bbs::kShortened};
    case Call::willNeed: return {EINVAL};
    case Call::write: case Call::writeAt: return {ENOSPC, EIO, EFBIG, EINTR, bbs::kShortened};
    case Call::lock: return {EINTR, ENOLCK};
    case Call::tryLock: return {EWOULDBLOCK};
    case Call::mayAccessAt: return {EACCES};
    case Call::changeMode: case Call::changeOwner: return {EPERM};
    case Call::linkUnnamed: case Call::renameAt: return {EIO, ENOSPC};
    case Call::close: case Call::truncate: case Call::sync: case Call::status: case Call::statusAt:
    case Call::readLinkAt: case Call::readNames: case Call::removeAt:
      return {EIO};
    default:
      return {};  // the process's facts do not fail
  }
}

// Every file of the board by its relative path: a file's bytes, a link's
// text, or "directory".
std::map<std::string, std::string> snapshot(const bbs::TempDir& dir) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = it->path().lexically_relative(dir.path()).string();
    if (it->is_symlink()) tree[relative] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) tree[relative] = "directory";
    else tree[relative] = "file:" + bbs::readFile(it->path().string());
  }
  return tree;
}

// What a machine that stops at some call of a run finds when it starts
// again: of every directory, the names of its last sync (or of the start),
// so that a name made or removed since may be lost; and of every file, the
// bytes of its last sync (or of the start, or none for a file made since
// and never synced), or, as a real disk may also keep them, the bytes it
// held at the stop cut to half their length, or cut to nothing: what the
// writes and truncations since the last sync left part way. It learns what
// is durable from the syncs the run makes, and rebuilds the tree so. Inode
// numbers change in the rebuilt tree, where a real disk keeps them: a
// journal's numbers are carried over to its file's new inode.
class Durability {
 public:
  enum class Unsynced { kLost, kCutShort, kCutToNothing };

  explicit Durability(std::string root) : root_(std::move(root)) { recordTree(""); }

  void beforeCall(const CallSeen& call) {
    if (call.call != Call::sync) return;
    struct stat info;
    if (fstat(call.handle, &info) != 0) return;
    if (S_ISREG(info.st_mode)) {
      contents_[info.st_ino] = bbs::readFile("/proc/self/fd/" + std::to_string(call.handle));
    } else if (S_ISDIR(info.st_mode)) {
      std::string path = bbs::pathOfHandle(call.handle);
      if (path.starts_with(root_)) directories_[fs::path(path).lexically_relative(root_).string()] = entriesOf(path);
    }
  }

  // Replaces the tree by what survives, the bytes not synced as unsynced says.
  void rebuild(Unsynced unsynced) {
    if (unsynced != Unsynced::kLost) tearUnsynced(unsynced);
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    std::map<ino_t, fs::path> made;  // a file of two names gets its second as a hard link
    rebuildDirectory(".", &made);
    carryJournalsOver(made);
  }

 private:
  struct Entry {
    char kind;  // 'f', 'd' or 'l'
    ino_t inode;
    std::string linkText;
  };
  using Entries = std::map<std::string, Entry>;

  static Entries entriesOf(const std::string& path) {
    Entries entries;
    for (const auto& entry : fs::directory_iterator(path)) {
      struct stat info;
      if (lstat(entry.path().c_str(), &info) != 0) continue;
      char kind = S_ISDIR(info.st_mode) ? 'd' : S_ISLNK(info.st_mode) ? 'l' : 'f';
      entries[entry.path().filename().string()] =
          Entry{kind, info.st_ino, kind == 'l' ? fs::read_symlink(entry.path()).string() : ""};
    }
    return entries;
  }
  void recordTree(const std::string& relative) {
    std::string path = relative.empty() ? root_ : root_ + "/" + relative;
    Entries entries = entriesOf(path);
    directories_[relative.empty() ? "." : relative] = entries;
    for (const auto& [name, entry] : entries) {
      std::string inner = relative.empty() ? name : relative + "/" + name;
      if (entry.kind == 'd') recordTree(inner);
      if (entry.kind == 'f') contents_[entry.inode] = bbs::readFile(root_ + "/" + inner);
    }
  }
  void rebuildDirectory(const std::string& relative, std::map<ino_t, fs::path>* made) const {
    auto found = directories_.find(relative);
    if (found == directories_.end()) return;
    for (const auto& [name, entry] : found->second) {
      std::string inner = relative == "." ? name : relative + "/" + name;
      fs::path path = fs::path(root_) / inner;
      if (entry.kind == 'd') {
        fs::create_directory(path);
        rebuildDirectory(inner, made);
      } else if (entry.kind == 'l') {
        fs::create_symlink(entry.linkText, path);
      } else if (made->count(entry.inode)) {
        fs::create_hard_link(made->at(entry.inode), path);
      } else {
        auto bytes = contents_.find(entry.inode);
        bbs::writeFile(path.string(), bytes == contents_.end() ? "" : bytes->second);
        (*made)[entry.inode] = path;
      }
    }
  }

  // Each file whose bytes at the stop differ from those of its last sync
  // keeps a part of them instead.
  void tearUnsynced(Unsynced unsynced) {
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
      struct stat info;
      if (lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      std::string now = bbs::readFile(it->path().string());
      auto synced = contents_.find(info.st_ino);
      if (synced != contents_.end() && synced->second == now) continue;
      contents_[info.st_ino] = unsynced == Unsynced::kCutShort ? now.substr(0, now.size() / 2) : "";
    }
  }

  // The numbers "device inode" on a journal's second line, of a file made
  // anew, become those of the new file.
  static void carryJournalsOver(const std::map<ino_t, fs::path>& made) {
    for (const auto& [inode, path] : made) {
      if (!path.filename().string().ends_with("-journal")) continue;
      std::string bytes = bbs::readFile(path.string());
      size_t first = bytes.find('\n'), second = bytes.find('\n', first + 1);
      if (first == std::string::npos || second == std::string::npos) continue;
      std::istringstream numbers(bytes.substr(first + 1, second - first - 1));
      unsigned long long device, oldInode;
      std::string rest;
      if (!(numbers >> device >> oldInode) || !made.count(oldInode)) continue;
      std::getline(numbers, rest);
      struct stat info;
      if (stat(made.at(oldInode).c_str(), &info) != 0) continue;
      bytes.replace(first + 1, second - first - 1,
                    std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + rest);
      bbs::writeFile(path.string(), bytes);
    }
  }

  std::string root_;
  std::map<std::string, Entries> directories_;  // by path below the root, "." the root
  std::map<ino_t, std::string> contents_;       // by inode
};

class FaultSweep : public testing::TestWithParam<Scenario> {
 protected:
  // A lock found held (a tryLock made to fail) is asked again at once.
  void SetUp() override { watchLockWaits({nullptr, nullptr, std::chrono::seconds(60), std::chrono::milliseconds(1)}); }
  void TearDown() override { watchLockWaits({}); }

  // A fresh board, the process in it.
  void makeBoard() {
    // A directory's names kept by an earlier board whose inode the new one
    // reuses would change the calls the run makes.
    forgetKeptNames();
    board_ = std::make_unique<bbs::TempDir>();
    writeBoard(*board_);
    if (GetParam().setup) GetParam().setup(*board_);
    readOnlyDirectory_ = fs::canonical(*board_ / GetParam().written[0]).parent_path().string();
    before_ = snapshot(*board_);
    oldBytes_ = board_->read(GetParam().written[0]);
  }

  // The seam as the scenario has it: the written file's directory refuses
  // every change to its names, as one the user may not write does.
  int refusal(const CallSeen& call) const {
    if (!GetParam().directoryReadOnly) return 0;
    bool namesChange = (call.call == Call::openAt && (call.what == OpenFor::newNamed || call.what == OpenFor::newUnnamed)) ||
                       (call.call == Call::mayAccessAt && call.name == ".") || call.call == Call::linkUnnamed ||
                       call.call == Call::renameAt || call.call == Call::removeAt;
    return namesChange && bbs::pathOfHandle(call.handle) == readOnlyDirectory_ ? EACCES : 0;
  }

  Ending runWith(const bbs::WatchedFileSystem::Hook& hook) {
    bbs::InDirectory here(board_->path());
    bbs::WatchedFileSystem files([&](const CallSeen& call) {
      if (int err = refusal(call)) return err;
      return hook(call);
    });
    UsingFileSystem using_(files);
    return GetParam().run();
  }

  // The clean run: the calls it makes, and the new bytes.
  std::vector<NumberedCall> cleanRun() {
    makeBoard();
    std::vector<NumberedCall> calls;
    CallCounter counter;
    std::mutex lock;
    Ending ending = runWith([&](const CallSeen& call) {
      std::lock_guard<std::mutex> held(lock);
      calls.push_back({counter.next(), call});
      return 0;
    });
    EXPECT_TRUE(ending.status.ok()) << ending.status.message("clean run");
    newBytes_ = board_->read(GetParam().written[0]);
    EXPECT_NE(newBytes_, oldBytes_);
    bool second = std::any_of(calls.begin(), calls.end(), [](const auto& c) { return c.number.secondThread; });
    EXPECT_EQ(second, GetParam().twoThreads);
    return calls;
  }

  // The run in a child killed at the call numbered killing; whether it
  // died there.
  bool killedAt(const CallNumber& killing) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      CallCounter counter;
      runWith([&](const CallSeen&) {
        if (counter.next() == killing) _exit(137);
        return 0;
      });
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 137;
  }

  // The calls of a run's recovery of the written file: from its first open
  // of the file up to and with the removal of the journal; none when it
  // removes none.
  std::vector<NumberedCall> recoveryCalls() {
    std::vector<NumberedCall> calls;
    CallCounter counter;
    std::mutex lock;
    bool opened = false, removed = false;
    std::string name = fs::path(GetParam().written[0]).filename().string();
    runWith([&](const CallSeen& call) {
      std::lock_guard<std::mutex> held(lock);
      CallNumber number = counter.next();
      opened = opened || (call.call == Call::openAt && call.name == name);
      if (opened && !removed) calls.push_back({number, call});
      removed = removed || (call.call == Call::removeAt && call.name == name + "-journal");
      return 0;
    });
    if (!removed) calls.clear();
    return calls;
  }

  // The file written holds the old or the new bytes, whole, under every
  // name; the rest of the board is as it was, but for new names that
  // mayStay lets stay (what the failed call itself could not remove).
  void expectOldOrNew(const std::string& what, const std::function<bool(const std::string&)>& mayStay = nullptr,
                      bool mayBeShort = false) {
    std::map<std::string, std::string> after = snapshot(*board_);
    std::string now = board_->read(GetParam().written[0]);
    bool shortNew = mayBeShort && newBytes_.starts_with(now);
    EXPECT_TRUE(now == oldBytes_ || now == newBytes_ || shortNew) << what << ": " << now.size() << " bytes";
    std::map<std::string, std::string> expected = before_;
    for (const std::string& name : GetParam().written) {
      EXPECT_EQ(board_->read(name), now) << what << ": " << name;
      expected.erase(name);
      after.erase(name);
    }
    for (auto it = after.begin(); it != after.end();) {
      bool stays = !expected.count(it->first) && mayStay && mayStay(fs::path(it->first).filename().string());
      it = stays ? after.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, expected) << what << ": the board changed, or something was left behind";
  }

  std::unique_ptr<bbs::TempDir> board_;
  std::string readOnlyDirectory_;
  std::map<std::string, std::string> before_;
  std::string oldBytes_, newBytes_;
};

const std::set<int> kDocumentedStatuses = {2, 3, 4, 5, 33, 100, 101, 106};

TEST_P(FaultSweep, AFailedCallLeavesTheOldFileOrTheNew) {
  std::vector<NumberedCall> calls = cleanRun();
  int runs = 0;
  for (const NumberedCall& failing : calls) {
    for (int err : errorsOf(failing.call)) {
      makeBoard();
      CallCounter counter;
      Ending ending = runWith([&](const CallSeen&) { return counter.next() == failing.number ? err : 0; });
      std::string what = describe(failing) + " " +
                         (err == bbs::kShortened ? "moving half its bytes" : std::string("failing with ") + std::strerror(err));
      ++runs;
      // A removal that fails leaves what it was to remove; the next run
      // clears it.
      std::string unremoved = failing.call.call == Call::removeAt ? failing.call.name : "";
      expectOldOrNew(what, [&](const std::string& name) { return name == unremoved; });
      std::string now = board_->read(GetParam().written[0]);
      if (ending.status.ok()) {
        EXPECT_TRUE(now == newBytes_ || ending.answeredOnScreen) << what << ": status 0 with the old bytes";
      } else {
        EXPECT_TRUE(kDocumentedStatuses.count(ending.status.code)) << what << ": status " << ending.status.code;
      }
      if (err == EINTR || err == bbs::kShortened) {
        EXPECT_TRUE(ending.status.ok() && now == newBytes_) << what << ": " << ending.status.message("run");
      }
    }
  }
  std::cout << GetParam().name << ": " << calls.size() << " calls, " << runs << " runs with one failed\n";
}

// Two faults in turn: a kill at each call of a run, then, where it left a
// journal, a failure (each error the call can give) and separately a kill
// at each call of the next run's recovery. A failed recovery ends that
// run (status 0 comes only with the new bytes: never an empty
// configuration read and saved over the file), and the run after it
// leaves the new bytes and nothing else.
TEST_P(FaultSweep, AKillThenAFaultInTheNextRunsRecovery) {
  std::vector<NumberedCall> calls = cleanRun();
  std::string journal = GetParam().written[0] + "-journal";
  int journalled = 0, failedRuns = 0, killedRuns = 0;
  auto before = std::chrono::steady_clock::now();
  for (const NumberedCall& killing : calls) {
    makeBoard();
    ASSERT_TRUE(killedAt(killing.number));
    if (!board_->exists(journal)) continue;
    ++journalled;
    std::string what = "killed at " + describe(killing);
    std::vector<NumberedCall> recovery = recoveryCalls();
    EXPECT_FALSE(recovery.empty()) << what << ": the next run left the journal";
    auto killAgain = [&] {
      makeBoard();
      return killedAt(killing.number);
    };
    for (const NumberedCall& failing : recovery) {
      for (int err : errorsOf(failing.call)) {
        ASSERT_TRUE(killAgain());
        CallCounter counter;
        takeRecoveryNotes();
        Ending ending = runWith([&](const CallSeen&) { return counter.next() == failing.number ? err : 0; });
        ++failedRuns;
        std::string second = what + ", then " + describe(failing) + " failing with " +
                             (err == bbs::kShortened ? "half its bytes" : std::strerror(err));
        std::string now = board_->read(GetParam().written[0]);
        if (ending.status.ok()) {
          EXPECT_TRUE(now == newBytes_ || ending.answeredOnScreen) << second << ": status 0 with " << now.size() << " bytes";
        } else {
          EXPECT_TRUE(kDocumentedStatuses.count(ending.status.code)) << second << ": status " << ending.status.code;
        }
        Ending next = runWith([](const CallSeen&) { return 0; });
        EXPECT_TRUE(next.status.ok()) << second << ", then the next run: " << next.status.message("next");
        expectOldOrNew(second + ", then the next run");
        EXPECT_EQ(board_->read(GetParam().written[0]), newBytes_) << second << ", then the next run";
      }
    }
    for (const NumberedCall& second : recovery) {
      ASSERT_TRUE(killAgain());
      ASSERT_TRUE(killedAt(second.number)) << what << ", then at " << describe(second);
      ++killedRuns;
      Ending next = runWith([](const CallSeen&) { return 0; });
      std::string both = what + ", then at " + describe(second);
      EXPECT_TRUE(next.status.ok()) << both << ", then the next run: " << next.status.message("next");
      expectOldOrNew(both + ", then the next run");
      EXPECT_EQ(board_->read(GetParam().written[0]), newBytes_) << both << ", then the next run";
    }
  }
  takeRecoveryNotes();
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  std::cout << GetParam().name << ": " << calls.size() << " calls killed at, " << journalled
            << " left a journal; then " << failedRuns << " runs with a failed call and " << killedRuns
            << " killed in the recovery, " << seconds << " s\n";
}

// A second program started at each call of a run: varno, in this process
// between two of the first run's calls, takes the lock at once or ends
// with 33. It never changes the file, and the first run ends with 0 and
// the new bytes.
class SecondProgram : public FaultSweep {};

TEST_P(SecondProgram, ASecondProgramAtEachCall) {
  std::vector<NumberedCall> calls = cleanRun();
  std::map<int, int> endings;
  for (const NumberedCall& at : calls) {
    makeBoard();
    CallCounter counter;
    std::string what = "varno started at " + describe(at);
    Ending first = runWith([&](const CallSeen&) {
      if (counter.next() != at.number) return 0;
      std::string before = board_->read(GetParam().written[0]);
      watchLockWaits({nullptr, nullptr, std::chrono::milliseconds(0), std::chrono::milliseconds(1)});
      Status second;
      {
        UsingFileSystem plain(posixFileSystem());
        Console console;
        second = run(console, nullptr, kConfigFileName, nullptr);
      }
      watchLockWaits({nullptr, nullptr, std::chrono::seconds(60), std::chrono::milliseconds(1)});
      ++endings[second.code];
      EXPECT_TRUE(second.ok() || second.code == kLockViolation) << what << ": " << second.message("varno");
      EXPECT_EQ(board_->read(GetParam().written[0]), before) << what << ": varno changed the file";
      // Whatever a live save has beside the file is seen under its lock
      // only: never a stale journal to remove, nor one to leave.
      EXPECT_TRUE(takeRecoveryNotes().empty()) << what << ": varno found a journal of the live save";
      return 0;
    });
    EXPECT_TRUE(first.status.ok()) << what << ": " << first.status.message("varnocfg");
    for (const std::string& name : GetParam().written) EXPECT_EQ(board_->read(name), newBytes_) << what;
    EXPECT_FALSE(board_->exists(GetParam().written[0] + "-journal")) << what;
  }
  takeRecoveryNotes();
  std::cout << GetParam().name << ": varno at each of " << calls.size() << " calls: " << endings[0] << " ran, "
            << endings[kLockViolation] << " found the lock held\n";
}

TEST_P(FaultSweep, AKillAtAnyCallLeavesTheOldFileOrTheNew) {
  std::vector<NumberedCall> calls = cleanRun();
  for (const NumberedCall& killing : calls) {
    makeBoard();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      CallCounter counter;
      runWith([&](const CallSeen&) {
        if (counter.next() == killing.number) _exit(137);
        return 0;
      });
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string what = "killed at " + describe(killing);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 137) << what;
    // What a reader finds once a run of either program has looked at the
    // file; then the next run leaves the new bytes and nothing else.
    { bbs::InDirectory here(board_->path()); recoverReplacement(GetParam().written[0]); }
    expectOldOrNew(what, [](const std::string& name) { return name.find(".new-") != std::string::npos; },
                   GetParam().directoryReadOnly);
    Ending next = runWith([](const CallSeen&) { return 0; });
    EXPECT_TRUE(next.status.ok()) << what << ": the next run: " << next.status.message("next");
    expectOldOrNew(what + ", then the next run");
    EXPECT_EQ(board_->read(GetParam().written[0]), newBytes_) << what << ", then the next run";
  }
  std::cout << GetParam().name << ": " << calls.size() << " calls, killed at each\n";
}

// The machine stops at each call in turn: that call and every later one,
// of either thread, never happen, and the tree is what the syncs made
// durable, the bytes written since lost, cut short or cut to nothing.
TEST_P(FaultSweep, ACrashAtAnyCallLeavesTheOldFileOrTheNew) {
  std::vector<NumberedCall> calls = cleanRun();
  const std::pair<Durability::Unsynced, const char*> kinds[] = {
      {Durability::Unsynced::kLost, "unsynced bytes lost"},
      {Durability::Unsynced::kCutShort, "unsynced bytes cut short"},
      {Durability::Unsynced::kCutToNothing, "unsynced bytes cut to nothing"}};
  for (const auto& [unsynced, kind] : kinds) {
    for (const NumberedCall& crashing : calls) {
      makeBoard();
      Durability durable(fs::canonical(board_->path()).string());
      CallCounter counter;
      std::atomic<bool> crashed{false};
      runWith([&](const CallSeen& call) {
        if (crashed || counter.next() == crashing.number) {
          crashed = true;
          return EIO;
        }
        durable.beforeCall(call);
        return 0;
      });
      durable.rebuild(unsynced);
      std::string what = "crash at " + describe(crashing) + ", " + kind;
      {
        bbs::InDirectory here(board_->path());
        Status recovered = recoverReplacement(GetParam().written[0]);
        EXPECT_TRUE(recovered.ok()) << what << ": " << recovered.message("recovery");
      }
      takeRecoveryNotes();
      expectOldOrNew(what, [](const std::string& name) { return name.find(".new-") != std::string::npos; },
                     GetParam().directoryReadOnly);
      Ending next = runWith([](const CallSeen&) { return 0; });
      EXPECT_TRUE(next.status.ok()) << what << ": the next run: " << next.status.message("next");
      expectOldOrNew(what + ", then the next run");
      EXPECT_EQ(board_->read(GetParam().written[0]), newBytes_) << what << ", then the next run";
    }
  }
  std::cout << GetParam().name << ": " << calls.size() << " calls, a crash at each, three ways\n";
}

INSTANTIATE_TEST_SUITE_P(Runs, FaultSweep, testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// VARNO.CFG rewritten in place is what the second program reads.
std::vector<Scenario> withASecondProgram() {
  std::vector<Scenario> chosen;
  for (const Scenario& s : kScenarios) {
    if (s.secondProgram) chosen.push_back(s);
  }
  return chosen;
}

INSTANTIATE_TEST_SUITE_P(Runs, SecondProgram, testing::ValuesIn(withASecondProgram()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

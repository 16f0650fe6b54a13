// File systems for tests, on the platform's seam: every call passes one
// hook before it goes on to the machine's own file system, so a test can
// count the calls of a run, fail a chosen one, or change the tree between
// two of them.
//
//   bbs::CountingFileSystem counted;
//   { UsingFileSystem using_(counted); run(...); }
//   EXPECT_EQ(counted.count(bbs::Call::openAt), 3);
#ifndef VARNO_TESTS_HELPERS_WATCHED_FILE_SYSTEM_H
#define VARNO_TESTS_HELPERS_WATCHED_FILE_SYSTEM_H

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include "platform/file_system.h"

namespace bbs {

enum class Call {
  openAt, close, read, readAt, readCached, willNeed, write, writeAt, truncate, sync, status, statusAt, readLinkAt,
  readNames, mayAccessAt, linkUnnamed, renameAt, removeAt, changeMode, changeOwner, lock, tryLock,
  effectiveUser, effectiveGroup, creationMask, workingDirectory, kCount
};

// The name of a call, for test output.
const char* callName(Call call);

// Whether a call changes the tree or a file's bytes, mode or owner (an
// open that makes or rewrites a file among them).
bool changesFiles(Call call, OpenFor what);

// One call as the hook sees it: its kind, the handle or directory it is
// made on, the name (for the calls that take one), and for openAt what
// the handle is for.
struct CallSeen {
  CallSeen(Call call, int handle = -1, std::string name = "", OpenFor what = OpenFor::reading)
      : call(call), handle(handle), name(std::move(name)), what(what) {}
  Call call;
  int handle;
  std::string name;
  OpenFor what;
};

// A hook's answer that lets a read or a write go on with half its size (at
// least one byte): a short read or write, as a signal or a pipe gives.
constexpr int kShortened = -1;

// Forwards every call to the POSIX file system after hook(call), which
// answers 0 to let it go on, kShortened for a read or write that moves
// fewer bytes, or an errno to fail it without it being made.
class WatchedFileSystem : public FileSystem {
 public:
  using Hook = std::function<int(const CallSeen&)>;
  explicit WatchedFileSystem(Hook hook) : hook_(std::move(hook)) {}

  int openAt(int directory, const std::string& name, OpenFor what, bool followLinks, int* handle) override;
  int close(int handle) override;
  int read(int handle, void* buffer, size_t size, size_t* done) override;
  int readAt(int handle, void* buffer, size_t size, uint64_t offset, size_t* done) override;
  int write(int handle, const void* bytes, size_t size, size_t* done) override;
  int writeAt(int handle, const void* bytes, size_t size, uint64_t offset, size_t* done) override;
  int readCached(int handle, void* buffer, size_t size, size_t* done) override;
  int willNeed(int handle) override;
  int truncate(int handle, uint64_t size) override;
  int sync(int handle) override;
  int status(int handle, struct stat* info) override;
  int statusAt(int directory, const std::string& name, struct stat* info) override;
  int readLinkAt(int directory, const std::string& name, std::string* text) override;
  int readNames(int directory, const std::function<void(const char*)>& take) override;
  int mayAccessAt(int directory, const std::string& name, int what) override;
  int linkUnnamed(int handle, int directory, const std::string& name) override;
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override;
  int removeAt(int directory, const std::string& name) override;
  int changeMode(int handle, mode_t mode) override;
  int changeOwner(int handle, uid_t owner, gid_t group) override;
  int lock(int handle) override;
  int tryLock(int handle) override;
  uid_t effectiveUser() override;
  gid_t effectiveGroup() override;
  mode_t creationMask() override;
  std::string workingDirectory() override;
  // Calls from one thread only, as the in-memory file system takes them:
  // the run then reads every file on its own thread.
  void takeOneThread() { oneThread_ = true; }
  bool servesThreads() const override { return !oneThread_; }

 private:
  int pass(CallSeen seen) { return hook_ ? hook_(seen) : 0; }
  // pass() for a read or a write, whose size a short answer halves.
  int passMoving(CallSeen seen, size_t* size) {
    int err = pass(std::move(seen));
    if (err != kShortened) return err;
    *size = *size > 1 ? *size / 2 : *size;
    return 0;
  }
  Hook hook_;
  FileSystem& real_ = posixFileSystem();
  bool oneThread_ = false;
};

// Counts the calls of each kind.
class CountingFileSystem : public WatchedFileSystem {
 public:
  CountingFileSystem() : WatchedFileSystem([this](const CallSeen& seen) {
    ++counts_[static_cast<size_t>(seen.call)];
    return 0;
  }) {}
  long count(Call call) const { return counts_[static_cast<size_t>(call)]; }
  // Every call but the reads of bytes and the process's facts.
  long filesystemCalls() const;
  void clear() {
    for (auto& count : counts_) count = 0;
  }

 private:
  // A run may read its listings on two threads.
  std::array<std::atomic<long>, static_cast<size_t>(Call::kCount)> counts_{};
};

// The host path an open handle is on (through /proc), "" when unknown.
std::string pathOfHandle(int handle);

}  // namespace bbs

#endif

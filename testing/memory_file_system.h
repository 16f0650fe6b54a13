// A whole file system in memory behind the platform's seam, for tests and
// fuzz targets: a tree of directories, regular files and symbolic links
// with owners, modes, inode numbers, link counts and change times, the
// null device at /dev/null and /proc/self/fd (so that files without a name
// are made as on Linux), and the answers the machine gives: the same errno
// for the same call, EACCES by the mode bits for a user other than root,
// EPERM in a sticky directory.
//
// It also keeps what a machine would keep through a crash, as leveldb's
// FaultInjectionTestEnv does: each file its bytes, mode and owner as of its
// last sync, each directory its names as of its last sync (a rename, a
// link or a removal lasts once the directory is synced). crash() turns the
// tree into what the machine finds when it comes back.
//
//   MemoryFileSystem files;
//   files.writeFile("/bbs/DATA/FBASES.DAT", bytes);
//   files.setWorkingDirectory("/bbs");
//   { UsingFileSystem using_(files); run(...); }
//   files.readFile("/bbs/OUT/VARNO.ASC", &bulletin);
#ifndef VARNO_TESTING_MEMORY_FILE_SYSTEM_H
#define VARNO_TESTING_MEMORY_FILE_SYSTEM_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// Defined in testing/memory_file_system_nodes.h, for the class's own files.
struct MemoryNode;
struct MemoryHandle;
struct MemoryFound;
struct MemoryStart;

class MemoryFileSystem : public FileSystem {
 public:
  // "/", "/dev/null", "/proc/self/fd" and a sticky "/tmp", all root's; the
  // process is user and group 1000 with the mask 022, in "/".
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // The seam. A name may be a path here ("a/b", "/x"): a test's call needs
  // no handle for each directory.
  int openAt(int directory, const std::string& name, OpenFor what, bool followLinks, int* handle) override;
  int close(int handle) override;
  int read(int handle, void* buffer, size_t size, size_t* done) override;
  int readAt(int handle, void* buffer, size_t size, uint64_t offset, size_t* done) override;
  int write(int handle, const void* bytes, size_t size, size_t* done) override;
  // Every byte in memory is in the cache; nothing is read ahead.
  int readCached(int handle, void* buffer, size_t size, size_t* done) override { return read(handle, buffer, size, done); }
  int willNeed(int handle) override;
  int writeAt(int handle, const void* bytes, size_t size, uint64_t offset, size_t* done) override;
  int truncate(int handle, uint64_t size) override;
  int sync(int handle) override;
  int status(int handle, struct stat* info) override;
  int statusAt(int directory, const std::string& name, struct stat* info) override;
  int readLinkAt(int directory, const std::string& name, std::string* text) override;
  int readNames(int directory, const std::function<void(const char* name)>& take) override;
  int mayAccessAt(int directory, const std::string& name, int what) override;
  int linkUnnamed(int handle, int directory, const std::string& name) override;
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) override;
  int removeAt(int directory, const std::string& name) override;
  int changeMode(int handle, mode_t mode) override;
  int changeOwner(int handle, uid_t owner, gid_t group) override;
  int lock(int handle) override;
  int tryLock(int handle) override { return lock(handle); }
  uid_t effectiveUser() override { return user_; }
  gid_t effectiveGroup() override { return group_; }
  mode_t creationMask() override { return mask_; }
  std::string workingDirectory() override;
  // One thread's: a run on it reads every file in turn.
  bool servesThreads() const override { return false; }

  // The process the calls come from.
  void setUser(uid_t user, gid_t group);
  void setCreationMask(mode_t mask) { mask_ = mask & 0777; }
  // 0 or the errno of a walk to a directory that is not there.
  int setWorkingDirectory(const std::string& path);

  // Setting up and looking at the tree. A path is absolute or from the
  // working directory; links on the way are followed, the last name is
  // taken as itself. No permission is asked, what is made belongs to the
  // effective user, and every change lasts through a crash at once. A set-up
  // that cannot be made (a file in the way) throws std::runtime_error.
  void makeDirectory(const std::string& path, mode_t mode = 0755);  // and those above it
  void writeFile(const std::string& path, std::string_view bytes, mode_t mode = 0644);
  void makeLink(const std::string& path, const std::string& text);
  void makeHardLink(const std::string& existing, const std::string& path);
  void setOwner(const std::string& path, uid_t owner, gid_t group);
  void setMode(const std::string& path, mode_t mode);
  void remove(const std::string& path);  // a file or link, or a directory with all it holds

  // Whether path is a regular file, and its bytes.
  bool readFile(const std::string& path, std::string* bytes);
  // A directory's names in byte order, without "." and "..".
  std::vector<std::string> names(const std::string& path);
  // The status of path, a link as itself: 0 or the errno.
  int statusOf(const std::string& path, struct stat* info);
  // Path and each name below it, a link as itself: for each, its kind,
  // mode, owner, group, links, size, a hash of its bytes (or a link's
  // text) and, when asked, its change time. Two trees that describe the
  // same hold the same files; with the times, nothing was written either.
  std::map<std::string, std::string> describe(const std::string& path = "/", bool withTimes = true);
  // The same in one number, quick to take before and after a run: equal
  // numbers, the same tree (but for a chance of 2^-64).
  uint64_t fingerprint(const std::string& path = "/", bool withTimes = true);
  // Each name below the directory at path (a link as itself) with its own
  // line of describe in one number, a directory's without the names it
  // holds: a look at every name, before and after a run, without a map of
  // them. The path lives in one buffer, reused from one name to the next.
  void eachName(const std::string& path, const std::function<void(const std::string& path, uint64_t line)>& take,
                bool withTimes = true);
  // The same walk with both lines of each name, without its change time
  // and with it: one look that tells apart what a run wrote and what it
  // only touched.
  void eachNameLines(const std::string& path,
                     const std::function<void(const std::string& path, uint64_t line, uint64_t timedLine)>& take);
  // Handles the program has open.
  size_t openHandles() const { return openHandles_; }

  // A fuzz target starts every input from the same board: keepAsStart()
  // notes the whole state as it is now, and each backToStart() puts it
  // back (the nodes made since dropped, every handle closed, the clock,
  // the user and the working directory as they were), far cheaper than a
  // new instance built up again.
  void keepAsStart();
  void backToStart();

  // The machine stops now: the tree becomes what survives, every handle is
  // gone, and every call answers EIO until restart(). What a test looks at
  // through the set-up calls is the tree after the crash.
  void crash();
  // The call after the next `calls` ones crashes the machine instead of
  // being made (0: the next call). Counting is over the calls that touch
  // files, not the process's facts.
  void crashAfterCalls(long calls) { crashIn_ = calls; }
  long callsMade() const { return calls_; }
  bool isDown() const { return down_; }
  // The machine back up after a crash, the tree as the crash left it.
  void restart() { down_ = false; }

 private:
  using Node = MemoryNode;
  using Handle = MemoryHandle;
  using Found = MemoryFound;
  using Start = MemoryStart;

  Node* newNode(mode_t type, mode_t mode);
  static void renew(Node* node);
  void touch(Node* node);
  int walk(Node* start, std::string_view path, bool followLast, bool asked, Found* found, int depth = 0);
  int start(int directory, const std::string& name, Node** node);
  int find(int directory, const std::string& name, bool followLast, Found* found);
  bool allows(const Node& node, int what) const;
  bool mayChangeEntry(const Node& directory, const Node* entry) const;
  int handleOf(int handle, Handle** open);
  int enter();
  void fillStatus(const Node& node, struct stat* info) const;
  // lasting: a set-up's change, synced at once after it.
  void addName(Node* directory, const std::string& name, Node* node, bool lasting = false);
  void dropName(Node* directory, const std::string& name, bool lasting = false);
  static void keepSyncedBytes(Node* file);
  static void keepSyncedEntries(Node* directory);
  int openExisting(const Found& found, OpenFor what, Handle* open);
  int openNew(int directory, const std::string& name, OpenFor what, Handle* open);
  int moveAt(const Found& from, const Found& to);
  int place(Handle open);
  static int mayTransfer(const Handle& open, bool reading);
  int readFrom(Handle* open, void* into, size_t size, uint64_t offset, size_t* done);
  int writeTo(Handle* open, const void* bytes, size_t size, uint64_t offset, size_t* done);
  Found setUpPlace(const std::string& path, bool makeAbove);
  Node* setUpNode(const std::string& path);
  void settle(Node* directory);
  std::string pathOf(Node* directory);
  void describeNode(Node* node, const std::string& path, bool withTimes, std::map<std::string, std::string>* lines);
  uint64_t fingerprintOf(const Node& node, bool withTimes);
  void keepSurvivors(Node* directory, std::vector<Node*>* seen);
  void eachNameBelow(const Node& directory, std::string* path,
                     const std::function<void(const std::string&, uint64_t, uint64_t)>& take);

  std::vector<std::unique_ptr<Node>> nodes_;  // every node ever made, so links need no ownership
  std::vector<std::unique_ptr<Node>> spare_;  // those backToStart() dropped, made anew by newNode
  std::vector<Handle> handles_;  // by number less 3, kept as it grew: an open allocates nothing
  size_t openHandles_ = 0;
  Node* root_ = nullptr;
  Node* here_ = nullptr;
  std::string herePath_ = "/";  // where a restart finds the working directory again
  uid_t user_ = 1000;
  gid_t group_ = 1000;
  mode_t mask_ = 022;
  dev_t device_;
  ino_t nextInode_ = 2;
  timespec clock_;
  long calls_ = 0;
  long crashIn_ = -1;
  bool down_ = false;
  std::unique_ptr<Start> start_;
};

#endif

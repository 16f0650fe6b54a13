// What the in-memory file system keeps through a crash: a file's bytes as
// of its last sync, a directory's names as of its last sync; the rest is
// what a machine rebooted at that moment would not find.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/memory_file_system.h"

namespace {

// The calls of one case, from the directory /d, which holds "old" (bytes
// "old", on the disk).
using Steps = std::function<void(MemoryFileSystem& files, int directory)>;

struct CrashCase {
  const char* name;
  Steps steps;
  const char* survivors;  // each name in /d and its bytes after the crash
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

int opened(MemoryFileSystem& files, int directory, const char* name, OpenFor what) {
  int handle = -1;
  EXPECT_EQ(files.openAt(directory, name, what, false, &handle), 0) << name;
  return handle;
}

void put(MemoryFileSystem& files, int handle, const std::string& bytes) {
  size_t done;
  EXPECT_EQ(files.writeAt(handle, bytes.data(), bytes.size(), 0, &done), 0);
}

void syncDirectory(MemoryFileSystem& files, int directory) {
  int listing = opened(files, directory, ".", OpenFor::listing);
  EXPECT_EQ(files.sync(listing), 0);
  files.close(listing);
}

// A new file written and synced, renamed over "old": durable only with the
// directory synced after the rename.
void replaceOld(MemoryFileSystem& files, int directory, bool syncFile) {
  int handle = opened(files, directory, "new", OpenFor::newNamed);
  put(files, handle, "new");
  if (syncFile) files.sync(handle);
  files.close(handle);
  EXPECT_EQ(files.renameAt(directory, "new", directory, "old"), 0);
}

const CrashCase kCrashes[] = {
    {"UnsyncedBytesAreLost", [](MemoryFileSystem& f, int d) {
       int handle = opened(f, d, "old", OpenFor::readWrite);
       put(f, handle, "OLD and more");
     }, "old=old"},
    {"SyncedBytesStay", [](MemoryFileSystem& f, int d) {
       int handle = opened(f, d, "old", OpenFor::readWrite);
       put(f, handle, "OLD");
       f.sync(handle);
       put(f, handle, "later");
     }, "old=OLD"},
    {"ATruncationUnsyncedIsLost", [](MemoryFileSystem& f, int d) {
       int handle = opened(f, d, "old", OpenFor::readWrite);
       f.truncate(handle, 0);
     }, "old=old"},
    {"ANewNameUnsyncedIsLost", [](MemoryFileSystem& f, int d) {
       int handle = opened(f, d, "made", OpenFor::newNamed);
       put(f, handle, "made");
       f.sync(handle);
     }, "old=old"},
    {"ANewNameSyncedStaysWithItsSyncedBytes", [](MemoryFileSystem& f, int d) {
       int handle = opened(f, d, "made", OpenFor::newNamed);
       put(f, handle, "made");
       syncDirectory(f, d);
     }, "made=,old=old"},
    {"ARenameUnsyncedIsLost", [](MemoryFileSystem& f, int d) { replaceOld(f, d, true); }, "old=old"},
    {"ARenameSyncedStays", [](MemoryFileSystem& f, int d) {
       replaceOld(f, d, true);
       syncDirectory(f, d);
     }, "old=new"},
    {"ARenameSyncedOfAFileNeverSyncedLeavesItEmpty", [](MemoryFileSystem& f, int d) {
       replaceOld(f, d, false);
       syncDirectory(f, d);
     }, "old="},
    {"ANameSyncedBeforeTheRenameStaysBesideTheOld", [](MemoryFileSystem& f, int d) {
       int handle = opened(f, d, "new", OpenFor::newNamed);
       put(f, handle, "new");
       f.sync(handle);
       syncDirectory(f, d);
       f.renameAt(d, "new", d, "old");
     }, "new=new,old=old"},
    {"AnUnnamedFileIsLostUntilLinkedAndSynced", [](MemoryFileSystem& f, int d) {
       int kept = opened(f, d, ".", OpenFor::newUnnamed);
       put(f, kept, "kept");
       f.sync(kept);
       f.linkUnnamed(kept, d, "kept");
       int lost = opened(f, d, ".", OpenFor::newUnnamed);
       put(f, lost, "lost");
       f.sync(lost);
       syncDirectory(f, d);
     }, "kept=kept,old=old"},
    {"ARemovalUnsyncedIsLost", [](MemoryFileSystem& f, int d) { f.removeAt(d, "old"); }, "old=old"},
    {"ARemovalSyncedStays", [](MemoryFileSystem& f, int d) {
       f.removeAt(d, "old");
       syncDirectory(f, d);
     }, ""},
};

class MemoryCrash : public testing::TestWithParam<CrashCase> {};

TEST_P(MemoryCrash, KeepsWhatWasSynced) {
  MemoryFileSystem files;
  files.writeFile("/d/old", "old");
  int directory = opened(files, kWorkingDirectory, "/d", OpenFor::lookUp);
  GetParam().steps(files, directory);
  files.crash();
  EXPECT_EQ(files.openHandles(), 0u);
  std::string survivors;
  for (const std::string& name : files.names("/d")) {
    std::string bytes;
    files.readFile("/d/" + name, &bytes);
    survivors += (survivors.empty() ? "" : ",") + name + "=" + bytes;
  }
  EXPECT_EQ(survivors, GetParam().survivors);
}

INSTANTIATE_TEST_SUITE_P(Steps, MemoryCrash, testing::ValuesIn(kCrashes),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash at the n-th call stops the machine there: that call and every
// later one answer EIO and change nothing, until it is started again.
TEST(MemoryCrashAtACall, StopsTheMachineUntilARestart) {
  MemoryFileSystem files;
  files.writeFile("/d/old", "old");
  files.crashAfterCalls(2);
  int directory, handle;
  ASSERT_EQ(files.openAt(kWorkingDirectory, "/d", OpenFor::lookUp, true, &directory), 0);
  ASSERT_EQ(files.openAt(directory, "new", OpenFor::newNamed, false, &handle), 0);
  EXPECT_EQ(files.renameAt(directory, "old", directory, "gone"), EIO);
  EXPECT_TRUE(files.isDown());
  EXPECT_EQ(files.removeAt(directory, "old"), EIO);
  EXPECT_EQ(files.names("/d"), std::vector<std::string>{"old"});
  files.restart();
  ASSERT_EQ(files.openAt(kWorkingDirectory, "/d", OpenFor::lookUp, true, &directory), 0);
  EXPECT_EQ(files.removeAt(directory, "old"), 0);
  EXPECT_EQ(files.callsMade(), 5);
}

// A hard link's count is what the surviving names make it.
TEST(MemoryCrashAtACall, CountsTheLinksThatSurvive) {
  MemoryFileSystem files;
  files.writeFile("/d/one", "x");
  files.makeHardLink("/d/one", "/d/two");
  int directory;
  ASSERT_EQ(files.openAt(kWorkingDirectory, "/d", OpenFor::lookUp, true, &directory), 0);
  ASSERT_EQ(files.removeAt(directory, "two"), 0);
  struct stat info;
  ASSERT_EQ(files.statusOf("/d/one", &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);
  files.crash();
  ASSERT_EQ(files.statusOf("/d/one", &info), 0);
  EXPECT_EQ(info.st_nlink, 2u);
}

}  // namespace

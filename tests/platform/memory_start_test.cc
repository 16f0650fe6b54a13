// The in-memory file system's start state, put back for each input of a
// fuzz target, and its look at every name without a map.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testing/memory_file_system.h"

namespace {

// Checks that backToStart restores a MemoryFileSystem completely and that eachName agrees with
// describe. Both tests build the same small tree here; the first keeps it as the start, changes
// files, modes, user, working directory, handles and crash state, and compares text descriptions
// after the return. The second compares the number eachName reports for a path across rewrites,
// with times counted and without.
void makeStart(MemoryFileSystem& files) {
  files.writeFile("/bbs/DATA/FBASES.DAT", "areas");
  files.writeFile("/bbs/OUT/VARNO.ASC", "old");
  files.makeLink("/bbs/LINKED", "DATA");
  files.setWorkingDirectory("/bbs");
}

TEST(MemoryStart, BackToStartUndoesEveryKindOfChange) {
  MemoryFileSystem files;
  makeStart(files);
  // Comes after makeStart, so that the tree and the working directory /bbs are both part of what
  // is kept.
  files.keepAsStart();
  std::map<std::string, std::string> start = files.describe("/", true);
  // The clock goes back too: the same change after each return to the
  // start gives the same times.
  files.writeFile("/bbs/NEXT", "x");
  std::map<std::string, std::string> afterNext = files.describe("/", true);
  files.backToStart();

  // The second round shows that the first round's changes did not leak into the kept start itself.
  for (int round = 0; round < 2; ++round) {
    files.writeFile("/bbs/OUT/VARNO.ASC", "new bytes");
    files.writeFile("/bbs/DATA/GAMES.DIR", "records");
    files.makeDirectory("/bbs/DATA/MORE/DEEPER");
    files.remove("/bbs/LINKED");
    files.makeHardLink("/bbs/DATA/FBASES.DAT", "/bbs/OUT/SECOND");
    files.setMode("/bbs/DATA", 0500);
    files.setUser(0, 0);
    files.setWorkingDirectory("/bbs/DATA/MORE");
    int handle;
    // Left open on purpose: the return has to close it, as the count of open handles checks below.
    // It is opened before the crash is armed, which could make the open fail.
    ASSERT_EQ(files.openAt(kWorkingDirectory, "/bbs/OUT/VARNO.ASC", OpenFor::reading, true, &handle), 0);
    files.crashAfterCalls(0);

    files.backToStart();
    EXPECT_EQ(files.describe("/", true), start) << "round " << round;
    files.writeFile("/bbs/NEXT", "x");
    EXPECT_EQ(files.describe("/", true), afterNext) << "round " << round;
    // Takes NEXT away again, so the checks below and the next round begin from the start.
    files.backToStart();
    EXPECT_EQ(files.openHandles(), 0u);
    // makeStart sets no user, so this is the one a new MemoryFileSystem has, not the 0 set above.
    EXPECT_EQ(files.effectiveUser(), 1000u);
    EXPECT_EQ(files.workingDirectory(), "/bbs");
    EXPECT_FALSE(files.isDown());
    struct stat info;
    // The relative path also needs the working directory to be back at /bbs.
    EXPECT_EQ(files.statusAt(kWorkingDirectory, "OUT/VARNO.ASC", &info), 0) << "no crash armed";
  }
}

TEST(MemoryStart, EachNameIsEveryNameOfDescribeWithItsOwnLine) {
  MemoryFileSystem files;
  makeStart(files);
  std::map<std::string, uint64_t> seen;
  files.eachName("/", [&](const std::string& path, uint64_t line) { seen[path] = line; });
  std::map<std::string, std::string> described = files.describe("/", true);
  // describe includes the directory it is asked about, eachName only what lies below it.
  described.erase("/");
  // Equal sizes, and every described path seen, together mean the two sets of names are the same.
  ASSERT_EQ(seen.size(), described.size());
  for (const auto& [path, line] : described) EXPECT_TRUE(seen.contains(path)) << path;

  // The same bytes written again: a new time, the same line without times.
  uint64_t timed = seen.at("/bbs/OUT/VARNO.ASC");
  std::map<std::string, uint64_t> untimed;
  files.eachName("/", [&](const std::string& path, uint64_t line) { untimed[path] = line; }, false);
  files.writeFile("/bbs/OUT/VARNO.ASC", "old");
  files.eachName("/bbs/OUT", [&](const std::string& path, uint64_t line) {
    if (path == "/bbs/OUT/VARNO.ASC") {
      EXPECT_NE(line, timed);
    }
  });
  files.eachName("/bbs/OUT", [&](const std::string& path, uint64_t line) {
    if (path == "/bbs/OUT/VARNO.ASC") {
      EXPECT_EQ(line, untimed.at(path));
    }
  }, false);

  // A change to one file changes its line alone; a new name adds one.
  std::map<std::string, uint64_t> before = seen;
  // As long as "old", so the size cannot give the change away: the line has to depend on the
  // bytes.
  files.writeFile("/bbs/OUT/VARNO.ASC", "new");
  files.writeFile("/bbs/OUT/OTHER", "");
  seen.clear();
  files.eachName("/bbs", [&](const std::string& path, uint64_t line) { seen[path] = line; }, false);
  std::map<std::string, uint64_t> withoutTimes;
  files.eachName("/", [&](const std::string& path, uint64_t line) { withoutTimes[path] = line; }, false);
  EXPECT_TRUE(seen.contains("/bbs/OUT/OTHER"));
  EXPECT_FALSE(seen.contains("/bbs"));
  // A path's line is the same whether the walk began at /bbs or at the root.
  for (const auto& [path, line] : seen) EXPECT_EQ(withoutTimes.at(path), line) << path;
  // A second system with the untouched tree is the measure: the rewritten file's line must differ
  // from it, and that of FBASES.DAT must not.
  MemoryFileSystem again;
  makeStart(again);
  std::map<std::string, uint64_t> untouched;
  again.eachName("/", [&](const std::string& path, uint64_t line) { untouched[path] = line; }, false);
  EXPECT_NE(untouched.at("/bbs/OUT/VARNO.ASC"), withoutTimes.at("/bbs/OUT/VARNO.ASC"));
  EXPECT_EQ(untouched.at("/bbs/DATA/FBASES.DAT"), withoutTimes.at("/bbs/DATA/FBASES.DAT"));
}

}  // namespace

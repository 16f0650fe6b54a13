// Loading the area list from FBASES.DAT with the selection saved in
// VARNO.CFG, the D command around it, and what S saves from it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <utility>
#include <vector>

#include "config/area_list.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/child.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/scripted_keys.h"

namespace {

std::string bases(const std::vector<std::pair<std::string, std::string>>& areas) {
  std::string bytes;
  for (const auto& [areaName, listName] : areas) bytes += bbs::areaRecord(areaName, listName);
  return bytes;
}

class AreaListTest : public ::testing::Test {
 protected:
  Status load(AreaList* list, const std::string& dataPath = "DATA\\") {
    bbs::InDirectory here(bbs.path());
    return loadAreaList(dataPath, list);
  }
  ScriptedRun run(const std::string& keys, int finalKey = kKeyEndOfInput) {
    return runScripted(bbs.path(), keys, finalKey);
  }
  std::string flags(const AreaList& list) {
    std::string result;
    for (int i = 1; i <= list.areaCount; ++i) result += list.at(i).selectFlag;
    return result;
  }
  bbs::TempDir bbs;
};

TEST_F(AreaListTest, SavedNamesMarkExactlyTheirAreas) {
  std::string records = bases({{"|10Games", "GAMES"}, {"Lower", "games"}, {"Long", "LONGNAME1234"},
                               {"Utils", "UTILS"}, {"Empty", ""}, {"Other", "OTHER"}});
  // A length byte past the field's 12 matches no name, not even its first 12.
  records += bbs::areaRecord("Too long", "LONGNAME1234", -1, 13);
  bbs.write("DATA/FBASES.DAT", records);
  bbs.write("VARNO.CFG", bbs::configBytes("ELSEWHERE\\", "", "5",
                                          {"GAMES", "LONGNAME1234XYZ", "UTILS", "UTILS", "", "other"}));
  AreaList list;
  ASSERT_TRUE(load(&list).ok());
  EXPECT_EQ(list.areaCount, 7);
  EXPECT_EQ(flags(list), "YNYYYNN");
  EXPECT_EQ(list.at(1).areaName.view(), "|10Games");
  EXPECT_EQ(list.at(1).listName.view(), "GAMES");
  EXPECT_TRUE(list.areaListLoaded);
}

TEST_F(AreaListTest, RecordCounts) {
  struct Case {
    const char* name;
    std::string records;
    int areaCount;
    std::string lastListName;
  } cases[] = {
      {"no records", "", 0, ""},
      {"one", bbs::numberedBases(1), 1, "A1"},
      {"1024", bbs::numberedBases(1024), 1024, "A1024"},
      {"past 1024", bbs::numberedBases(1030), 1024, "A1024"},
      {"a short piece past 1024 is never read", bbs::numberedBases(1024) + "xyz", 1024, "A1024"},
  };
  for (const Case& c : cases) {
    bbs.write("DATA/FBASES.DAT", c.records);
    AreaList list;
    ASSERT_TRUE(load(&list).ok()) << c.name;
    EXPECT_EQ(list.areaCount, c.areaCount) << c.name;
    if (c.areaCount) {
      EXPECT_EQ(list.at(c.areaCount).listName.view(), c.lastListName) << c.name;
    }
    EXPECT_EQ(flags(list), std::string(c.areaCount, 'N')) << c.name;  // no VARNO.CFG
  }
}

TEST_F(AreaListTest, FailuresEndTheRunWithTheirNumber) {
  struct Case {
    const char* name;
    std::string records;
    std::string config;
    int code;
  } cases[] = {
      {"short last record", bbs::numberedBases(2) + "12345", "DATA\\\r\n\r\n3", 100},
      {"malformed number", bbs::numberedBases(2), "DATA\\\r\n\r\n7x", 106},
  };
  for (const Case& c : cases) {
    bbs.write("DATA/FBASES.DAT", c.records);
    bbs.write("VARNO.CFG", c.config);
    AreaList list;
    EXPECT_EQ(load(&list).code, c.code) << c.name;

    ScriptedRun r = run("d");
    EXPECT_EQ(r.result.exitStatus, c.code) << c.name;
    ASSERT_TRUE(r.result.error) << c.name;
    EXPECT_EQ(r.result.error->code, c.code) << c.name;
    EXPECT_EQ(r.callsAfterEnd, 0) << c.name;
  }
}

TEST_F(AreaListTest, EmptyDataPathProbesHereButLoadsFromTheRoot) {
  bbs.write("FBASES.DAT", bbs::numberedBases(2));
  ScriptedRun r = run("d");
  EXPECT_EQ(r.result.exitStatus, 2);
  ASSERT_TRUE(r.result.error);
  EXPECT_EQ(r.result.error->message("varnocfg").substr(0, 45), "varnocfg: error 2 (file not found): \\FBASES.D");
}

TEST_F(AreaListTest, FailedProbeShowsOnRows10And11) {
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(2));
  // A hand-edited path without its final separator runs into the name.
  bbs.write("VARNO.CFG", "DATA\r\n\r\n3");
  ScriptedRun r = run("d", kKeyStop);
  EXPECT_EQ(r.screen.rowText(10), "INVALID PATH!");
  EXPECT_EQ(r.screen.rowText(11), "Please enter the correct path to FBASES.DAT (Ex. C:\\RG\\DATA)");
  EXPECT_EQ(r.screen.cell(1, 10).attribute.foreground(), 12);
  EXPECT_EQ(r.screen.cell(1, 11).attribute.foreground(), 11);
  EXPECT_EQ(r.screen.rowText(1), "VARNO v1.00 Configuration Program");
  EXPECT_EQ(r.screen.row(), 12);
  EXPECT_EQ(r.result.exitStatus, 0);
}

// The list is loaded once per data path: the flags set on the screen stay
// until another data path is confirmed.
TEST_F(AreaListTest, LoadedOncePerDataPath) {
  bbs.write("DATA/FBASES.DAT", bases({{"One", "ONE"}, {"Two", "TWO"}}));
  bbs.write("OTHER/FBASES.DAT", bases({{"Three", "THREE"}, {"Two", "TWO"}, {"Four", "FOUR"}}));
  const std::string config = bbs::configBytes("DATA\\", "", "5", {"TWO", "FOUR"});
  struct Case {
    const char* name;
    std::string keys;
    std::string saved;
  } cases[] = {
      {"D twice keeps the flags", "d\r\x1b" "d\x1bS", bbs::configBytes("DATA\\", "", "5", {"ONE", "TWO"})},
      {"same path confirmed again", "d\r\x1b" "aDATA\rd\x1bS", bbs::configBytes("DATA\\", "", "5", {"ONE", "TWO"})},
      {"another path reloads", "d\r\x1b" "aOTHER\rc9\rd\x1bS", bbs::configBytes("OTHER\\", "", "9", {"TWO", "FOUR"})},
      {"a refused path keeps the list", "d\r\x1b" "aNOPE\rd\x1bS", bbs::configBytes("DATA\\", "", "5", {"ONE", "TWO"})},
  };
  for (const Case& c : cases) {
    bbs.write("VARNO.CFG", config);
    ScriptedRun r = run(c.keys);
    EXPECT_EQ(r.result.exitStatus, 0) << c.name;
    EXPECT_EQ(r.callsAfterEnd, 0) << c.name;
    EXPECT_EQ(bbs.read("VARNO.CFG"), c.saved) << c.name;
  }
}

TEST_F(AreaListTest, SaveWritesTheSelectedAreasInListOrder) {
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(5));
  // Names of areas no longer in FBASES.DAT go; the file's order does not count.
  bbs.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"A4", "GONE", "A2"}));
  ScriptedRun r = run("d\r\x1bS");
  EXPECT_EQ(bbs.read("VARNO.CFG"), bbs::configBytes("DATA\\", "MISC\\", "10", {"A1", "A2", "A4"}));
  ScriptedRun none = run("dS\x1bS");  // capital S on the screen selects none
  EXPECT_EQ(bbs.read("VARNO.CFG"), bbs::configBytes("DATA\\", "MISC\\", "10", {}));
}

TEST_F(AreaListTest, SaveWithoutALoadedListKeepsTheSavedNameLines) {
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(3));
  const std::string names = "\r\nA1\r\nA_NAME_LONGER_THAN_12\r\n\r\nlower\nLF\r\nZZ";
  bbs.write("VARNO.CFG", "DATA\\\r\nMISC\\\r\n 10 trailing" + names);
  ScriptedRun r = run("c42\rbMISC\rS");
  EXPECT_EQ(r.result.exitStatus, 0);
  EXPECT_EQ(bbs.read("VARNO.CFG"), "DATA\\\r\nMISC\\\r\n42" + names);
}

// A VARNO.CFG rewritten in place (a second hard link, a directory the user
// may not write) is the very file the old name lines are read from: a save
// from the menu alone carries them over whole, though they fill many write
// buffers, and the rewrite does not cut them away before they are read.
void expectSaveInPlaceKeepsEveryNameLine(bool hardLinked, bool readOnlyDirectory) {
  std::string names;
  char line[48];
  for (int i = 0; i < 6000; ++i) {
    std::snprintf(line, sizeof line, "\r\nAREA%04d_WITH_A_LONG_LINE_BEYOND_12", i);
    names += line;
  }
  const std::string after = "DATA\\\r\nMISC\\\r\n42" + names;
  bbs::TempDir board;
  board.write("DATA/FBASES.DAT", bbs::numberedBases(3));
  board.write("VARNO.CFG", "DATA\\\r\nMISC\\\r\n10" + names);
  if (hardLinked) {
    ASSERT_EQ(link((board / "VARNO.CFG").c_str(), (board / "DATA/KEPT.CFG").c_str()), 0);
  }
  struct stat old {};
  ASSERT_EQ(stat((board / "VARNO.CFG").c_str(), &old), 0);
  if (readOnlyDirectory) {
    ASSERT_EQ(chmod(board.path().c_str(), 0555), 0);
  }
  ScriptedRun r = runScripted(board.path(), "c42\rS", kKeyEndOfInput);
  if (readOnlyDirectory) chmod(board.path().c_str(), 0755);
  EXPECT_EQ(r.result.exitStatus, 0);
  std::string saved = board.read("VARNO.CFG");
  EXPECT_TRUE(saved == after) << saved.size() << " bytes saved, not " << after.size();
  if (hardLinked) {
    EXPECT_TRUE(board.read("DATA/KEPT.CFG") == after);
  }
  struct stat now {};
  ASSERT_EQ(stat((board / "VARNO.CFG").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino) << "not rewritten in place";
}

TEST(SaveInPlace, AHardLinkedFileKeepsEveryNameLine) { expectSaveInPlaceKeepsEveryNameLine(true, false); }

TEST(SaveInPlace, AFileInADirectoryThatMayNotBeWrittenKeepsEveryNameLine) {
  if (geteuid() != 0) {
    expectSaveInPlaceKeepsEveryNameLine(false, true);
    return;
  }
  // Root writes any directory, so the case runs as another user, from a
  // directory that user may enter (the build tree may lie in root's home).
  int status = bbs::inChild([] {
    if (!bbs::becomeUnprivileged() || chdir("/") != 0) return 90;
    expectSaveInPlaceKeepsEveryNameLine(false, true);
    return testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(status, 0) << "the save as another user failed (its lines above)";
}

TEST_F(AreaListTest, FailedSaveIsReportedAndChangesNothing) {
  bbs.write("DATA/FBASES.DAT", bbs::numberedBases(3));
  // A read-only file stays as it is, also for root.
  std::string config = bbs::configBytes("OLD\\", "OLD\\", "5", {"A1"});
  bbs.write("VARNO.CFG", config);
  chmod((bbs / "VARNO.CFG").c_str(), 0444);
  for (const char* keys : {"S", "aDATA\rd\x1bS"}) {
    ScriptedRun r = run(keys);
    EXPECT_EQ(r.screen.rowText(11), "Saving VARNO.CFG...") << keys;
    EXPECT_EQ(r.screen.rowText(12), "SAVE FAILED!") << keys;
    EXPECT_EQ(r.screen.cell(1, 12).attribute.foreground(), 12) << keys;
    EXPECT_EQ(r.result.exitStatus, 5) << keys;
    ASSERT_TRUE(r.result.error) << keys;
    EXPECT_EQ(r.result.error->message("varnocfg").substr(0, 50), "varnocfg: error 5 (access denied): writing VARNO.C")
        << keys;
    EXPECT_EQ(bbs.read("VARNO.CFG"), config) << keys;
    EXPECT_EQ(bbs.list(), (std::vector<std::string>{"DATA", "VARNO.CFG"})) << keys;
  }
}

}  // namespace

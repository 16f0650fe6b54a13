// The lines both programs end with on standard error: the warnings in their
// order, the error line, and the line-end warning after it.
#include "board/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/pipe_codes.h"

namespace {

using Lines = std::vector<std::string>;

TEST(Warnings, EachInItsWordsAndOrder) {
  Warnings all;
  all.configMissingIn = "/srv/bbs/varno";
  all.namesLeftOut = 1;
  all.namesLeftOutOf = "the run";
  all.noAreaSelected = true;
  all.rowlessTopCount = WrittenNumber{"-5", 3};
  all.unmatchedNames = {"GONE", "OLD"};
  all.lfOnlyLine = 4;
  EXPECT_EQ(endingLines("varno", all, Status::error(2, "C:\\X", "/x")),
            (Lines{"varno: warning: VARNO.CFG not found in /srv/bbs/varno; nothing was scanned and the bulletin "
                   "stays as it was (run varnocfg there and save)",
                   "varno: warning: VARNO.CFG names 1 area beyond the 1024th, left out of the run",
                   "varno: warning: VARNO.CFG selects no area, so the bulletin lists no file (select areas with D "
                   "in varnocfg)",
                   "varno: warning: N is -5 on line 3 of VARNO.CFG, so the bulletin lists no file (set C in "
                   "varnocfg to 1 to 99)",
                   "varno: warning: 2 selected names match no area of FBASES.DAT, skipped: GONE, OLD",
                   "varno: error 2 (file not found): C:\\X (/x)",
                   "varno: warning: VARNO.CFG: line 4 ends in LF only; its lines must end in CR LF (unix2dos "
                   "VARNO.CFG)"}));
  EXPECT_EQ(endingLines("varnocfg", Warnings{}), Lines{});
  Warnings few;
  few.namesLeftOut = 6;
  few.namesLeftOutOf = "the area list";
  few.unmatchedNames = {"ONE"};
  EXPECT_EQ(endingLines("varnocfg", few),
            (Lines{"varnocfg: warning: VARNO.CFG names 6 areas beyond the 1024th, left out of the area list",
                   "varnocfg: warning: 1 selected name matches no area of FBASES.DAT, skipped: ONE"}));
}

// An LF on lines 1 to 3 ran the settings together: no name and no N was
// read as written, so only the line ends are named as the cause. An LF
// among the names leaves N and the other names as they were.
TEST(Warnings, LineEndsAmongTheSettingsExplainTheEmptyBulletinAlone) {
  const std::string lineEnds = "varno: warning: VARNO.CFG: line ";
  for (int line : {1, 3, 4}) {
    Warnings found;
    found.noAreaSelected = true;
    found.rowlessTopCount = WrittenNumber{"0", 3};
    found.lfOnlyLine = line;
    Lines lines = endingLines("varno", found);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(lineEnds + std::to_string(line) + " ends in LF only", 0), 0u) << lines.back();
    EXPECT_EQ(lines.size(), line <= 3 ? 1u : 3u) << line;
  }
}

// The settings that do something other than they say, in their place among
// the warnings; the way out of a listing that ended the run follows the
// error line, its area's name without pipe codes and in UTF-8.
TEST(Warnings, SettingsAndTheWayOutInTheirWordsAndOrder) {
  Warnings found;
  found.cappedTopCount = WrittenNumber{"150", 4};
  found.runOnDataPath = RunOnPath{"C:\\RG\\DATA", 1, "C:\\RG\\DATAFBASES.DAT", "/rg/DATAFBASES.DAT"};
  found.runOnBulletinPath = RunOnPath{"C:\\RG\\TEST", 2, "C:\\RG\\TESTVARNO.ASC", "/rg/TESTVARNO.ASC"};
  found.unmatchedNames = {"GONE"};
  found.failedArea = FailedArea{"|12CD\x1b-ROM |14\x84pfel|0", "CDROM", "CDROM.DIR", false};
  found.lfOnlyLine = 9;
  EXPECT_EQ(endingLines("varno", found, Status::error(2, "C:\\RG\\DATA\\CDROM.DIR", "/rg/CDROM.DIR")),
            (Lines{"varno: warning: N is 150 on line 4 of VARNO.CFG, so the bulletin lists 99 rows, its most (set C "
                   "in varnocfg to 1 to 99)",
                   "varno: warning: the data path C:\\RG\\DATA on line 1 of VARNO.CFG does not end in \\, so D looks "
                   "for C:\\RG\\DATAFBASES.DAT (/rg/DATAFBASES.DAT); end the path with \\ (A in varnocfg; varno adds "
                   "the \\ itself)",
                   "varno: warning: the bulletin path C:\\RG\\TEST on line 2 of VARNO.CFG does not end in \\, so the "
                   "bulletin is written as C:\\RG\\TESTVARNO.ASC (/rg/TESTVARNO.ASC); end the path with \\ (B in "
                   "varnocfg) to write it in C:\\RG\\TEST\\",
                   "varno: warning: 1 selected name matches no area of FBASES.DAT, skipped: GONE",
                   "varno: error 2 (file not found): C:\\RG\\DATA\\CDROM.DIR (/rg/CDROM.DIR)",
                   "varno: warning: the run ended at area \"CD<ESC>-ROM \xc3\xa4pfel\" (listName CDROM): select the "
                   "area off with D in varnocfg, or restore its listing CDROM.DIR",
                   "varno: warning: VARNO.CFG: line 9 ends in LF only; its lines must end in CR LF (unix2dos "
                   "VARNO.CFG)"}));
  found = Warnings{};
  found.failedArea = FailedArea{"Games", "GAMES", "GAMES.DIR", true};
  EXPECT_EQ(endingLines("varno", found).back(),
            "varno: warning: the run ended at area \"Games\" (listName GAMES): select the area off with D in "
            "varnocfg, or let this user read its listing GAMES.DIR");
  // Run together by an LF, the settings were not read as written.
  found = Warnings{};
  found.cappedTopCount = WrittenNumber{"150", 3};
  found.runOnBulletinPath = RunOnPath{"A", 2, "AVARNO.ASC", ""};
  found.lfOnlyLine = 2;
  EXPECT_EQ(endingLines("varno", found).size(), 1u);
}

// Only a path that a name would run on from is warned of.
TEST(Warnings, APathRunsOnWithoutItsSeparator) {
  for (const char* path : {"", "MISC\\", "MISC/", "C:"}) EXPECT_FALSE(runOnPath(path, 2, "VARNO.ASC")) << path;
  std::optional<RunOnPath> runOn = runOnPath("NOWHERE\\MISC", 2, "VARNO.ASC");
  ASSERT_TRUE(runOn);
  EXPECT_EQ(runOn->file, "NOWHERE\\MISCVARNO.ASC");
  EXPECT_EQ(runOn->hostFile, "NOWHERE/MISCVARNO.ASC");
}

// CP437 in a line: UTF-8 for the high bytes, control bytes left for naming.
TEST(Warnings, LineTextIsUtf8) {
  EXPECT_EQ(lineText("\x84\xdb\x1b" "a"), "\xc3\xa4\xe2\x96\x88\x1b" "a");
  EXPECT_EQ(withoutPipeCodes("|10Games|1"), "Games");
}

// A name or a path that holds a control byte stays on its one line.
TEST(Warnings, ControlBytesAreNamed) {
  Warnings found;
  found.unmatchedNames = {"DISKTOOL\n", std::string("A\0\x1b\x7f", 4)};
  EXPECT_EQ(endingLines("varno", found),
            Lines{"varno: warning: 2 selected names match no area of FBASES.DAT, skipped: DISKTOOL<LF>, "
                  "A<NUL><ESC><DEL>"});
}

}  // namespace

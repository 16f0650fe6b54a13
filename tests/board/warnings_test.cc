// The lines both programs end with on standard error: the warnings in their
// order, the error line, and the line-end warning after it.
#include "board/warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(Warnings, EachInItsWordsAndOrder) {
  Warnings all;
  all.configMissingIn = "/srv/bbs/varno";
  all.namesLeftOut = 1;
  all.namesLeftOutOf = "the run";
  all.noAreaSelected = true;
  all.rowlessTopCount = -5;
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
    found.rowlessTopCount = 0;
    found.lfOnlyLine = line;
    Lines lines = endingLines("varno", found);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(lineEnds + std::to_string(line) + " ends in LF only", 0), 0u) << lines.back();
    EXPECT_EQ(lines.size(), line <= 3 ? 1u : 3u) << line;
  }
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

// The warning lines of a generator run, and the directory a missing
// VARNO.CFG was looked for in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/run_notes.h"
#include "platform/path_walk.h"

namespace {

// The second argument tells whether the screen is on a terminal. It silences the missing-file line
// only: the second half passes true and still gets both of its warnings.
TEST(RunNotes, WarningsInOrderAndTheMissingFileOnlyOffTheTerminal) {
  RunNotes notes;
  EXPECT_EQ(runWarnings(notes, false), std::vector<std::string>{});
  notes.configMissing = true;
  notes.searchedDirectory = "/srv/bbs/varno";
  const std::string missing =
      "varno: warning: VARNO.CFG not found in /srv/bbs/varno; nothing was scanned and the bulletin stays as it "
      "was (run varnocfg there and save)";
  EXPECT_EQ(runWarnings(notes, false), std::vector<std::string>{missing});
  // The screen on the terminal already says so.
  EXPECT_EQ(runWarnings(notes, true), std::vector<std::string>{});

  RunNotes read;
  // One count is 1 and the other 2, so the singular "1 area" and the plural "2 selected names
  // match" are both covered.
  read.namesLeftOut = 1;
  read.unmatchedNames = {"GONE", "OLD"};
  EXPECT_EQ(runWarnings(read, true),
            (std::vector<std::string>{
                "varno: warning: VARNO.CFG names 1 area beyond the 1024th, left out of the run",
                "varno: warning: 2 selected names match no area of FBASES.DAT, skipped: GONE, OLD"}));
}

TEST(RunNotes, SearchedDirectoryIsAbsolute) {
  std::string here = currentHostDirectory();
  // rfind with position 0 can match only at the start, which makes this a test for a leading
  // slash.
  ASSERT_EQ(here.rfind('/', 0), 0u) << here;
  const struct {
    const char* hostPath;
    std::string directory;
  } cases[] = {
      {"VARNO.CFG", here},
      {"conf/VARNO.CFG", here + "/conf"},
      {"/srv/bbs/VARNO.CFG", "/srv/bbs"},
      {"/VARNO.CFG", "/"},
  };
  // A file directly under the root must give "/", not the empty string left when the last slash is
  // cut off.
  for (const auto& c : cases) EXPECT_EQ(hostDirectoryOf(c.hostPath), c.directory) << c.hostPath;
}

}  // namespace

// The catalogue of exit statuses: the error line's words come from it, the
// statuses the code ends with are in it, and --help's section is built from
// it (the documents are held against it in tests/programs/documents_test.cc).
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "platform/exit_statuses.h"
#include "console/console.h"
#include "platform/status.h"

namespace {

TEST(ExitStatuses, EveryStatusTheCodeEndsWithHasItsEntry) {
  const struct {
    int status;
    const char* meaning;
  } cases[] = {
      {kFileNotFound, "file not found"},   {kPathNotFound, "path not found"},
      {kTooManyOpenFiles, "too many open files"}, {kAccessDenied, "access denied"},
      {kDiskReadError, "disk read error"}, {kDiskWriteError, "disk write error"},
      {kInvalidNumericFormat, "invalid numeric format"}, {kWrongArgumentStatus, "wrong argument"},
      {signalStatus(1), "stopped by a signal"}, {signalStatus(15), "stopped by a signal"},
      {signalStatus(64), "stopped by a signal"},
  };
  for (const auto& c : cases) {
    const ExitStatusEntry* entry = findExitStatus(c.status);
    ASSERT_NE(entry, nullptr) << c.status;
    EXPECT_EQ(entry->meaning, c.meaning) << c.status;
    EXPECT_STREQ(dosErrorMeaning(c.status), c.meaning) << c.status;
  }
  EXPECT_EQ(kWrongArgumentStatus, kUsageStatus);
  for (int never : {1, 6, 63, 65, 99, 128, 193, 255}) EXPECT_EQ(findExitStatus(never), nullptr) << never;
  EXPECT_STREQ(dosErrorMeaning(7), "file error");
}

TEST(ExitStatuses, LabelsAreUniqueAndInAscendingOrder) {
  std::set<std::string_view> labels;
  int previous = -1;
  for (const ExitStatusEntry& entry : exitStatusCatalogue()) {
    EXPECT_TRUE(labels.insert(entry.label).second) << entry.label;
    EXPECT_GT(entry.status, previous) << entry.label;
    previous = entry.status;
    EXPECT_FALSE(entry.meaning.empty()) << entry.label;
  }
}

TEST(ExitStatuses, HelpSectionListsTheAskedStatusesWithTheirNotes) {
  std::string section = exitStatusSection({106, 0, 3}, {{0, "also when VARNO.CFG is missing"}});
  EXPECT_EQ(section,
            "Exit status:\n"
            "  0        done (also when VARNO.CFG is missing)\n"
            "  3        path not found (a directory on the way is missing or no directory)\n"
            "  106      invalid numeric format (line 3 of VARNO.CFG)\n");
  EXPECT_EQ(exitStatusSection({128}), "Exit status:\n  128+n    stopped by a signal (130 INT, 131 QUIT, 143 TERM, 129 HUP)\n");
}

// A path that the program built as data path + "\" + name, or that the
// sysop typed with a doubled separator, is shown as it would be typed; the
// host path stays exact, since that is what the sysop looks for.
TEST(ExitStatuses, TheErrorLineShowsEachSeparatorOnce) {
  const struct {
    const char* dosPath;
    const char* shown;
  } cases[] = {
      {"C:\\RG\\DATA\\\\FBASES.DAT", "C:\\RG\\DATA\\FBASES.DAT"},
      {"C:\\\\\\RG//DATA\\/X.DIR", "C:\\RG/DATA\\X.DIR"},
      {"\\\\FBASES.DAT", "\\FBASES.DAT"},
      {"DATA\\", "DATA\\"},
      {"VARNO.CFG", "VARNO.CFG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Status::error(2, c.dosPath, "/srv//bbs/x").message("varno"),
              std::string("varno: error 2 (file not found): ") + c.shown + " (/srv//bbs/x)")
        << c.dosPath;
  }
  EXPECT_EQ((Status{143, "", ""}.message("varnocfg")), "varnocfg: error 143 (stopped by a signal)");
}

}  // namespace

// The catalogue of exit statuses: the error line's words come from it, the
// statuses the code ends with are in it, and --help's section is built from
// it (the documents are held against it in tests/programs/documents_test.cc).
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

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
      {kLockViolation, "lock violation"},
      {signalStatus(1), "stopped by a signal"}, {signalStatus(15), "stopped by a signal"},
      {signalStatus(64), "stopped by a signal"},
  };
  for (const auto& c : cases) {
    const ExitStatusEntry* entry = findExitStatus(c.status);
    ASSERT_NE(entry, nullptr) << c.status;
    EXPECT_EQ(entry->meaning, c.meaning) << c.status;
    EXPECT_STREQ(dosErrorMeaning(c.status), c.meaning) << c.status;
  }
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

// Each program's section holds the statuses its entries name, with the
// program's own note in place of the catalogue's detail.
TEST(ExitStatuses, HelpSectionListsTheProgramsStatusesWithItsNotes) {
  const std::string common =
      "  2        file not found\n"
      "  3        path not found (a directory on the way is missing or no directory)\n"
      "  4        too many open files\n"
      "  5        access denied (also a directory where a file should be)\n"
      "  33       lock violation (another program held the file's lock for 60 s)\n"
      "  64       wrong argument (an unknown or unexpected command-line argument)\n"
      "  100      disk read error (a record file cut short, a failed read)\n"
      "  101      disk write error (disk full, file too large)\n";
  const std::string bbsOnly =
      "  106      invalid numeric format (line 3 of VARNO.CFG)\n"
      "  128+n    stopped by a signal (130 INT, 131 QUIT, 143 TERM, 129 HUP)\n";
  EXPECT_EQ(exitStatusSection(Program::kVarno, {{0, "also when VARNO.CFG is missing"}}),
            "Exit status:\n  0        done (also when VARNO.CFG is missing)\n" + common + bbsOnly);
  EXPECT_EQ(exitStatusSection(Program::kVarnocfg), "Exit status:\n  0        done\n" + common + bbsOnly);
  EXPECT_EQ(exitStatusSection(Program::kVarnoview, {{101, "OUT not written"}}),
            "Exit status:\n  0        done\n" + common.substr(0, common.rfind("  101")) +
                "  101      disk write error (OUT not written)\n");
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

// A path that runs on over a line end (a VARNO.CFG with Linux line ends) or
// holds another control byte names it, in both paths, and stays one line.
TEST(ExitStatuses, TheErrorLineNamesControlBytes) {
  const struct {
    std::string path;
    const char* shown;
  } cases[] = {
      {"C:\\RG\\DATA\\\nC:\\RG\\MISC\\\n10", "C:\\RG\\DATA\\<LF>C:\\RG\\MISC\\<LF>10"},
      {"A\rB", "A<CR>B"},
      {std::string("\0\x01\t\x1b[2J\x1f\x7f", 9), "<NUL><SOH><HT><ESC>[2J<US><DEL>"},
      {"\xb0 \x80~", "\xb0 \x80~"},  // CP437 and the printable bytes stay as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withControlBytesNamed(c.path), c.shown);
    EXPECT_EQ(Status::error(3, c.path, "/" + c.path).message("varno"),
              std::string("varno: error 3 (path not found): ") + c.shown + " (/" + c.shown + ")");
  }
  EXPECT_EQ(Status::error(3, "DATA\\\n\\\\X", "").message("varno"),
            "varno: error 3 (path not found): DATA\\<LF>\\X");
}

// What a refused access refused, the directory for a new file, the cause
// after the paths, and a host path made absolute from the current
// directory: the sysop reads the line where the run's directory is not his.
TEST(ExitStatuses, TheErrorLineSaysWhatWasRefusedAndWhy) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  auto refused = [](Operation step, const char* dosPath, const char* hostPath) {
    Status status = Status::error(kAccessDenied, dosPath, hostPath);
    status.operation = step;
    return status;
  };
  Status cut = Status::error(kDiskReadError, "C:\\COPY\\DATA\\UTILS.DIR", "/copy/data/UTILS.DIR");
  cut.cause = withThousands(5900) + " bytes: not a whole number of 146-byte records";
  Status notAFile = refused(Operation::reading, "DATA\\X.DIR", "/d/X.DIR");
  notAFile.notAFile = true;
  Status numberNamed = Status::error(kInvalidNumericFormat, "VARNO.CFG", "VARNO.CFG");
  numberNamed.cause = "line 3 is \"t\x1bn\", not a number";
  Status lateStep = refused(Operation::reading, "X", "/x");
  const struct {
    Status status;
    std::string line;
  } cases[] = {
      {refused(Operation::reading, "C:\\RG\\DATA\\GAMES.DIR", "/rg/data/games.dir"),
       "error 5 (access denied): reading C:\\RG\\DATA\\GAMES.DIR (/rg/data/games.dir)"},
      {refused(Operation::writing, "C:\\RG\\MISC\\VARNO.ASC", "/rg/misc/VARNO.ASC"),
       "error 5 (access denied): writing C:\\RG\\MISC\\VARNO.ASC (/rg/misc/VARNO.ASC)"},
      {refused(Operation::makingNewFileIn, "C:\\RG\\MISC\\\\VARNO.ASC", "/rg/misc/VARNO.ASC"),
       "error 5 (access denied): making a new file in C:\\RG\\MISC (/rg/misc)"},
      {refused(Operation::makingNewFileIn, "C:\\VARNO.ASC", "/VARNO.ASC"),
       "error 5 (access denied): making a new file in C:\\ (/)"},
      {refused(Operation::makingNewFileIn, "VARNO.CFG", "VARNO.CFG"),
       "error 5 (access denied): making a new file in " + std::string(here)},
      {refused(Operation::renamingOver, "MISC\\VARNO.ASC", "MISC/VARNO.ASC"),
       "error 5 (access denied): renaming over MISC\\VARNO.ASC (" + std::string(here) + "/MISC/VARNO.ASC)"},
      {refused(Operation::unstated, "X", "/x"), "error 5 (access denied): X (/x)"},
      {Status(lateStep).during(Operation::writing), "error 5 (access denied): reading X (/x)"},
      {Status::error(kFileNotFound, "X", "/x").during(Operation::writing), "error 2 (file not found): X (/x)"},
      {notAFile, "error 5 (access denied): reading DATA\\X.DIR (/d/X.DIR): not a regular file"},
      {cut, "error 100 (disk read error): C:\\COPY\\DATA\\UTILS.DIR (/copy/data/UTILS.DIR): 5,900 bytes: not a "
            "whole number of 146-byte records"},
      {numberNamed, "error 106 (invalid numeric format): VARNO.CFG (" + std::string(here) +
                        "/VARNO.CFG): line 3 is \"t<ESC>n\", not a number"},
      {Status::error(kPathNotFound, "NODATA\\FBASES.DAT", "./NODATA/FBASES.DAT"),
       "error 3 (path not found): NODATA\\FBASES.DAT (" + std::string(here) + "/NODATA/FBASES.DAT)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status.message("varno"), "varno: " + c.line);
  EXPECT_EQ(withThousands(0), "0");
  EXPECT_EQ(withThousands(999), "999");
  EXPECT_EQ(withThousands(1000), "1,000");
  EXPECT_EQ(withThousands(1234567), "1,234,567");
}

}  // namespace

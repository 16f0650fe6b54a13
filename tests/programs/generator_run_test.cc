// The generator run as a real process on small BBSes in temporary
// directories: every exit status, the previous bulletin left intact by every
// failure, and the final screen on plain standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generator/bulletin.h"
#include "generator/run.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// Starts varno as a child process on a board of a few files and judges it from outside: exit
// status, both output streams and what the bulletin directory holds afterwards. The fixture first
// writes a board on which a run succeeds; a test or a parameter case then changes what it is
// about, and runVarno starts the program in that directory. Two tables of cases feed the
// parameterised tests, one for runs that end with an error number and one for a configuration that
// cannot be opened. Changes to the board have to be made before the run, since nothing reaches the
// program later.
const std::string kOldBulletin = "%CLthe previous bulletin\r\n%PA\r\n";

// A BBS with two areas, GAMES and UTILS, both selected, the bulletin going
// to MISC\ and a previous bulletin there.
class GeneratorRun : public testing::Test {
 protected:
  void SetUp() override {
    // The first area name carries a |10 prefix, which has to reach the bulletin unchanged: the
    // expected table in the first test is given the same string.
    bbs.write("DATA/FBASES.DAT", bbs::areaRecord("|10Games", "GAMES") + bbs::areaRecord("Utils", "UTILS"));
    bbs.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500) + bbs::dirRecord("BIG.ZIP", 40000));
    bbs.write("DATA/UTILS.DIR", bbs::dirRecord("PKZ.EXE", 77));
    writeConfig("DATA", "10", {"GAMES", "UTILS"});
    bbs.write("MISC/VARNO.ASC", kOldBulletin);
  }

  // The count is a string so that a test can pass values beyond the range, such as 40000. The
  // bulletin path stays MISC\, which is where the checks on the old bulletin look.
  void writeConfig(const std::string& dataPath, const std::string& topCount,
                   const std::vector<std::string>& names) {
    bbs.write("VARNO.CFG", bbs::configBytes(dataPath, "MISC\\", topCount, names));
  }

  // Takes the options by value and adds to that copy, so a caller's user and file size limit are
  // kept while its directory is replaced. VARNO_DRIVE_C is unset so that a value in the tester's
  // own environment cannot redirect the program.
  bbs::ProcessResult runVarno(bbs::ProcessOptions options = {}) {
    options.directory = bbs.path();
    options.unset.push_back("VARNO_DRIVE_C");
    return bbs::runProgram("varno", options);
  }

  // The previous bulletin is byte for byte as it was, with nothing beside it.
  void expectOldBulletinIntact() {
    EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), kOldBulletin);
    // Comparing the whole listing also catches a temporary file left beside the bulletin.
    EXPECT_EQ(bbs.list("MISC"), std::vector<std::string>{"VARNO.ASC"});
  }

  // The stdout lines of the final screen.
  static std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> result;
    size_t start = 0;
    // The condition stores the next newline in end, and the step moves start past it. Empty lines
    // are kept: "a\n\nb" gives "a", "" and "b".
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      result.push_back(out.substr(start, end - start));
    }
    // A last line without a newline still counts, while a closing newline adds no empty entry,
    // because start then equals the size.
    if (start < out.size()) result.push_back(out.substr(start));
    return result;
  }

  // The member has the same name as the namespace. A name before :: is looked up without regard to
  // variables, so bbs::dirRecord still finds the namespace while bbs.write finds this board.
  // googletest makes a new fixture object for each test, so no board is shared between tests.
  bbs::TempDir bbs;
};

// The expected bulletin is made with the generator's own table and formatter, so this checks that
// the process scans and writes what those produce, not the layout itself. A change to
// formatBulletin changes both sides.
TEST_F(GeneratorRun, WritesTheBulletinAndShowsTheFinalScreen) {
  bbs::ProcessResult r = runVarno();
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(r.err, "");

  TopTable table;
  // The 10 here and in formatBulletin has to match the count that SetUp writes to VARNO.CFG.
  table.reset(10);
  AreaNameString games, utils;
  games.assign("|10Games");
  utils.assign("Utils");
  auto name = [](const char* text) {
    NameString n;
    n.assign(text);
    return n;
  };
  // GAMES.DIR lists DOOM.ZIP before BIG.ZIP, while the offers here run from the largest number
  // down; both have to give the same bulletin. 40000 is above 32767, so a signed 16-bit count
  // would turn into -25536 and lose first place.
  table.offer(games, name("BIG.ZIP"), 40000);
  table.offer(games, name("DOOM.ZIP"), 500);
  table.offer(utils, name("PKZ.EXE"), 77);
  BulletinText text = formatBulletin(10, table);
  EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), text.body + text.footer);
  EXPECT_EQ(bbs.list("MISC"), std::vector<std::string>{"VARNO.ASC"});

  auto times = [](int n, const std::string& glyph) {
    std::string s;
    for (int i = 0; i < n; ++i) s += glyph;
    return s;
  };
  std::string box(12, ' ');
  // The widths have to agree: 23 + 5 + 24 makes the 52 cells of the rule, as do 50 bar cells and a
  // space on each side. With its corners the box is 54 wide, and the shadow has the same width,
  // one column further right. The top row has no shadow cell.
  std::vector<std::string> expected = {
      "       Varno v1.00 - Dovecrag Software",
      "",
      box + "┌" + times(52, "─") + "┐",
      box + "│" + times(23, " ") + "DONE!" + times(24, " ") + "│█",
      box + "├" + times(52, "─") + "┤█",
      box + "│ " + times(50, "█") + " │█",
      box + "└" + times(52, "─") + "┘█",
      times(13, " ") + times(54, "▀"),
  };
  // Comparing all lines at once also rejects an extra line or any terminal control sequence on
  // plain output.
  EXPECT_EQ(lines(r.out), expected);
}

TEST_F(GeneratorRun, MissingDirFileInTheMiddleEndsWith2AfterTheEarlierAreas) {
  // Replaces the area file from SetUp. Of the four areas, GONE alone has no listing, so the error
  // can come from no other.
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES") + bbs::areaRecord("Utils", "UTILS") +
                                   bbs::areaRecord("Gone", "GONE") + bbs::areaRecord("Last", "LAST"));
  bbs.write("DATA/LAST.DIR", "");
  writeConfig("DATA\\", "10", {"GAMES", "UTILS", "GONE", "LAST"});
  bbs::ProcessResult r = runVarno();
  EXPECT_EQ(r.exitStatus, 2);
  // Messages give the host path with symbolic links resolved, so the canonical form of the
  // directory is what gets replaced. The plain path would not match where the temporary directory
  // lies behind a link.
  EXPECT_EQ(bbs::replacedAll(r.err, std::filesystem::canonical(bbs.path()).string(), "BBS"),
            "varno: error 2 (file not found): DATA\\GONE.DIR (BBS/DATA/GONE.DIR)\n"
            "varno: warning: the run ended at area \"Gone\" (listName GONE): select the area off with D in "
            "varnocfg, or restore its listing GONE.DIR\n");
  std::vector<std::string> screen = lines(r.out);
  ASSERT_GE(screen.size(), 6u);
  // A listing that cannot be opened does not reach the screen: the status line still names the
  // second area, not GONE.DIR.
  EXPECT_NE(screen[3].find("Scanning UTILS.DIR"), std::string::npos) << screen[3];
  // Two of four areas: 25 of the 50 cells.
  std::string bar = screen[5].substr(screen[5].find("│ ") + 4);
  // Offsets here are bytes. The box and bar glyphs take three bytes each in UTF-8, so the slice of
  // the bar starts 4 bytes after the border and the 50 cells compared are 150 bytes.
  std::string filled, empty;
  for (int i = 0; i < 25; ++i) filled += "█", empty += "▒";
  EXPECT_EQ(bar.substr(0, filled.size() + empty.size()), filled + empty);
  expectOldBulletinIntact();
}

// A failed file operation ends the run with its DOS number; the error line
// names the number, its meaning, what was refused, the DOS path, the host
// path (absolute) and the cause, and a listing that ended the run is
// followed by the way out.
struct FailureCase {
  // Also the source of the test's name, which keeps just the letters and digits, so two cases must
  // differ in more than punctuation.
  const char* what;
  // Runs on the board that SetUp has already filled, so a case states just its difference from a
  // working board.
  std::function<void(bbs::TempDir&)> setUp;
  int status;
  std::string err;  // standard error whole; "BBS" stands for the board's directory
  // Handed to ProcessOptions as it is; the last case alone sets another value.
  long long fileSizeLimit = -1;
  bool unprivileged = false;  // root reads everything: run as another user
};

// googletest finds this through the argument's namespace and prints the description in place of
// the object's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

class GeneratorFailure : public GeneratorRun, public testing::WithParamInterface<FailureCase> {};

// The board is opened to the other user before the case runs, so the modes a case sets are the
// ones the program meets.
TEST_P(GeneratorFailure, EndsWithTheDosNumberAndLeavesTheBulletin) {
  const FailureCase& c = GetParam();
  bbs::ProcessOptions options;
  options.fileSizeLimit = c.fileSizeLimit;
  if (c.unprivileged) {
    if (bbs::unprivilegedUser() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to drop to another user";
    options.user = bbs::unprivilegedUser();
    bbs.openToEveryone();
  }
  c.setUp(bbs);
  // The bulletin directory as the case left it, the bulletin in it or not.
  std::vector<std::string> misc = bbs.list("MISC");
  // Noted before the run because one case deletes the bulletin, leaving no old text to compare
  // with.
  bool bulletin = bbs.exists("MISC/VARNO.ASC");
  bbs::ProcessResult r = runVarno(options);
  EXPECT_EQ(r.exitStatus, c.status) << r.err;
  EXPECT_EQ(bbs::replacedAll(r.err, std::filesystem::canonical(bbs.path()).string(), "BBS"), c.err);
  // The listing has to be the same before and after, so a failed run may neither remove the
  // bulletin nor leave a half-written file beside it.
  EXPECT_EQ(bbs.list("MISC"), misc);
  if (bulletin) {
    EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), kOldBulletin);
  }
}

// The case functions are not members of the fixture and cannot reach its writeConfig, so this one
// is given the board.
void writeConfig(bbs::TempDir& b, const std::string& dataPath, const std::string& topCount) {
  b.write("VARNO.CFG", bbs::configBytes(dataPath, "MISC\\", topCount, {"GAMES", "UTILS"}));
}

// Follows the error line where UTILS.DIR is missing, a directory or cut short. The unreadable
// listing has its own wording, since there the way out is permission and not restoring the file.
const std::string kUtilsRestored =
    "varno: warning: the run ended at area \"Utils\" (listName UTILS): select the area off with D in varnocfg, or "
    "restore its listing UTILS.DIR\n";

// Status 2 stands for a missing file, 3 for a missing directory, 5 for refused access or something
// that is no regular file, 100 for data that cannot be read as whole records or at all, 101 for a
// failed write and 106 for a bad number. UTILS is the second area, so its failures come after
// GAMES has been scanned and must still leave the bulletin alone.
INSTANTIATE_TEST_SUITE_P(
    Statuses, GeneratorFailure,
    testing::Values(
        FailureCase{"FBASES.DAT missing", [](bbs::TempDir& b) { unlink((b / "DATA/FBASES.DAT").c_str()); },
                    2, "varno: error 2 (file not found): DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT)\n"},
        FailureCase{"data directory missing", [](bbs::TempDir& b) { writeConfig(b, "NODATA", "10"); },
                    3, "varno: error 3 (path not found): NODATA\\FBASES.DAT (BBS/NODATA/FBASES.DAT)\n"},
        FailureCase{"FBASES.DAT is a directory",
                    [](bbs::TempDir& b) { b.replaceByDirectory("DATA/FBASES.DAT"); },
                    5, "varno: error 5 (access denied): reading DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT): not a "
                       "regular file\n"},
        FailureCase{"a .DIR is a directory", [](bbs::TempDir& b) { b.replaceByDirectory("DATA/UTILS.DIR"); },
                    5, "varno: error 5 (access denied): reading DATA\\UTILS.DIR (BBS/DATA/UTILS.DIR): not a regular "
                       "file\n" + kUtilsRestored},
        FailureCase{"a .DIR missing", [](bbs::TempDir& b) { unlink((b / "DATA/UTILS.DIR").c_str()); },
                    2, "varno: error 2 (file not found): DATA\\UTILS.DIR (BBS/DATA/UTILS.DIR)\n" + kUtilsRestored},
        FailureCase{"FBASES.DAT unreadable", [](bbs::TempDir& b) { chmod((b / "DATA/FBASES.DAT").c_str(), 0); },
                    5, "varno: error 5 (access denied): reading DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT)\n", -1, true},
        FailureCase{"a .DIR unreadable", [](bbs::TempDir& b) { chmod((b / "DATA/UTILS.DIR").c_str(), 0); },
                    5, "varno: error 5 (access denied): reading DATA\\UTILS.DIR (BBS/DATA/UTILS.DIR)\n"
                       "varno: warning: the run ended at area \"Utils\" (listName UTILS): select the area off with "
                       "D in varnocfg, or let this user read its listing UTILS.DIR\n", -1, true},
        FailureCase{"malformed number", [](bbs::TempDir& b) { writeConfig(b, "DATA", "1x"); },
                    106, "varno: error 106 (invalid numeric format): VARNO.CFG (BBS/VARNO.CFG): line 3 is \"1x\", "
                         "not a number\n"},
        // The number may stand below blank lines; the line named is its own.
        FailureCase{"malformed number below blank lines",
                    [](bbs::TempDir& b) { b.write("VARNO.CFG", "DATA\r\nMISC\\\r\n\r\n  \r\nten\r\nGAMES"); },
                    106, "varno: error 106 (invalid numeric format): VARNO.CFG (BBS/VARNO.CFG): line 5 is \"ten\", "
                         "not a number\n"},
        FailureCase{"malformed number of any length",
                    [](bbs::TempDir& b) { writeConfig(b, "DATA", std::string(100000, '7') + "x"); },
                    106, "varno: error 106 (invalid numeric format): VARNO.CFG (BBS/VARNO.CFG): line 3 is \"" +
                         std::string(24, '7') + "...\", not a number\n"},
        // Opens as a regular file, but reading its first bytes fails: it is
        // there, so it is no missing configuration.
        FailureCase{"VARNO.CFG opens but cannot be read",
                    [](bbs::TempDir& b) {
                      // symlink() fails if the name already exists, so the real file has to go
                      // first.
                      unlink((b / "VARNO.CFG").c_str());
                      // On Linux this entry counts as a regular file and opens, but address 0 is
                      // not mapped, so the first read fails. "self" is resolved by the process
                      // that opens it, here varno.
                      ASSERT_EQ(symlink("/proc/self/mem", (b / "VARNO.CFG").c_str()), 0);
                    },
                    100, "varno: error 100 (disk read error): VARNO.CFG (BBS/VARNO.CFG)\n"},
        // 811 bytes: 3 records and 100 bytes.
        FailureCase{"FBASES.DAT not a whole number of records",
                    [](bbs::TempDir& b) {
                      // Three records of 237 bytes make 711, and the 100 extra bytes break the
                      // fourth. Both selected areas stand in whole records, so it is the size that
                      // is refused and not an area that is missing.
                      b.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES") +
                                                     bbs::areaRecord("Utils", "UTILS") +
                                                     bbs::areaRecord("More", "MORE") + std::string(100, 'x'));
                    },
                    100, "varno: error 100 (disk read error): DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT): 811 bytes: "
                         "not a whole number of 237-byte records\n"},
        // A listing cut mid-record, as truncate -s 5900 leaves it.
        FailureCase{"a .DIR not a whole number of records",
                    [](bbs::TempDir& b) {
                      std::string records;
                      // 41 records of 146 bytes make 5,986. Cut to 5,900 they leave 40 whole
                      // records, 5,840 bytes, and 60 bytes of the next.
                      for (int i = 0; i < 41; ++i) records += bbs::dirRecord("A.ZIP", 5);
                      b.write("DATA/UTILS.DIR", records.substr(0, 5900));
                    },
                    100, "varno: error 100 (disk read error): DATA\\UTILS.DIR (BBS/DATA/UTILS.DIR): 5,900 bytes: not "
                         "a whole number of 146-byte records\n" + kUtilsRestored},
        FailureCase{"bulletin directory missing",
                    [](bbs::TempDir& b) {
                      // MISC exists and NONE below it does not. The old bulletin in MISC lies
                      // outside the configured path and is still checked.
                      b.write("VARNO.CFG", bbs::configBytes("DATA", "MISC\\NONE\\", "10", {"GAMES"}));
                    },
                    3, "varno: error 3 (path not found): MISC\\NONE\\VARNO.ASC (BBS/MISC/NONE/VARNO.ASC)\n"},
        FailureCase{"bulletin read-only", [](bbs::TempDir& b) { chmod((b / "MISC/VARNO.ASC").c_str(), 0444); },
                    5, "varno: error 5 (access denied): writing MISC\\VARNO.ASC (BBS/MISC/VARNO.ASC)\n", -1, true},
        // The service's user in a directory of root's, 0755: no new file
        // can be made beside the old one, which is gone.
        FailureCase{"bulletin directory not writable",
                    [](bbs::TempDir& b) {
                      unlink((b / "MISC/VARNO.ASC").c_str());
                      // Gives the directory an entry, so the comparison of listings has something
                      // to find once the bulletin is gone.
                      b.write("MISC/OTHER.TXT", "");
                      // Mode 0755 lets the other user enter and list the directory but not create
                      // a file in it.
                      chmod((b / "MISC").c_str(), 0755);
                    },
                    5, "varno: error 5 (access denied): making a new file in MISC (BBS/MISC)\n", -1, true},
        FailureCase{"file size limit while writing the bulletin", [](bbs::TempDir&) {}, 101,
                    "varno: error 101 (disk write error): MISC\\VARNO.ASC (BBS/MISC/VARNO.ASC)\n", 100}),
    [](const testing::TestParamInfo<FailureCase>& info) {
      // googletest accepts letters, digits and underscores in these names and requires them to be
      // unique: "a .DIR missing" becomes "aDIRmissing".
      std::string name;
      for (const char* p = info.param.what; *p; ++p) {
        // isalnum is undefined for negative values, which a plain char may have, hence the cast.
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

// VARNO.CFG that cannot be read, for whatever reason: the three lines and
// status 0, nothing else opened or written.
struct MissingConfigCase {
  const char* what;
  std::function<void(bbs::TempDir&)> setUp;
  bool unprivileged = false;
  const char* because = nullptr;  // why it could not be opened; nullptr: it is not there
};

void PrintTo(const MissingConfigCase& c, std::ostream* out) { *out << c.what; }

class GeneratorMissingConfig : public GeneratorRun, public testing::WithParamInterface<MissingConfigCase> {};

// A configuration that cannot be opened ends with status 0, whereas one that opens and then fails
// to read ends with 100, as in the failure cases.
TEST_P(GeneratorMissingConfig, ShowsTheMessageAndEndsWith0) {
  // The case comes before openToEveryone here, so the mode 0 of the unreadable case has to survive
  // that call.
  GetParam().setUp(bbs);
  bbs::ProcessOptions options;
  if (GetParam().unprivileged) {
    options.user = bbs::unprivilegedUser();
    bbs.openToEveryone();
  }
  bbs::ProcessResult r = runVarno(options);
  EXPECT_EQ(r.exitStatus, 0);
  // The mail of a nightly job says it too, naming the directory searched
  // and why the file there could not be opened.
  std::string directory = std::filesystem::canonical(bbs.path()).string();
  std::string what = GetParam().because ? "VARNO.CFG in " + directory + " could not be opened (" +
                                              GetParam().because + ")"
                                        : "VARNO.CFG not found in " + directory;
  EXPECT_EQ(r.err, "varno: warning: " + what +
                       "; nothing was scanned and the bulletin stays as it was (run varnocfg there and save)\n");
  // The whole of standard output is compared, so no part of the box may be drawn.
  EXPECT_EQ(r.out, "VARNO.CFG Not Found!\n\nPlease run VARNOCFG.EXE to create configuration file...\n");
  expectOldBulletinIntact();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorMissingConfig,
    testing::Values(MissingConfigCase{"absent", [](bbs::TempDir& b) { unlink((b / "VARNO.CFG").c_str()); }},
                    MissingConfigCase{"a directory",
                                      [](bbs::TempDir& b) {
                                        // The name has to be free before a directory can take it.
                                        unlink((b / "VARNO.CFG").c_str());
                                        b.makeDirectory("VARNO.CFG");
                                      },
                                      false, "not a regular file"},
                    MissingConfigCase{"unreadable",
                                      [](bbs::TempDir& b) { chmod((b / "VARNO.CFG").c_str(), 0); }, true,
                                      "access refused"}),
    [](const testing::TestParamInfo<MissingConfigCase>& info) { return "Case" + std::to_string(info.index); });

// The files are in lower case and the configured paths in upper case. SetUp's GAMES.DIR also holds
// BIG.ZIP, so a bulletin with DOOM.ZIP alone shows that the listing under rg was the one read.
TEST_F(GeneratorRun, DrivePathsMapToTheDriveDirectoryWithoutRegardToCase) {
  bbs.write("rg/data/fbases.dat", bbs::areaRecord("Games", "GAMES"));
  bbs.write("rg/data/games.dir", bbs::dirRecord("DOOM.ZIP", 5));
  bbs.makeDirectory("rg/misc");
  bbs.write("VARNO.CFG", bbs::configBytes("C:\\RG\\DATA", "C:\\RG\\MISC\\", "10", {"GAMES"}));
  // runVarno would ask for VARNO_DRIVE_C to be unset, so this test starts the program itself.
  bbs::ProcessOptions options;
  options.directory = bbs.path();
  options.environment = {{"VARNO_DRIVE_C", bbs.path()}};
  bbs::ProcessResult r = bbs::runProgram("varno", options);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(bbs::bulletinFiles(bbs.read("rg/misc/VARNO.ASC")), std::vector<std::string>{"DOOM.ZIP"});
}

TEST_F(GeneratorRun, ReadOnlyBbsFilesAreScanned) {
  chmod((bbs / "DATA/FBASES.DAT").c_str(), 0444);
  chmod((bbs / "DATA/GAMES.DIR").c_str(), 0444);
  chmod((bbs / "DATA/UTILS.DIR").c_str(), 0444);
  bbs.openToEveryone();
  bbs::ProcessOptions options;
  // Root may write to files of mode 0444, so an attempt to open them for writing would show up
  // just under another user.
  options.user = bbs::unprivilegedUser();
  bbs::ProcessResult r = runVarno(options);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(bbs::bulletinFiles(bbs.read("MISC/VARNO.ASC")),
            (std::vector<std::string>{"BIG.ZIP", "DOOM.ZIP", "PKZ.EXE"}));
}

TEST_F(GeneratorRun, FullFortyCharacterDataPathGetsNoSeparator) {
  const std::string path = "AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDD";
  ASSERT_EQ(path.size(), 40u);
  const std::string host = "AAAAAAAAAA/BBBBBBBBBB/CCCCCCCCCC/";
  // At 40 characters the path gets a separator before FBASES.DAT but none before a listing name.
  // The area file therefore lies inside DDDDDDD, and the listing beside it as DDDDDDDGAMES.DIR.
  bbs.write(host + "DDDDDDD/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
  bbs.write(host + "DDDDDDDGAMES.DIR", bbs::dirRecord("DOOM.ZIP", 5));
  writeConfig(path, "10", {"GAMES"});
  bbs::ProcessResult r = runVarno();
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(bbs::bulletinFiles(bbs.read("MISC/VARNO.ASC")), std::vector<std::string>{"DOOM.ZIP"});
}

TEST_F(GeneratorRun, NamesBeyondThe1024thAreNotUsed) {
  for (int position : {1024, 1025}) {
    // Fillers put GAMES exactly at the wanted position: 1023 of them make it the 1024th name. No
    // area is called NONE, and such names do not end the run with an error.
    std::vector<std::string> names(static_cast<size_t>(position - 1), "NONE");
    names.push_back("GAMES");
    writeConfig("DATA", "10", names);
    bbs::ProcessResult r = runVarno();
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::vector<std::string> expected;
    if (position == 1024) expected = {"BIG.ZIP", "DOOM.ZIP"};
    // For position 1025 the list is empty. The first round's bulletin is still on disk when the
    // second run starts, so this also shows that it was replaced.
    EXPECT_EQ(bbs::bulletinFiles(bbs.read("MISC/VARNO.ASC")), expected) << "GAMES as name " << position;
  }
}

TEST_F(GeneratorRun, TopCountAbove99Is99ForTheWholeRun) {
  writeConfig("DATA", "40000", {"GAMES"});
  bbs::ProcessResult r = runVarno();
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // In |1299 the last two digits are the count. 40000 is a valid number, so it is lowered to 99
  // and not refused with status 106.
  EXPECT_NE(bbs.read("MISC/VARNO.ASC").find("Top |1299 |11Downloads\r\n"), std::string::npos);
}

}  // namespace

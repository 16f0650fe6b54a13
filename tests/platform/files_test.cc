/*
 * Checks how DOS paths become host paths and how text files, record files and replacement files
 * behave on them, down to the error number of each failure. The fixture makes a small tree in a
 * temporary directory and points drive C: and the current directory at it; a test then acts
 * through DOS paths and compares results with host paths or with the tree read back directly.
 * Steps that lower a limit or change the user run in a child process, whose return value is 0, an
 * error number, or a number from 90 up that tells which step failed.
 */
#include "platform/path_walk.h"
#include "platform/record_file.h"
#include "platform/process_setup.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "board/records.h"
#include "tests/helpers/child.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

using bbs::becomeUnprivileged;
using bbs::inChild;

// A temporary BBS tree, the current directory and drive C: pointing at it.
class Files : public testing::Test {
 protected:
  // The names mix upper and lower case on purpose, so that a path typed all in capitals has to be
  // matched without case. The three files in Both differ in case alone, and the content of each
  // tells which one was opened.
  void SetUp() override {
    setenv("VARNO_DRIVE_C", dir_.path().c_str(), 1);
    dir_.write("rg/data/fbases.dat", std::string(237 * 2, 'a'));
    dir_.write("rg/data/Games.DIR", "");
    dir_.write("Both/Name.TXT", "upper");
    dir_.write("Both/name.txt", "lower");
    dir_.write("Both/NAME.txt", "mixed");
  }
  // The environment belongs to the whole process, so a drive set by one test would still exist in
  // the next. Drive D: is unset here for the tests that set it, also when an assertion ends them
  // early.
  void TearDown() override {
    unsetenv("VARNO_DRIVE_C");
    unsetenv("VARNO_DRIVE_D");
  }

  // The temporary directory as a DOS path: "\tmp\varno-test-x" and so on.
  std::string dosRoot() const {
    std::string dos = dir_.path();
    for (char& c : dos) c = c == '/' ? '\\' : c;
    return dos;
  }
  // Joins the name as given, with no look-up without case, so the caller must spell it as it is on
  // disk.
  std::string host(const std::string& relative) const { return dir_ / relative; }

  // Must stay ahead of here_, which is initialised from its path; members are built in the order
  // of declaration and destroyed in reverse.
  bbs::TempDir dir_;
  bbs::InDirectory here_{dir_.path()};
};

// Path mapping ----------------------------------------------------------------

struct MapCase {
  const char* dosPath;
  const char* host;  // below the temporary directory; "=" prefix: as is
  // The status code expected from the mapping. The host path is compared on failures too, so a
  // failing row needs both.
  int code;
};

// Shown with "_" for "\\", which test names cannot hold.
std::ostream& operator<<(std::ostream& out, const MapCase& c) {
  // The test framework prints the parameter through this operator: C:\RG\DATA is shown as
  // C:_RG_DATA.
  std::string shown = c.dosPath;
  for (char& ch : shown) ch = ch == '\\' ? '_' : ch;
  return out << shown;
}

// A name that exists takes its spelling on disk, and from the first missing name on the rest stays
// as typed: C:\RG\NOPE\FBASES.DAT gives rg/NOPE/FBASES.DAT. A missing last name is error 2; a
// missing or non-directory name before it is error 3. For C:\BOTH\NAME.TXT no spelling is exact,
// and NAME.txt wins because capitals sort before small letters in byte order.
const MapCase kMapCases[] = {
    {"C:\\RG\\DATA\\FBASES.DAT", "rg/data/fbases.dat", kOk},
    {"c:\\rg\\data\\fbases.dat", "rg/data/fbases.dat", kOk},
    {"C:/RG/DATA/FBASES.DAT", "rg/data/fbases.dat", kOk},
    {"C:\\RG/Data\\fBases.Dat", "rg/data/fbases.dat", kOk},
    {"C:\\RG\\DATA\\\\FBASES.DAT", "rg/data/fbases.dat", kOk},
    {"C:\\\\RG\\\\\\DATA//FBASES.DAT", "rg/data/fbases.dat", kOk},
    {"C:RG\\DATA\\FBASES.DAT", "rg/data/fbases.dat", kOk},
    {"C:\\RG\\DATA\\", "rg/data", kOk},
    {"C:\\RG\\DATA\\GAMES.DIR", "rg/data/Games.DIR", kOk},
    {"C:\\RG\\DATA\\Games.DIR", "rg/data/Games.DIR", kOk},
    {"RG\\DATA\\FBASES.DAT", "=rg/data/fbases.dat", kOk},
    {"rg\\data\\..\\data\\FBASES.DAT", "=rg/data/../data/fbases.dat", kOk},
    // exact first; among several matches without case, the first in order
    {"C:\\BOTH\\name.txt", "Both/name.txt", kOk},
    {"C:\\BOTH\\NAME.txt", "Both/NAME.txt", kOk},
    {"C:\\BOTH\\NAME.TXT", "Both/NAME.txt", kOk},
    {"C:\\BOTH\\Name.TXT", "Both/Name.TXT", kOk},
    // the null device
    {"C:\\RG\\DATA\\NUL", "=/dev/null", kOk},
    {"C:\\RG\\DATA\\nul", "=/dev/null", kOk},
    {"NUL", "=/dev/null", kOk},
    {"C:\\RG\\MISSING\\NUL", "rg/MISSING/NUL", kPathNotFound},
    {"C:\\RG\\DATA\\FBASES.DAT\\NUL", "rg/data/fbases.dat/NUL", kPathNotFound},
    // failures
    {"C:\\RG\\DATA\\MISSING.DAT", "rg/data/MISSING.DAT", kFileNotFound},
    {"MISSING.DAT", "=MISSING.DAT", kFileNotFound},
    {"C:\\RG\\NOPE\\FBASES.DAT", "rg/NOPE/FBASES.DAT", kPathNotFound},
    {"C:\\NOPE\\DEEPER\\FBASES.DAT", "NOPE/DEEPER/FBASES.DAT", kPathNotFound},
    {"C:\\RG\\DATA\\FBASES.DAT\\X", "rg/data/fbases.dat/X", kPathNotFound},
};

class MapDosPath : public Files, public testing::WithParamInterface<MapCase> {};

TEST_P(MapDosPath, MapsToTheHostPath) {
  const MapCase& c = GetParam();
  std::string mapped;
  Status status = mapDosPath(c.dosPath, &mapped);
  EXPECT_EQ(status.code, c.code);
  // A row such as "=rg/data/fbases.dat" loses its first character and stays relative, since a DOS
  // path without drive or leading separator is mapped relative to the current directory. Other
  // rows get the temporary directory in front.
  std::string expected = c.host[0] == '=' ? std::string(c.host + 1) : host(c.host);
  EXPECT_EQ(mapped, expected);
  // The status must carry the DOS path exactly as given, doubled separators included, and the same
  // host path as the output argument; the error line is built from these two.
  if (!status.ok()) {
    EXPECT_EQ(status.dosPath, c.dosPath);
    EXPECT_EQ(status.hostPath, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MapDosPath, testing::ValuesIn(kMapCases));

// A path from the root is on the current drive, C:, as on DOS; a drive
// without a directory of its own does not exist, except C:, which is "/".
TEST_F(Files, PathsFromTheRootAreOnDriveC) {
  std::string mapped;
  ASSERT_TRUE(mapDosPath("\\RG\\DATA\\FBASES.DAT", &mapped).ok());
  EXPECT_EQ(mapped, host("rg/data/fbases.dat"));
  ASSERT_TRUE(mapDosPath("\\", &mapped).ok());
  EXPECT_EQ(mapped, dir_.path());
  ASSERT_TRUE(mapDosPath("/RG/DATA/", &mapped).ok());
  EXPECT_EQ(mapped, host("rg/data"));
  // From here on C: is the host's root, so the temporary directory has to be spelled out in the
  // path: for /tmp/x the first case is C:\tmp\x\RG\DATA\FBASES.DAT. The upper-case names below it
  // are still matched without case.
  unsetenv("VARNO_DRIVE_C");
  ASSERT_TRUE(mapDosPath("C:" + dosRoot() + "\\RG\\DATA\\FBASES.DAT", &mapped).ok());
  EXPECT_EQ(mapped, host("rg/data/fbases.dat"));
  ASSERT_TRUE(mapDosPath(dosRoot() + "\\RG", &mapped).ok());
  EXPECT_EQ(mapped, host("rg"));
  ASSERT_TRUE(mapDosPath("c:\\", &mapped).ok());
  EXPECT_EQ(mapped, "/");
}

TEST_F(Files, ADriveWithoutItsVariableDoesNotExist) {
  // The cast gives both list elements a common type; a bare nullptr beside a string literal would
  // not compile here. The null pass leaves the variable unset, and the second pass sets it to the
  // empty string.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {  // set but empty counts as not set
    if (value) setenv("VARNO_DRIVE_D", value, 1);
    std::string mapped;
    // NUL is in the list because the device name must not make a missing drive look present.
    for (const char* path : {"D:\\", "d:\\", "D:\\NUL", "D:" , "D:\\RG\\DATA\\FBASES.DAT"}) {
      Status status = mapDosPath(path, &mapped);
      EXPECT_EQ(status.code, kPathNotFound) << path;
      EXPECT_EQ(status.dosPath, path);
    }
    EXPECT_FALSE(probeFile("D:\\NUL"));
    std::string contents;
    EXPECT_EQ(readTextFile("D:\\VARNO.CFG", &contents).code, kPathNotFound);
    EXPECT_EQ(replaceFile("D:\\VARNO.ASC", "new").code, kPathNotFound);
  }
  // A drive may point at any directory: with D: at rg, D:\DATA is rg/data. This also shows that
  // the failures above came from the variable and not from the letter.
  setenv("VARNO_DRIVE_D", (dir_ / "rg").c_str(), 1);
  std::string mapped;
  ASSERT_TRUE(mapDosPath("D:\\DATA\\FBASES.DAT", &mapped).ok());
  EXPECT_EQ(mapped, host("rg/data/fbases.dat"));
}

// ".." goes back one name and never above the drive's root.
TEST_F(Files, DotDotStaysOnItsDrive) {
  // An empty host stands for the drive's root itself. In C:\RG\DATA\..\..\..\RG the first two
  // steps back undo DATA and RG, the third finds nothing left to undo, and RG is then looked up
  // from the root. On a drive the dots are resolved away, while a relative path in the table above
  // keeps them.
  const struct {
    const char* dosPath;
    const char* host;
  } cases[] = {
      {"C:\\..\\..\\RG\\", "rg"},
      {"C:\\..", ""},
      {"\\..\\RG\\DATA\\FBASES.DAT", "rg/data/fbases.dat"},
      {"C:\\RG\\DATA\\..\\..\\..\\RG\\DATA\\FBASES.DAT", "rg/data/fbases.dat"},
      {"C:\\RG\\.\\DATA\\..\\DATA\\GAMES.DIR", "rg/data/Games.DIR"},
      {"C:..\\RG", "rg"},
  };
  for (const auto& c : cases) {
    std::string mapped;
    ASSERT_TRUE(mapDosPath(c.dosPath, &mapped).ok()) << c.dosPath;
    EXPECT_EQ(mapped, *c.host ? host(c.host) : dir_.path()) << c.dosPath;
  }
  std::string mapped;
  // The host path of a failure must stay below the root as well, since it is shown to the user.
  // The replacement after it makes sure that writing resolves the dots in the same way as reading.
  EXPECT_EQ(mapDosPath("C:\\..\\..\\NOPE\\X", &mapped).code, kPathNotFound);
  EXPECT_EQ(mapped, host("NOPE/X"));
  ASSERT_TRUE(replaceFile("C:\\..\\..\\VARNO.ASC", "new").ok());
  EXPECT_EQ(dir_.read("VARNO.ASC"), "new");
}

// Here the variable is set but its directory does not exist. Even the bare root and NUL are then a
// missing path, because the null device counts as present only in a directory that exists.
TEST_F(Files, ADriveWhoseDirectoryIsMissingIsAMissingPath) {
  setenv("VARNO_DRIVE_D", (dir_ / "gone").c_str(), 1);
  std::string mapped;
  EXPECT_EQ(mapDosPath("D:\\FBASES.DAT", &mapped).code, kPathNotFound);
  EXPECT_EQ(mapDosPath("D:\\", &mapped).code, kPathNotFound);
  EXPECT_EQ(mapDosPath("D:\\NUL", &mapped).code, kPathNotFound);
  EXPECT_FALSE(probeFile("D:\\NUL"));
}

// The directory itself probes false although it exists, so true means that something readable as a
// file is there, not just that the name is taken.
TEST_F(Files, ProbesOpenFilesAndTheNullDeviceOnly) {
  EXPECT_TRUE(probeFile("C:\\RG\\DATA\\FBASES.DAT"));
  EXPECT_TRUE(probeFile("C:\\RG\\DATA\\NUL"));
  EXPECT_TRUE(probeFile("C:\\RG\\DATA\\\\NUL"));
  EXPECT_FALSE(probeFile("C:\\RG\\NOPE\\NUL"));
  EXPECT_FALSE(probeFile("C:\\RG\\DATA\\NOPE.DAT"));
  EXPECT_FALSE(probeFile("C:\\RG\\DATA"));
}

// Error numbers and the error line -------------------------------------------

TEST_F(Files, TextFileErrorsCarryTheirNumbers) {
  // A directory in place of a file is error 5 and not 2, while a file in place of a directory is
  // error 3. NUL reads as an empty text without an error.
  std::string contents;
  EXPECT_EQ(readTextFile("C:\\RG\\DATA\\NOPE.CFG", &contents).code, kFileNotFound);
  EXPECT_EQ(readTextFile("C:\\RG\\NOPE\\VARNO.CFG", &contents).code, kPathNotFound);
  EXPECT_EQ(readTextFile("C:\\RG\\DATA", &contents).code, kAccessDenied);
  EXPECT_EQ(readTextFile("C:\\RG\\DATA\\FBASES.DAT\\A", &contents).code, kPathNotFound);
  ASSERT_TRUE(readTextFile("C:\\BOTH\\NAME.TXT", &contents).ok());
  EXPECT_EQ(contents, "mixed");
  ASSERT_TRUE(readTextFile("NUL", &contents).ok());
  EXPECT_EQ(contents, "");
}

// A file that cannot be opened is as good as missing; one that opens and
// then fails to be read is not, and its caller must be able to tell.
TEST_F(Files, TextFileTellsAFailedOpenFromAFailedRead) {
  std::string contents;
  // Starts as true so that the first failed open must store false; after a successful read it must
  // be true again.
  bool opened = true;
  EXPECT_EQ(readTextFile("C:\\RG\\DATA\\NOPE.CFG", &contents, &opened).code, kFileNotFound);
  EXPECT_FALSE(opened);
  EXPECT_EQ(readTextFile("C:\\RG\\DATA", &contents, &opened).code, kAccessDenied);
  EXPECT_FALSE(opened);
  // This file opens, but reading it from offset 0 fails because nothing is mapped at address 0 of
  // the process. That gives a read error after a good open without special hardware or rights.
  ASSERT_EQ(symlink("/proc/self/mem", host("MEM.CFG").c_str()), 0);
  EXPECT_EQ(readTextFile("MEM.CFG", &contents, &opened).code, kDiskReadError);
  EXPECT_TRUE(opened);
  ASSERT_TRUE(readTextFile("C:\\BOTH\\NAME.TXT", &contents, &opened).ok());
  EXPECT_TRUE(opened);
}

// A NUL byte names no file, wherever it stands: cut there, each of these
// paths would name a file of the tree, which must be neither read nor made
// nor replaced. (A program's argument cannot hold the byte; VARNO.CFG can.)
TEST_F(Files, ANulByteNamesNoFile) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; a plain literal turned into a string would end
  // there and the test would check ordinary paths. A NUL in the last name gives error 2 on
  // reading, one in an earlier name gives error 3.
  const struct {
    std::string dosPath;
    int code;  // of a read; a replacement is always 3
  } cases[] = {
      {"C:\\RG\\DATA\\FBASES.DAT\0"s, kFileNotFound},
      {"C:\\RG\\DATA\\FBASES.DAT\0X"s, kFileNotFound},
      {"C:\\RG\0\\DATA\\FBASES.DAT"s, kPathNotFound},
      {"C:\\BOTH\\NAME.txt\0\\X"s, kPathNotFound},
      {"\0"s, kFileNotFound},
  };
  for (const auto& c : cases) {
    // The byte is shown as @ so that a failure message makes its place in the path visible.
    std::string shown = c.dosPath;
    for (char& ch : shown) ch = ch == '\0' ? '@' : ch;
    // A failed read must leave the caller's string alone, so it begins with a text that a cleared
    // or partly filled result would change.
    std::string contents = "kept";
    EXPECT_EQ(readTextFile(c.dosPath, &contents).code, c.code) << shown;
    EXPECT_EQ(contents, "kept") << shown;
    RecordFile records;
    EXPECT_EQ(records.open(c.dosPath, kAreaRecordSize).code, c.code) << shown;
    EXPECT_FALSE(probeFile(c.dosPath)) << shown;
    EXPECT_EQ(replaceFile(c.dosPath, "new").code, kPathNotFound) << shown;
  }
  // The two files that the cut paths would name keep their content, and the listings show that no
  // replacement made a new file under a shortened name.
  EXPECT_EQ(dir_.read("rg/data/fbases.dat"), std::string(237 * 2, 'a'));
  EXPECT_EQ(dir_.read("Both/NAME.txt"), "mixed");
  EXPECT_EQ(dir_.list("rg/data"), (std::vector<std::string>{"Games.DIR", "fbases.dat"}));
  EXPECT_EQ(dir_.list(""), (std::vector<std::string>{"Both", "rg"}));
}

TEST_F(Files, TheErrorLineNamesNumberMeaningAndBothPaths) {
  RecordFile file;
  Status status = file.open("C:\\RG\\DATA\\\\MISSING.DAT", kAreaRecordSize);
  // The DOS path as the sysop would type it, the host path exact.
  EXPECT_EQ(status.message("varno"), "varno: error 2 (file not found): C:\\RG\\DATA\\MISSING.DAT (" +
                                         host("rg/data/MISSING.DAT") + ")");
  // These statuses are built by hand, without any file, because the words depend on the code
  // alone. A:\X needs no drive behind it, since building a message maps nothing.
  const struct {
    int code;
    const char* meaning;
  } meanings[] = {{2, "file not found"}, {3, "path not found"},    {4, "too many open files"},
                  {5, "access denied"},  {100, "disk read error"}, {101, "disk write error"},
                  {106, "invalid numeric format"}};
  for (const auto& m : meanings) {
    EXPECT_EQ(Status::error(m.code, "A:\\X", "/x").message("p"),
              "p: error " + std::to_string(m.code) + " (" + m.meaning + "): A:\\X (/x)");
  }
}

TEST_F(Files, TooManyOpenFilesIsFour) {
#if defined(__SANITIZE_ADDRESS__)
  // Their checks of a virtual call read memory through a descriptor.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  dir_.write("rg/data/varno.asc", "old");
  // The limit is lowered in a child so that the test process keeps its own descriptors. The files
  // opened to use up the limit are left open on purpose and go away when the child ends.
  int result = inChild([] {
    rlimit limit{24, 24};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 90;
    // Runs until open fails, so that not one descriptor is free for the calls below, whatever
    // number was in use before.
    while (::open("/dev/null", O_RDONLY) >= 0) {
    }
    RecordFile exact;
    // The exact spelling comes first, so that here the open of the file itself runs out; error 4
    // must not be turned into file not found.
    if (exact.open("C:\\rg\\data\\fbases.dat", kAreaRecordSize).code != kTooManyOpenFiles) return 91;
    RecordFile anyCase;  // the look-up without case needs a descriptor too
    if (anyCase.open("C:\\RG\\DATA\\FBASES.DAT", kAreaRecordSize).code != kTooManyOpenFiles) return 92;
    std::string contents;
    if (readTextFile("C:\\rg\\data\\fbases.dat", &contents).code != kTooManyOpenFiles) return 93;
    // A replacement that cannot get a descriptor must fail before it touches the old file, which
    // is checked after the child has ended.
    if (replaceFile("C:\\rg\\data\\varno.asc", "new").code != kTooManyOpenFiles) return 94;
    if (replaceFile("C:\\RG\\DATA\\VARNO.ASC", "new").code != kTooManyOpenFiles) return 95;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dir_.read("rg/data/varno.asc"), "old");
  EXPECT_EQ(dir_.list("rg/data"), (std::vector<std::string>{"Games.DIR", "fbases.dat", "varno.asc"}));
}

// A directory that another user may not search: access denied, not missing.
TEST_F(Files, ADirectoryThatMayNotBeSearchedIsAccessDenied) {
  // Root passes the permission checks, so this can be seen only as another user, and only root can
  // change to one. A user id of -1 means that there is none to change to.
  if (bbs::unprivilegedUser() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to drop to another user";
  dir_.write("locked/inner/FILE.DAT", "x");
  dir_.openToEveryone();
  // Set after openToEveryone, so that 0700 is the mode in force when the child runs. The rest of
  // the tree must stay reachable, or the error would come from a directory further up.
  chmod((dir_ / "locked").c_str(), 0700);
  int result = inChild([] {
    if (!becomeUnprivileged()) return 90;
    std::string contents;
    if (readTextFile("C:\\locked\\inner\\FILE.DAT", &contents).code != kAccessDenied) return 91;
    // In capitals, LOCKED can still be matched from its parent's listing, but INNER cannot be
    // looked up inside it. That failed look-up must also be reported as access denied and not as a
    // missing name.
    if (readTextFile("C:\\LOCKED\\INNER\\FILE.DAT", &contents).code != kAccessDenied) return 92;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// Record files ------------------------------------------------------------------

// Record i of a test file: its number in the first two bytes, then 'a' + i % 26.
std::string numberedRecords(int count, size_t size) {
  // The size must be at least 3 for the last byte to be the letter, and the number fits two bytes
  // up to 65535. Record 300 begins with the bytes 44 and 1, since 300 = 1 * 256 + 44, and is
  // filled with 'o', letter 14 counted from 0.
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    std::string record(size, static_cast<char>('a' + i % 26));
    record[0] = static_cast<char>(i & 0xFF);
    record[1] = static_cast<char>(i >> 8);
    bytes += record;
  }
  return bytes;
}

// Reads a record file the way the programs do; gives the number of records
// read and the status that ended the reading.
Status readAll(std::string_view dosPath, size_t size, int* count, bool checkNumbers = true) {
  RecordFile file;
  Status status = file.open(dosPath, size);
  *count = 0;
  // The count is set to 0 before this return, so a failed open never leaves the caller an old
  // value.
  if (!status.ok()) return status;
  while (!file.atEnd()) {
    const uint8_t* record = nullptr;
    status = file.next(&record);
    if (!status.ok()) return status;
    // The codes 999 and 998 belong to this helper and make the caller's comparison fail: 999 for a
    // record out of order, 998 for one whose last byte is wrong. Checking both ends catches a
    // record put together wrongly where two read blocks meet.
    if (checkNumbers && (record[0] | record[1] << 8) != *count) return Status::error(999, "", "");
    if (checkNumbers && record[size - 1] != 'a' + *count % 26) return Status::error(998, "", "");
    ++*count;
  }
  // An error at close counts as an error of the whole reading, so its status is passed on.
  return file.close();
}

struct LengthCase {
  int records;
  // Bytes after the last whole record; less than size, or they would form another record.
  int rest;
  size_t size;
};

std::ostream& operator<<(std::ostream& out, const LengthCase& c) {
  return out << c.records << " x " << c.size << " + " << c.rest;
}

class RecordLengths : public Files, public testing::WithParamInterface<LengthCase> {};

// The row of 2 records and 236 bytes makes a file of 710 bytes: two records are read, atEnd stays
// false because bytes are left, and the next read fails with error 100. The whole records before
// the cut must be delivered all the same.
TEST_P(RecordLengths, WholeRecordsThenAFailedShortRead) {
  const LengthCase& c = GetParam();
  dir_.write("rg/data/test.dat", numberedRecords(c.records, c.size) + std::string(c.rest, 'r'));
  int count = 0;
  Status status = readAll("C:\\RG\\DATA\\TEST.DAT", c.size, &count);
  EXPECT_EQ(count, c.records);
  EXPECT_EQ(status.code, c.rest == 0 ? kOk : kDiskReadError);
  if (!status.ok()) {
    EXPECT_EQ(status.dosPath, "C:\\RG\\DATA\\TEST.DAT");
    EXPECT_EQ(status.hostPath, host("rg/data/test.dat"));
  }
}

// 4500 records of 237 bytes and 8000 of 146 reach past one read block, so
// records that straddle a block's end are read too.
INSTANTIATE_TEST_SUITE_P(Table, RecordLengths,
                         testing::Values(LengthCase{0, 0, kAreaRecordSize}, LengthCase{1, 0, kAreaRecordSize},
                                         LengthCase{3, 0, kAreaRecordSize}, LengthCase{0, 1, kAreaRecordSize},
                                         LengthCase{2, 1, kAreaRecordSize}, LengthCase{2, 236, kAreaRecordSize},
                                         LengthCase{4500, 0, kAreaRecordSize},
                                         LengthCase{4500, 100, kAreaRecordSize},
                                         LengthCase{8000, 0, kDirRecordSize}, LengthCase{7, 145, kDirRecordSize}));

TEST_F(Files, AnEmptyFileIsAtItsEndAtOnce) {
  // One object is opened twice here, so close must leave it ready for another file. The null
  // device behaves as a file of length 0.
  RecordFile file;
  ASSERT_TRUE(file.open("C:\\RG\\DATA\\GAMES.DIR", kDirRecordSize).ok());
  EXPECT_TRUE(file.atEnd());
  EXPECT_TRUE(file.close().ok());
  ASSERT_TRUE(file.open("C:\\RG\\DATA\\NUL", kDirRecordSize).ok());
  EXPECT_TRUE(file.atEnd());
  EXPECT_TRUE(file.close().ok());
}

TEST_F(Files, RecordFileOpenFailures) {
  // A failed open must leave the object fit for the next attempt, as all four use the same one.
  // Separators at the end do not hide that the last name is a directory.
  RecordFile file;
  EXPECT_EQ(file.open("C:\\RG\\DATA\\NOPE.DIR", kDirRecordSize).code, kFileNotFound);
  EXPECT_EQ(file.open("C:\\RG\\NOPE\\FBASES.DAT", kAreaRecordSize).code, kPathNotFound);
  EXPECT_EQ(file.open("C:\\RG\\DATA", kAreaRecordSize).code, kAccessDenied);
  EXPECT_EQ(file.open("C:\\RG\\DATA\\\\", kAreaRecordSize).code, kAccessDenied);
}

TEST_F(Files, AFifoIsRefusedWithoutWaitingForAWriter) {
  // Opening a FIFO for reading normally blocks until some process opens it for writing, and none
  // does here. A plain open would therefore hang rather than give error 5.
  ASSERT_EQ(mkfifo((dir_ / "rg/data/pipe.dir").c_str(), 0666), 0);
  int result = inChild([] {
    RecordFile file;
    if (file.open("C:\\RG\\DATA\\PIPE.DIR", kDirRecordSize).code != kAccessDenied) return 91;
    std::string contents;
    if (readTextFile("C:\\RG\\DATA\\PIPE.DIR", &contents).code != kAccessDenied) return 92;
    if (probeFile("C:\\RG\\DATA\\PIPE.DIR")) return 93;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

TEST_F(Files, ReadOnlyRecordFilesAreRead) {
  dir_.write("rg/data/ro.dat", numberedRecords(3, kAreaRecordSize));
  // For an ordinary user this mode refuses an open for writing, so the file can be read only if it
  // is opened for reading alone. For root it proves little, which is why the second half runs as
  // another user.
  chmod((dir_ / "rg/data/ro.dat").c_str(), 0444);
  int count = 0;
  EXPECT_TRUE(readAll("C:\\RG\\DATA\\RO.DAT", kAreaRecordSize, &count).ok());
  EXPECT_EQ(count, 3);
  if (bbs::unprivilegedUser() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to drop to another user";
  // As another user, for whom only the read bit counts.
  dir_.write("rg/data/secret.dat", numberedRecords(1, kAreaRecordSize));
  dir_.openToEveryone();
  chmod((dir_ / "rg/data/secret.dat").c_str(), 0600);
  int result = inChild([] {
    if (!becomeUnprivileged()) return 90;
    int count = 0;
    if (!readAll("C:\\RG\\DATA\\RO.DAT", kAreaRecordSize, &count).ok() || count != 3) return 91;
    if (readAll("C:\\RG\\DATA\\SECRET.DAT", kAreaRecordSize, &count).code != kAccessDenied) return 92;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// Replacement files -----------------------------------------------------------

mode_t modeOf(const std::string& path) {
  // Gives 0 when the file is missing, which none of the expected modes equals. The mask keeps the
  // set-uid, set-gid and sticky bits, so that a bit wrongly carried over shows up.
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Never a set-uid or set-gid bit: a bulletin is no program.
TEST_F(Files, ReplacementKeepsTheOldPermissionBits) {
  // Read and write bits go over unchanged, and the special bits fall away: 04755 becomes 0755 and
  // 06777 becomes 0777. The listing in each pass shows that no temporary file stays behind.
  for (mode_t mode : {0640, 0604, 0620, 04755, 02775, 06777}) {
    dir_.write("bull/VARNO.ASC", "old bulletin");
    chmod((dir_ / "bull/VARNO.ASC").c_str(), mode);
    ASSERT_TRUE(replaceFile("C:\\BULL\\VARNO.ASC", "new bulletin").ok());
    EXPECT_EQ(dir_.read("bull/VARNO.ASC"), "new bulletin");
    EXPECT_EQ(modeOf(dir_ / "bull/VARNO.ASC"), mode & 0777);
    EXPECT_EQ(dir_.list("bull"), std::vector<std::string>{"VARNO.ASC"});
  }
}

TEST_F(Files, ARunAsRootKeepsTheOldOwner) {
  uid_t user = bbs::unprivilegedUser();
  if (user == static_cast<uid_t>(-1)) GTEST_SKIP() << "only root may give a file away";
  dir_.write("bull/VARNO.ASC", "old");
  // With the mode 0600 set below, a replacement owned by root would shut the old owner out of the
  // file, so the mode alone is not enough to keep.
  ASSERT_EQ(chown((dir_ / "bull/VARNO.ASC").c_str(), user, user), 0);
  chmod((dir_ / "bull/VARNO.ASC").c_str(), 0600);
  ASSERT_TRUE(replaceFile("C:\\BULL\\VARNO.ASC", "new").ok());
  struct stat info;
  ASSERT_EQ(stat((dir_ / "bull/VARNO.ASC").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, user);
  EXPECT_EQ(info.st_gid, user);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(Files, CreatedFilesReplaceAMatchWithoutCaseElseTakeTheGivenName) {
  dir_.write("bull/varno.asc", "old");
  ASSERT_TRUE(replaceFile("C:\\BULL\\VARNO.ASC", "new").ok());
  EXPECT_EQ(dir_.list("bull"), std::vector<std::string>{"varno.asc"});
  EXPECT_EQ(dir_.read("bull/varno.asc"), "new");

  // The mode of a new file depends on the umask, so it is fixed for this step: 0666 without 022 is
  // 0644. It holds for the whole process and is put back before the checks.
  mode_t previous = umask(022);
  ASSERT_TRUE(replaceFile("C:\\BULL\\Other.ASC", "first").ok());
  umask(previous);
  EXPECT_EQ(dir_.list("bull"), (std::vector<std::string>{"Other.ASC", "varno.asc"}));
  EXPECT_EQ(modeOf(dir_ / "bull/Other.ASC"), 0644u);
}

TEST_F(Files, ALargeReplacementIsWrittenWhole) {
  std::string bytes = numberedRecords(2000, 237);  // several write buffers
  dir_.makeDirectory("bull");
  ReplacementFile file;
  ASSERT_TRUE(file.create("C:\\BULL\\BIG.ASC").ok());
  // The 474000 bytes go in as 474 pieces of 1000, which do not line up with the 237-byte records.
  // A piece lost, doubled or out of order at a buffer's end would therefore show in the
  // comparison.
  for (size_t i = 0; i < bytes.size(); i += 1000) ASSERT_TRUE(file.write(bytes.substr(i, 1000)).ok());
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(dir_.read("bull/BIG.ASC"), bytes);
}

// A fault here would put a regular file in place of /dev/null, so the write
// runs as a user who may not change /dev.
TEST_F(Files, WritingToNulDiscardsTheBytesAndLeavesTheDevice) {
  dir_.openToEveryone();
  int result = inChild([] {
    // An ordinary user may not change /dev anyway and goes straight on; root must give up its
    // rights first, and the write is not tried if that fails.
    if (geteuid() == 0 && !becomeUnprivileged()) return 90;
    return replaceFile("C:\\RG\\DATA\\NUL", "anything").code;
  });
  EXPECT_EQ(result, kOk);
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  // A replacement by renaming would have left a regular file under this name; the device must
  // still be a character device.
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(dir_.list("rg/data"), (std::vector<std::string>{"Games.DIR", "fbases.dat"}));
}

// Every failure leaves the old file byte for byte and no temporary file.
class ReplacementFailure : public Files {
 protected:
  // This override hides the one in Files, so that one is called first; without it drive C: would
  // not point at the temporary tree.
  void SetUp() override {
    Files::SetUp();
    dir_.write("bull/VARNO.ASC", kOld);
    chmod((dir_ / "bull/VARNO.ASC").c_str(), 0640);
  }
  void expectUntouched() {
    EXPECT_EQ(dir_.read("bull/VARNO.ASC"), kOld);
    EXPECT_EQ(modeOf(dir_ / "bull/VARNO.ASC"), 0640u);
    EXPECT_EQ(dir_.list("bull"), std::vector<std::string>{"VARNO.ASC"});
  }
  // The length 16 covers the text up to and including its last blank. The blank after \x1a is
  // needed, as a following b would be read as part of the hex number. The line end and control
  // byte make sure that the old file is compared as raw bytes.
  const std::string kOld = std::string("old\r\n\x1a bulletin ", 16) + std::string(3000, 'o');
};

TEST_F(ReplacementFailure, AMissingDirectory) {
  // A missing directory is reported and not created. A target that is itself a directory is error
  // 5, the same as on reading.
  EXPECT_EQ(replaceFile("C:\\NOPE\\VARNO.ASC", "new").code, kPathNotFound);
  EXPECT_EQ(replaceFile("C:\\BULL\\VARNO.ASC\\X", "new").code, kPathNotFound);
  EXPECT_EQ(replaceFile("C:\\BULL", "new").code, kAccessDenied);
  EXPECT_FALSE(dir_.exists("NOPE"));
  expectUntouched();
}

TEST_F(ReplacementFailure, AbandonedOrNeverCommitted) {
  {
    // The object goes out of scope without a commit, so its destructor has to drop what was
    // written. The listing inside the block shows one name while the data is pending.
    ReplacementFile file;
    ASSERT_TRUE(file.create("C:\\BULL\\VARNO.ASC").ok());
    ASSERT_TRUE(file.write(std::string(100000, 'n')).ok());
    EXPECT_EQ(dir_.list("bull").size(), 1u) << "the new file has no name until it is whole";
  }
  expectUntouched();
  ReplacementFile file;
  ASSERT_TRUE(file.create("C:\\BULL\\VARNO.ASC").ok());
  ASSERT_TRUE(file.write("new").ok());
  // After this a commit must report failure; success would tell the caller that a bulletin was
  // replaced when it was not.
  file.abandon();
  EXPECT_FALSE(file.commit().ok());
  expectUntouched();
}

TEST_F(ReplacementFailure, AFileSizeLimitIsAWriteError) {
  // Small bytes fail at commit, large ones already in write.
  for (size_t size : {5000, 200000}) {
    int result = inChild([size] {
      // Going past the file size limit raises SIGXFSZ, which by default ends the process. The
      // process set-up comes before the limit, so that the write fails with a status the program
      // can report.
      setUpProcess();
      rlimit limit{1000, 1000};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
      ReplacementFile file;
      if (!file.create("C:\\BULL\\VARNO.ASC").ok()) return 91;
      Status status = file.write(std::string(size, 'n'));
      // Whichever of the two steps fails first gives the result, so both sizes are held to the
      // same error 101.
      if (status.ok()) status = file.commit();
      return status.code;
    });
    EXPECT_EQ(result, kDiskWriteError) << size;
    expectUntouched();
  }
}

// In a directory that may not be written a file we may write is rewritten
// in place; one we may not write stays as it is.
TEST_F(ReplacementFailure, ADirectoryThatMayNotBeWritten) {
  if (bbs::unprivilegedUser() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to drop to another user";
  // Others may enter these directories but not create or rename names in them, so a new file
  // cannot be moved into place and rewriting the existing one is the only way left.
  chmod(dir_.path().c_str(), 0755);
  chmod((dir_ / "bull").c_str(), 0755);
  dir_.write("bull/OTHER.ASC", "other");
  chmod((dir_ / "bull/VARNO.ASC").c_str(), 0640);
  chmod((dir_ / "bull/OTHER.ASC").c_str(), 0666);
  int result = inChild([] {
    if (!becomeUnprivileged()) return 90;
    if (replaceFile("C:\\BULL\\OTHER.ASC", "rewritten").code != kOk) return 91;
    // A name that does not exist yet has no file to rewrite, so here the missing right on the
    // directory is final.
    if (replaceFile("C:\\BULL\\NEW.ASC", "new").code != kAccessDenied) return 92;
    // The mode 0640 gives the other user no write access, so neither way is open. The error is
    // returned as the child's result and expected below.
    return replaceFile("C:\\BULL\\VARNO.ASC", "new").code;
  });
  EXPECT_EQ(result, kAccessDenied);
  EXPECT_EQ(dir_.read("bull/OTHER.ASC"), "rewritten");
  EXPECT_EQ(modeOf(dir_ / "bull/OTHER.ASC"), 0666u);
  // expectUntouched wants VARNO.ASC to be the one name in the directory, so the second file goes
  // first. Its listing then also proves that NEW.ASC was not created.
  std::remove((dir_ / "bull/OTHER.ASC").c_str());
  expectUntouched();
}

}  // namespace

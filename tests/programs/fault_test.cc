// Both programs run as processes on a small board with one fault put in:
// a missing piece, a file they may not read or write, a directory or a FIFO
// where a file belongs, a short record, a size limit or a full disk while a
// file is written. Each row says what the program must end with (status,
// the one line on standard error, the screen it leaves) and which file, if
// any, may change; every other file of the board must stay byte for byte as
// it was, and no temporary file may be left anywhere.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Text unlike anything a new run writes, so a rewritten bulletin differs from it, and a run that
// fails must leave exactly these bytes behind. BulletinIsLink puts the same text into the link's
// target.
constexpr const char* kPreviousBulletin = "%CL the bulletin of yesterday\r\n%PA\r\n";
// The listName values stored in VARNO.CFG. They match the second argument of areaRecord and the
// stem of the .DIR file, so FIRST means DATA/FIRST.DIR. OTHER is left out on purpose: it is the
// area that is not selected.
const std::vector<std::string> kSelected = {"FIRST", "MIDDLE", "LAST"};

// The board every row starts from: three selected areas and one that is
// not, a bulletin from an earlier run, VARNO.CFG as varnocfg writes it.
void writeBoard(const bbs::TempDir& dir) {
  // Four records of 237 bytes make 948. The short-record rows count on this size: 948 + 100 gives
  // the 1,048 bytes and 948 + 236 the 1,184 bytes in their error lines, so adding or removing an
  // area here means changing those numbers too.
  dir.write("DATA/FBASES.DAT", bbs::areaRecord("|10First area", "FIRST") + bbs::areaRecord("Other", "OTHER") +
                                   bbs::areaRecord("|12Middle area", "MIDDLE") + bbs::areaRecord("Last", "LAST"));
  // Two records, so that an area with more than one file is part of every ordinary run.
  dir.write("DATA/FIRST.DIR", bbs::dirRecord("DOOM.ZIP", 500) + bbs::dirRecord("PKZIP.EXE", 40000));
  dir.write("DATA/OTHER.DIR", bbs::dirRecord("UNSEEN.ZIP", 9999));
  // A single record of 146 bytes. ListingShortRecord appends 145 and expects 291 bytes in the
  // error line. MIDDLE is the area most listing faults hit, since the run has then already passed
  // FIRST and has not yet reached LAST.
  dir.write("DATA/MIDDLE.DIR", bbs::dirRecord("QMODEM.ZIP", 321));
  // ZERO.TXT has a size of 0, so a plain run also meets an empty file's record.
  dir.write("DATA/LAST.DIR", bbs::dirRecord("TETRIS.ZIP", 12) + bbs::dirRecord("ZERO.TXT", 0));
  // With a bulletin already there, the rows exercise replacing a file, not just creating one, and
  // a failed write has old contents to preserve.
  dir.write("MISC/VARNO.ASC", kPreviousBulletin);
  dir.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", kSelected));
}

// What the tree holds: every entry by its relative path, with a file's
// bytes, a link's target, or the kind of a special file. Reads nothing that
// could block.
std::map<std::string, std::string> snapshot(const bbs::TempDir& dir) {
  // Keyed by relative path, so two snapshots compare with == and a missing, added or altered entry
  // shows up as a difference. Modes, owners and times are not recorded.
  std::map<std::string, std::string> tree;
  // The iterator does not descend into links to directories, so when DATA is a link to REAL, its
  // files are listed once, under REAL.
  for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
    std::string relative = it->path().lexically_relative(dir.path()).string();
    struct stat info;
    // lstat describes the link itself and not its target; with stat, a link to /dev/zero would be
    // taken for the device, and a link that points to itself would fail and drop out of the
    // snapshot.
    if (lstat(it->path().c_str(), &info) != 0) continue;
    // Only regular files are opened. Opening a FIFO without a writer would hang the test, and
    // /dev/zero never ends.
    if (S_ISREG(info.st_mode)) tree[relative] = "file:" + bbs::readFile(it->path().string());
    else if (S_ISLNK(info.st_mode)) tree[relative] = "link:" + fs::read_symlink(it->path()).string();
    else if (S_ISDIR(info.st_mode)) tree[relative] = "directory";
    else tree[relative] = "special";
  }
  // Two snapshots are taken for each row that runs, one after the fault is in place and one after
  // the program has ended.
  return tree;
}

using Setup = std::function<void(const bbs::TempDir&)>;

// Takes a file or a whole directory tree alike, and a path that does not exist is no error.
void removeAll(const bbs::TempDir& dir, const char* relative) { fs::remove_all(dir / relative); }
// The setup runs after openToEveryone, so a mode set here is the one the program meets. An empty
// relative path means the board's directory itself.
void changeMode(const bbs::TempDir& dir, const char* relative, mode_t mode) { chmod((dir / relative).c_str(), mode); }
// Whatever has the name is removed first, since symlink fails on an existing name. A relative
// target is resolved from the link's own directory: for DATA/MIDDLE.DIR, "../USER/MIDDLE.DIR" is
// USER/MIDDLE.DIR on the board.
void makeLink(const bbs::TempDir& dir, const char* relative, const std::string& target) {
  fs::remove_all(dir / relative);
  symlink(target.c_str(), (dir / relative).c_str());
}
// A link put there by another user: owned by them.
void plantLink(const bbs::TempDir& dir, const char* relative, const std::string& target) {
  // The link must exist before it can be given away. lchown then changes the owner of the link
  // alone; chown would follow it and change the target, which for some rows is /dev/null.
  makeLink(dir, relative, target);
  lchown((dir / relative).c_str(), bbs::unprivilegedUser(), bbs::unprivilegedUser());
}
// Used to leave a partial record at the end of a record file: a count that is not a multiple of
// the record size makes the length uneven.
void appendBytes(const bbs::TempDir& dir, const char* relative, size_t count) {
  dir.write(relative, dir.read(relative) + std::string(count, 'x'));
}

// One row of the tables below. Rows use designated initializers, which must name the fields in the
// order declared here, and a field left out keeps its default. A row with just a name and a
// program thus expects status 0, nothing on standard error and no changed file.
struct FaultCase {
  // Becomes the test's name, so it must be unique within its table and hold only letters, digits
  // and underscores.
  const char* name;
  const char* program;         // "varno" or "varnocfg"
  // Puts the fault in after the board is written and before the first snapshot, so its own changes
  // do not count as the program's. nullptr leaves the board as it is.
  Setup setup = nullptr;
  // When empty, the program meets the end of its input at once, which CfgEndOfInput relies on.
  std::string keys = "";       // standard input (varnocfg's keys)
  // Root is not held back by file modes, so a row that expects a mode such as 0 to refuse reading
  // has to run as someone else. The board is then opened to everyone before the setup, and the row
  // is skipped where the test cannot switch users.
  bool unprivileged = false;   // run as an ordinary user
  // In bytes, and -1 sets no limit. A value of 200 lets a write begin and fail partway through the
  // bulletin, without needing a full disk.
  long long fileSizeLimit = -1;
  // Counts standard input, output and error too, so 4 leaves room for one more descriptor. -1 sets
  // no limit.
  long long openFilesLimit = -1;
  // The exit status is the number of the error: a run that ends with "error 106" exits with 106. A
  // warning alone leaves it at 0, as in ConfigMissing.
  int status = 0;
  // In the lines of standard error "BBS" stands for the board's directory.
  const char* errorFragment = nullptr;  // of the one error line; nullptr: there is none
  // The warnings beside it, whole, in their order.
  std::vector<std::string> warnings = {};
  // Each text is searched for in the whole of standard output, not just in the last screen drawn.
  std::vector<const char*> screenShows = {};
  // Since the whole output is searched, a text listed here must not have been printed at any
  // moment of the run.
  std::vector<const char*> screenLacks = {};
  // Relative to the board. The file must exist afterwards with contents other than before, so a
  // row that saves has to start from bytes the program would not write itself. With nullptr
  // nothing may change.
  const char* changes = nullptr;        // the one file that may change
  // The board gets a tmpfs of its own, which is filled after the setup. The row is skipped where
  // mounting is refused.
  bool diskFull = false;                // the board lies on a full disk
  // Only decides whether the row is skipped. The program still runs as the test's own user, root,
  // unlike with unprivileged.
  bool asRoot = false;                  // needs root's rights (links of another user)
};

// Gives tests names like Generator/FaultTest.EndsRightAndKeepsTheFiles/NothingWrong, so that one
// row can be picked with a filter; the default would be a bare index.
std::string caseName(const testing::TestParamInfo<FaultCase>& info) { return info.param.name; }
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaultCase. Without it, a failure would print the row as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Has no state of its own: the board is a local of the test body, because its lifetime has to
// enclose that of the mount.
class FaultTest : public testing::TestWithParam<FaultCase> {};

// The board's directory as a small tmpfs of its own. False where mounting
// is not allowed.
bool mountSmallDisk(const bbs::TempDir& dir) {
  // 64k is more than the board needs and less than the 128 KiB that fillDisk tries to write, so
  // the disk is certain to run out. Mode 0777 lets any user create files in the new root
  // directory.
  return mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
}

// Takes the room that is left: the programs' writes then fail with ENOSPC.
void fillDisk(const bbs::TempDir& dir) { dir.write("FILLER", std::string(128 * 1024, 'f')); }

// The sanitizers' runtime opens files of its own (/proc/self/maps), which a
// limit on descriptors takes from it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
// With false, TooManyOpenFiles, the one row that sets openFilesLimit, is run; in a build with
// AddressSanitizer it is skipped.
constexpr bool kSanitized = false;
#endif

// The order of the setup matters. The mount comes first, as it would hide files written earlier;
// openToEveryone comes before the row's setup, or it could undo the modes set there; the disk is
// filled once all files are in place; and the snapshot is taken last, so that the fault and FILLER
// belong to the "before" state.
TEST_P(FaultTest, EndsRightAndKeepsTheFiles) {
  const FaultCase& c = GetParam();
  if (c.openFilesLimit >= 0 && kSanitized) GTEST_SKIP() << "the sanitizers need descriptors of their own";
  // An unprivilegedUser of -1 means there is no user to switch to. This is checked before any
  // directory is made or link given away.
  if ((c.unprivileged || c.asRoot) && bbs::unprivilegedUser() == static_cast<uid_t>(-1)) {
    GTEST_SKIP() << "needs root to drop to a user or to give a link away";
  }
  bbs::TempDir dir;
  if (c.diskFull && !mountSmallDisk(dir)) GTEST_SKIP() << "cannot mount a tmpfs here";
  // Declared after dir and therefore destroyed before it, so the tmpfs is gone when TempDir cleans
  // up. As a destructor it also runs when a failed ASSERT leaves the test early. An empty path
  // marks a row that mounted nothing.
  struct Unmount {
    std::string path;
    // MNT_DETACH takes the mount out of the tree at once, even if something still has it in use.
    ~Unmount() { if (!path.empty()) umount2(path.c_str(), MNT_DETACH); }
  } unmount{c.diskFull ? dir.path() : ""};
  writeBoard(dir);
  if (c.unprivileged) dir.openToEveryone();
  if (c.setup) c.setup(dir);
  if (c.diskFull) fillDisk(dir);
  std::map<std::string, std::string> before = snapshot(dir);

  bbs::ProcessOptions options;
  options.directory = dir.path();
  options.input = c.keys;
  options.fileSizeLimit = c.fileSizeLimit;
  options.openFilesLimit = c.openFilesLimit;
  // A program that blocks, for example by opening a FIFO nobody writes to, is reported as a
  // failure here and does not hang the whole suite.
  options.timeoutSeconds = 20;
  if (c.unprivileged) options.user = bbs::unprivilegedUser();
  bbs::ProcessResult result = bbs::runProgram(c.program, options);

  // Ends the test at once, because status, output and files of a run that was cut short say
  // nothing about the expectations below.
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitStatus, c.status) << result.err;
  // The temporary directory's name differs from run to run, and its path may lead through a link.
  // The resolved path is the one replaced by BBS in the program's lines, which lets the rows hold
  // fixed text.
  std::string board = fs::canonical(dir.path()).string();
  std::vector<std::string> warnings;
  int errorLines = 0;
  for (std::string line : bbs::linesOf(result.err)) {
    line = bbs::replacedAll(line, board, "BBS");
    // A line that holds the fragment counts as the error line, and any other goes to the warnings.
    // Since those are compared whole and in order, an unexpected line on standard error fails the
    // row, even one the row's author never thought of.
    if (c.errorFragment && line.find(c.errorFragment) != std::string::npos) ++errorLines;
    else warnings.push_back(line);
  }
  // Exactly one line may match, so an error that is reported twice fails as well.
  EXPECT_EQ(errorLines, c.errorFragment ? 1 : 0) << result.err;
  EXPECT_EQ(warnings, c.warnings) << result.err;
  for (const char* text : c.screenShows) EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
  for (const char* text : c.screenLacks) EXPECT_EQ(result.out.find(text), std::string::npos) << text << "\n" << result.out;

  std::map<std::string, std::string> after = snapshot(dir);
  if (c.changes) {
    // Stops here if the file is gone; otherwise the lookup in the next step would add an empty
    // entry and call that a change.
    ASSERT_TRUE(after.count(c.changes)) << c.changes;
    EXPECT_NE(after[c.changes], before[c.changes]) << c.changes << " was not rewritten";
    // Taken out of both snapshots, so that the comparison below covers everything else on the
    // board.
    before.erase(c.changes);
    after.erase(c.changes);
  }
  // Catches temporary files left behind, and also a link replaced by a regular file, because the
  // snapshot records the kind of each entry.
  EXPECT_EQ(after, before) << "files changed, appeared or were left behind";
}

// The way out the generator names after the error line when a listing ends
// its run.
const std::string kMiddleWayOut =
    "varno: warning: the run ended at area \"Middle area\" (listName MIDDLE): select the area off with D in "
    "varnocfg, or ";
// Expected where the listing is missing, is no regular file, loops or has a broken length: other
// rights would not help. The rows copy these strings while the tables are initialized, so the
// constants must be defined above them.
const std::string kMiddleRestored = kMiddleWayOut + "restore its listing MIDDLE.DIR";
// Expected where the listing exists but access to it was refused, be it by its mode or because
// another user owns the link.
const std::string kMiddleReadable = kMiddleWayOut + "let this user read its listing MIDDLE.DIR";

// The rows. Paths in the error line are the DOS path as configured.
const FaultCase kGeneratorFaults[] = {
    {.name = "NothingWrong", .program = "varno", .screenShows = {"DONE!"}, .changes = "MISC/VARNO.ASC"},
    {.name = "ConfigMissing", .program = "varno", .setup = [](auto& d) { removeAll(d, "VARNO.CFG"); },
     .errorFragment = "varno: warning: VARNO.CFG not found in BBS;",
     .screenShows = {"VARNO.CFG Not Found!", "Please run VARNOCFG.EXE to create configuration file..."},
     .screenLacks = {"Varno v1.00"}},
    {.name = "ConfigIsDirectory", .program = "varno", .setup = [](auto& d) { d.replaceByDirectory("VARNO.CFG"); },
     .errorFragment = "could not be opened (not a regular file)", .screenShows = {"VARNO.CFG Not Found!"}},
    {.name = "ConfigUnreadable", .program = "varno", .setup = [](auto& d) { changeMode(d, "VARNO.CFG", 0); },
     .unprivileged = true, .errorFragment = "could not be opened (access refused)",
     .screenShows = {"VARNO.CFG Not Found!"}},
    {.name = "MalformedNumber", .program = "varno",
     .setup = [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "1O", kSelected)); },
     .status = 106,
     .errorFragment = "error 106 (invalid numeric format): VARNO.CFG (BBS/VARNO.CFG): line 3 is \"1O\", not a number"},
    {.name = "DataDirectoryMissing", .program = "varno", .setup = [](auto& d) { removeAll(d, "DATA"); },
     .status = 3, .errorFragment = "error 3 (path not found): DATA\\FBASES.DAT",
     .screenShows = {"Varno v1.00"}, .screenLacks = {"Scanning"}},
    {.name = "DataPathIsFile", .program = "varno",
     .setup = [](auto& d) { removeAll(d, "DATA"); d.write("DATA", "a file"); },
     .status = 3, .errorFragment = "error 3 (path not found)"},
    // A NUL byte names no file: nothing is opened, made or read under the
    // name before it, which the board holds here.
    {.name = "DataPathHoldsNul", .program = "varno",
     .setup = [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\0X\\"s, "MISC\\", "10", kSelected)); },
     .status = 3, .errorFragment = "error 3 (path not found): DATA", .screenLacks = {"Scanning"}},
    {.name = "BulletinPathHoldsNul", .program = "varno", .setup = [](auto& d) {
       // This is the name that remains if the path is cut at the NUL. Since the row names no file
       // that may change, its text must survive the run.
       d.write("NEWS.TXT", "the news");
       // The s suffix builds the string with its full length; a plain literal would end at the NUL
       // and the row would test nothing.
       d.write("VARNO.CFG", bbs::configBytes("DATA\\", "NEWS.TXT\0"s, "10", kSelected));
     }, .status = 3, .errorFragment = "error 3 (path not found): NEWS.TXT",
     .warnings = {"varno: warning: the bulletin path NEWS.TXT<NUL> on line 2 of VARNO.CFG does not end in \\, so the "
                  "bulletin is written as NEWS.TXT<NUL>VARNO.ASC (BBS/NEWS.TXT<NUL>VARNO.ASC); end the path with \\ (B "
                  "in varnocfg) to write it in NEWS.TXT<NUL>\\"},
     .screenLacks = {"DONE!"}},
    {.name = "BulletinDirectoryHoldsNul", .program = "varno",
     .setup = [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\0X\\"s, "10", kSelected)); },
     .status = 3, .errorFragment = "error 3 (path not found): MISC", .screenLacks = {"DONE!"}},
    {.name = "SelectedListNameHoldsNul", .program = "varno", .setup = [](auto& d) {
       // Replaces the whole area base with one area whose listName holds a NUL, so that the run
       // gets to this name first.
       d.write("DATA/FBASES.DAT", bbs::areaRecord("Cut", "FIRST\0X"s));
       // DATA/FIRST is what "DATA/FIRST<NUL>X.DIR" becomes when cut at the NUL. If the program
       // opened it, the run would reach DONE!. The NUL is in the last part of the path, hence
       // error 2; in the next row it is in a directory's name, hence error 3.
       d.write("DATA/FIRST", bbs::dirRecord("CUT.ZIP", 700));
       d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"FIRST\0X"s}));
     }, .status = 2, .errorFragment = "error 2 (file not found): DATA\\FIRST",
     .warnings = {"varno: warning: the run ended at area \"Cut\" (listName FIRST<NUL>X): select the area off with D "
                  "in varnocfg, or restore its listing FIRST<NUL>X.DIR"},
     .screenLacks = {"DONE!"}},
    {.name = "ListNameOnTheWayHoldsNul", .program = "varno", .setup = [](auto& d) {
       d.write("DATA/FBASES.DAT", bbs::areaRecord("Cut", "SUB\0\\"s));
       d.write("DATA/SUB/.DIR", bbs::dirRecord("CUT.ZIP", 700));
       d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "10", {"SUB\0\\"s}));
     }, .status = 3, .errorFragment = "error 3 (path not found): DATA\\SUB",
     .warnings = {"varno: warning: the run ended at area \"Cut\" (listName SUB<NUL>\\): select the area off with D "
                  "in varnocfg, or restore its listing SUB<NUL>\\.DIR"},
     .screenLacks = {"DONE!"}},
    {.name = "AreaBaseMissing", .program = "varno", .setup = [](auto& d) { removeAll(d, "DATA/FBASES.DAT"); },
     .status = 2, .errorFragment = "error 2 (file not found): DATA\\FBASES.DAT", .screenLacks = {"Scanning"}},
    {.name = "AreaBaseIsDirectory", .program = "varno",
     .setup = [](auto& d) { d.replaceByDirectory("DATA/FBASES.DAT"); },
     .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT): not a regular file"},
    {.name = "AreaBaseUnreadable", .program = "varno", .setup = [](auto& d) { changeMode(d, "DATA/FBASES.DAT", 0); },
     .unprivileged = true, .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT)"},
    {.name = "ConfigIsDevice", .program = "varno", .setup = [](auto& d) { makeLink(d, "VARNO.CFG", "/dev/zero"); },
     .errorFragment = "could not be opened (not a regular file)", .screenShows = {"VARNO.CFG Not Found!"}},
    {.name = "ConfigIsFifo", .program = "varno",
     .setup = [](auto& d) { removeAll(d, "VARNO.CFG"); mkfifo((d / "VARNO.CFG").c_str(), 0666); },
     .errorFragment = "could not be opened (not a regular file)", .screenShows = {"VARNO.CFG Not Found!"}},
    {.name = "AreaBaseIsNullDevice", .program = "varno",
     .setup = [](auto& d) { makeLink(d, "DATA/FBASES.DAT", "/dev/null"); },
     .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT): not a regular file",
     .screenLacks = {"Scanning"}},
    {.name = "ListingIsDevice", .program = "varno",
     .setup = [](auto& d) { makeLink(d, "DATA/MIDDLE.DIR", "/dev/zero"); },
     .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR): not a regular file",
     .warnings = {kMiddleRestored}, .screenLacks = {"MIDDLE"}},
    // Root's nightly run: another user's link to a root-only file is not
    // followed, and the line names the link.
    {.name = "ListingLinkedByAnotherUser", .program = "varno", .setup = [](auto& d) {
       d.write("ROOT/SECRET", bbs::dirRecord("SECRET.KEY", 9000));
       // The program runs as root and could read this in spite of the mode. The row therefore
       // shows that the link's owner decides, not the rights of the target.
       changeMode(d, "ROOT/SECRET", 0600);
       plantLink(d, "DATA/MIDDLE.DIR", d / "ROOT/SECRET");
     }, .status = 5, .errorFragment = "error 5 (access denied): reading DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR)",
     .warnings = {kMiddleReadable}, .screenLacks = {"SECRET"},
     .asRoot = true},
    {.name = "DataDirectoryLinkedByAnotherUser", .program = "varno", .setup = [](auto& d) {
       // The files stay intact under REAL, so the refusal can only come from the link. Its target
       // REAL is relative to the board.
       fs::rename(d / "DATA", d / "REAL");
       plantLink(d, "DATA", "REAL");
     }, .status = 5, .errorFragment = "/DATA)", .screenLacks = {"Scanning"}, .asRoot = true},
    {.name = "ListingLinkOfItsOwner", .program = "varno", .setup = [](auto& d) {
       // The counterpart to the two rows above: link and target belong to the same user, so the
       // link is followed and the run succeeds. The record equals the one the board has for
       // MIDDLE.
       d.write("USER/MIDDLE.DIR", bbs::dirRecord("QMODEM.ZIP", 321));
       lchown((d / "USER/MIDDLE.DIR").c_str(), bbs::unprivilegedUser(), bbs::unprivilegedUser());
       plantLink(d, "DATA/MIDDLE.DIR", "../USER/MIDDLE.DIR");
     }, .screenShows = {"DONE!"}, .changes = "MISC/VARNO.ASC", .asRoot = true},
    {.name = "AreaBaseShortRecord", .program = "varno", .setup = [](auto& d) { appendBytes(d, "DATA/FBASES.DAT", 100); },
     .status = 100,
     .errorFragment = "error 100 (disk read error): DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT): 1,048 bytes: not a whole "
                      "number of 237-byte records",
     .screenShows = {"Scanning LAST.DIR"}},
    {.name = "RecordFilesReadOnly", .program = "varno", .setup = [](auto& d) {
       // Only the files this run reads are made read-only; OTHER is not selected. Opening one of
       // them for writing as well would be refused to an ordinary user and fail the row.
       for (const char* f : {"DATA/FBASES.DAT", "DATA/FIRST.DIR", "DATA/MIDDLE.DIR", "DATA/LAST.DIR"}) changeMode(d, f, 0444);
     }, .unprivileged = true, .screenShows = {"DONE!"}, .changes = "MISC/VARNO.ASC"},
    {.name = "ListingMissingMidScan", .program = "varno", .setup = [](auto& d) { removeAll(d, "DATA/MIDDLE.DIR"); },
     .status = 2, .errorFragment = "error 2 (file not found): DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR)",
     .warnings = {kMiddleRestored}, .screenShows = {"Scanning FIRST.DIR"}, .screenLacks = {"MIDDLE", "DONE!"}},
    {.name = "ListingUnreadable", .program = "varno", .setup = [](auto& d) { changeMode(d, "DATA/MIDDLE.DIR", 0); },
     .unprivileged = true, .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR)",
     .warnings = {kMiddleReadable}},
    {.name = "ListingIsDirectory", .program = "varno",
     .setup = [](auto& d) { d.replaceByDirectory("DATA/MIDDLE.DIR"); },
     .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR): not a regular file",
     .warnings = {kMiddleRestored}},
    {.name = "ListingIsFifo", .program = "varno",
     .setup = [](auto& d) { removeAll(d, "DATA/MIDDLE.DIR"); mkfifo((d / "DATA/MIDDLE.DIR").c_str(), 0666); },
     .status = 5,
     .errorFragment = "error 5 (access denied): reading DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR): not a regular file",
     .warnings = {kMiddleRestored}},
    {.name = "ListingIsSymlinkLoop", .program = "varno", .setup = [](auto& d) {
       // Makes room for a link whose target is its own name, which the system gives up on with
       // ELOOP. The program reports this as error 3, not as a missing file.
       removeAll(d, "DATA/MIDDLE.DIR");
       fs::create_symlink("MIDDLE.DIR", d / "DATA/MIDDLE.DIR");
     }, .status = 3, .errorFragment = "error 3 (path not found): DATA\\MIDDLE.DIR", .warnings = {kMiddleRestored}},
    {.name = "ListingShortRecord", .program = "varno", .setup = [](auto& d) { appendBytes(d, "DATA/MIDDLE.DIR", 145); },
     .status = 100,
     .errorFragment = "error 100 (disk read error): DATA\\MIDDLE.DIR (BBS/DATA/MIDDLE.DIR): 291 bytes: not a whole "
                      "number of 146-byte records",
     .warnings = {kMiddleRestored},
     .screenShows = {"Scanning MIDDLE.DIR"}},
    // Beside 0, 1 and 2, room for one descriptor: VARNO.CFG opens, but not
    // FBASES.DAT while the data directory's handle is held.
    {.name = "TooManyOpenFiles", .program = "varno", .openFilesLimit = 4,
     .status = 4, .errorFragment = "error 4 (too many open files): DATA\\FBASES.DAT", .screenLacks = {"Scanning"}},
    {.name = "BulletinDirectoryMissing", .program = "varno", .setup = [](auto& d) { removeAll(d, "MISC"); },
     .status = 3, .errorFragment = "error 3 (path not found): MISC\\VARNO.ASC",
     .screenShows = {"Scanning LAST.DIR"}, .screenLacks = {"DONE!"}},
    // A BBS's own text directory: the bulletin is rewritten in place.
    {.name = "BulletinDirectoryReadOnly", .program = "varno", .setup = [](auto& d) { changeMode(d, "MISC", 0555); },
     .unprivileged = true, .screenShows = {"DONE!"}, .changes = "MISC/VARNO.ASC"},
    {.name = "BulletinReadOnlyInReadOnlyDirectory", .program = "varno",
     .setup = [](auto& d) { changeMode(d, "MISC", 0555); changeMode(d, "MISC/VARNO.ASC", 0444); },
     .unprivileged = true, .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC"},
    {.name = "BulletinReadOnly", .program = "varno", .setup = [](auto& d) { changeMode(d, "MISC/VARNO.ASC", 0444); },
     .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC"},
    {.name = "BulletinReadOnlyOrdinaryUser", .program = "varno",
     .setup = [](auto& d) { changeMode(d, "MISC/VARNO.ASC", 0444); },
     .unprivileged = true, .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC"},
    // The link stays; the file the BBS shows gets the bulletin.
    {.name = "BulletinIsLink", .program = "varno", .setup = [](auto& d) {
       // The link's target starts with the old text and is the one file that may change. The
       // snapshot keeps the link with its target, so replacing the link by a new file would fail
       // the row.
       d.write("TEXT/BULLETIN.ASC", kPreviousBulletin);
       makeLink(d, "MISC/VARNO.ASC", "../TEXT/BULLETIN.ASC");
     }, .screenShows = {"DONE!"}, .changes = "TEXT/BULLETIN.ASC"},
    {.name = "BulletinLinkToNullDevice", .program = "varno",
     .setup = [](auto& d) { makeLink(d, "MISC/VARNO.ASC", "/dev/null"); },
     .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC"},
    {.name = "BulletinLinkPlantedByAnotherUser", .program = "varno", .setup = [](auto& d) {
       // Writable by everyone with the sticky bit, as /tmp is: a directory where another user can
       // really put a link.
       changeMode(d, "MISC", 01777);
       plantLink(d, "MISC/VARNO.ASC", "/dev/null");
     }, .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC", .asRoot = true},
    {.name = "BulletinLinkPlantedToASetUidProgram", .program = "varno", .setup = [](auto& d) {
       changeMode(d, "MISC", 01777);
       d.write("MISC/MINE.ASC", "a set-uid program");
       // The owner is set before the mode, because Linux clears the set-uid bit when a file
       // changes owner. The other way round, 04755 would not last.
       lchown((d / "MISC/MINE.ASC").c_str(), 0, 0);
       chmod((d / "MISC/MINE.ASC").c_str(), 04755);
       plantLink(d, "MISC/VARNO.ASC", "MINE.ASC");
     }, .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC", .asRoot = true},
    {.name = "BulletinIsDirectory", .program = "varno",
     .setup = [](auto& d) { d.replaceByDirectory("MISC/VARNO.ASC"); },
     .status = 5, .errorFragment = "error 5 (access denied): writing MISC\\VARNO.ASC"},
    // The bulletin's bytes go out when it is committed: the screen must
    // still show the scanning state, not DONE!, above the error line.
    {.name = "BulletinFileSizeLimit", .program = "varno", .fileSizeLimit = 200,
     .status = 101, .errorFragment = "error 101 (disk write error): MISC\\VARNO.ASC",
     .screenShows = {"Scanning LAST.DIR"}, .screenLacks = {"DONE!"}},
    {.name = "BulletinDiskFull", .program = "varno",
     .status = 101, .errorFragment = "error 101 (disk write error): MISC\\VARNO.ASC",
     .screenShows = {"Scanning LAST.DIR"}, .screenLacks = {"DONE!"}, .diskFull = true},
};

// varnocfg takes its keys from standard input; the end of the input ends
// it as Q does.
const FaultCase kConfigProgramFaults[] = {
    {.name = "CfgQuitWithoutConfig", .program = "varnocfg", .setup = [](auto& d) { removeAll(d, "VARNO.CFG"); },
     .keys = "Q", .screenShows = {"Aborting..."}},
    {.name = "CfgEndOfInput", .program = "varnocfg", .keys = "", .screenShows = {"Aborting..."}},
    {.name = "CfgSaveRewrites", .program = "varnocfg",
     .setup = [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "+10", kSelected)); },
     .keys = "S", .screenShows = {"Saving VARNO.CFG..."}, .changes = "VARNO.CFG"},
    {.name = "CfgSaveFileSizeLimit", .program = "varnocfg", .keys = "S", .fileSizeLimit = 16,
     .status = 101, .errorFragment = "error 101 (disk write error): VARNO.CFG",
     .screenShows = {"Saving VARNO.CFG...", "SAVE FAILED!"}},
    {.name = "CfgSaveDiskFull", .program = "varnocfg", .keys = "S",
     .status = 101, .errorFragment = "error 101 (disk write error): VARNO.CFG", .screenShows = {"SAVE FAILED!"},
     .diskFull = true},
    {.name = "CfgSaveDirectoryReadOnly", .program = "varnocfg", .setup = [](auto& d) {
       // Saving writes 10 for +10, so the file's bytes change. The board's own VARNO.CFG is
       // already in the saved form and would come out the same, which the check on the changed
       // file would take for no rewrite.
       d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "+10", kSelected));
       // The empty path is the board's directory. An ordinary user can then create no file beside
       // VARNO.CFG, so the save has to write into the existing one.
       changeMode(d, "", 0555);
     }, .keys = "S", .unprivileged = true, .screenShows = {"Saving VARNO.CFG..."}, .changes = "VARNO.CFG"},
    {.name = "CfgSaveReadOnlyInReadOnlyDirectory", .program = "varnocfg",
     .setup = [](auto& d) { changeMode(d, "VARNO.CFG", 0644); changeMode(d, "", 0555); }, .keys = "S",
     .unprivileged = true, .status = 5, .errorFragment = "error 5 (access denied): writing VARNO.CFG (BBS/VARNO.CFG)",
     .screenShows = {"SAVE FAILED!"}},
    {.name = "CfgSaveReadOnly", .program = "varnocfg", .setup = [](auto& d) { changeMode(d, "VARNO.CFG", 0444); },
     .keys = "S", .status = 5, .errorFragment = "error 5 (access denied): writing VARNO.CFG (BBS/VARNO.CFG)",
     .screenShows = {"SAVE FAILED!"}},
    {.name = "CfgSaveThroughLink", .program = "varnocfg", .setup = [](auto& d) {
       // Starts from +10 so that the save shows, this time in the link's target. VARNO.CFG itself
       // must still be a link afterwards.
       d.write("CONF/VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "+10", kSelected));
       makeLink(d, "VARNO.CFG", "CONF/VARNO.CFG");
     }, .keys = "S", .screenShows = {"Saving VARNO.CFG..."}, .changes = "CONF/VARNO.CFG"},
    // A VARNO.CFG that is there but cannot be opened or read ends the
    // program before the menu: S would replace it with empty settings.
    {.name = "CfgConfigIsDevice", .program = "varnocfg", .setup = [](auto& d) { makeLink(d, "VARNO.CFG", "/dev/zero"); },
     .keys = "S", .status = 5, .errorFragment = "error 5 (access denied): reading VARNO.CFG (BBS/VARNO.CFG)",
     .screenLacks = {"Saving"}},
    {.name = "CfgConfigIsDirectory", .program = "varnocfg",
     .setup = [](auto& d) { d.replaceByDirectory("VARNO.CFG"); }, .keys = "S",
     .status = 5, .errorFragment = "error 5 (access denied): reading VARNO.CFG (BBS/VARNO.CFG)",
     .screenLacks = {"Saving"}},
    {.name = "CfgConfigUnreadable", .program = "varnocfg", .setup = [](auto& d) { changeMode(d, "VARNO.CFG", 0); },
     .keys = "S", .unprivileged = true, .status = 5,
     .errorFragment = "error 5 (access denied): reading VARNO.CFG (BBS/VARNO.CFG)",
     .screenLacks = {"Saving"}},
    // Cut at the NUL, the probe's path would name DATA\FBASES.DAT.
    {.name = "CfgProbeOfPathHoldingNul", .program = "varnocfg",
     .setup = [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\\FBASES.DAT\0"s, "MISC\\", "10", kSelected)); },
     .keys = "D",
     .warnings = {"varnocfg: warning: the data path DATA\\FBASES.DAT<NUL> on line 1 of VARNO.CFG does not end in "
                  "\\, so D looks for DATA\\FBASES.DAT<NUL>FBASES.DAT (BBS/DATA/FBASES.DAT<NUL>FBASES.DAT); end the "
                  "path with \\ (A in varnocfg; varno adds the \\ itself)"},
     .screenShows = {"INVALID PATH!"}, .screenLacks = {"Middle area"}},
    {.name = "CfgLoadAreaBaseMissing", .program = "varnocfg", .setup = [](auto& d) { removeAll(d, "DATA/FBASES.DAT"); },
     .keys = "D", .screenShows = {"INVALID PATH!", "Aborting..."}},
    {.name = "CfgLoadAreaBaseIsDirectory", .program = "varnocfg",
     .setup = [](auto& d) { d.replaceByDirectory("DATA/FBASES.DAT"); }, .keys = "D",
     .screenShows = {"INVALID PATH!"}},
    {.name = "CfgLoadAreaBaseUnreadable", .program = "varnocfg",
     .setup = [](auto& d) { changeMode(d, "DATA/FBASES.DAT", 0); }, .keys = "D", .unprivileged = true,
     .screenShows = {"INVALID PATH!"}},
    {.name = "CfgLoadAreaBaseReadOnly", .program = "varnocfg",
     .setup = [](auto& d) { changeMode(d, "DATA/FBASES.DAT", 0444); }, .keys = "D", .unprivileged = true,
     .screenShows = {"Middle area"}},
    {.name = "CfgLoadAreaBaseShortRecord", .program = "varnocfg",
     .setup = [](auto& d) { appendBytes(d, "DATA/FBASES.DAT", 236); }, .keys = "D",
     .status = 100,
     .errorFragment = "error 100 (disk read error): DATA\\FBASES.DAT (BBS/DATA/FBASES.DAT): 1,184 bytes: not a whole "
                      "number of 237-byte records"},
    {.name = "CfgLoadMalformedNumber", .program = "varnocfg",
     .setup = [](auto& d) { d.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "ten", kSelected)); },
     .keys = "D", .status = 106,
     .errorFragment = "error 106 (invalid numeric format): VARNO.CFG (BBS/VARNO.CFG): line 3 is \"ten\", not a number"},
};

INSTANTIATE_TEST_SUITE_P(Generator, FaultTest, testing::ValuesIn(kGeneratorFaults), caseName);
// Both tables go through the same test body; the program field of the row decides what is started.
INSTANTIATE_TEST_SUITE_P(ConfigProgram, FaultTest, testing::ValuesIn(kConfigProgramFaults), caseName);

}  // namespace

// A throw-away BBS for tests: a unique temporary directory, the bytes of
// FBASES.DAT and .DIR records and VARNO.CFG, and a way to run one of the
// built programs in it as a real process.
//
//   bbs::TempDir bbs;                        // $TMPDIR/varno-test-XXXXXX, removed at the end
//   bbs.write("DATA/FBASES.DAT", bbs::areaRecord("|10Games", "GAMES"));
//   bbs.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500));
//   bbs.write("VARNO.CFG", bbs::configBytes("DATA", "MISC\\", 10, {"GAMES"}));
//   bbs::ProcessResult r = bbs::runProgram("varno", {.directory = bbs.path()});
//   EXPECT_EQ(r.exitStatus, 0);
//
// Everything here may use the C library directly: these are fixtures, not
// the programs' own file operations.
#ifndef VARNO_TESTS_HELPERS_BBS_FIXTURE_H
#define VARNO_TESTS_HELPERS_BBS_FIXTURE_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bbs {

// A unique directory under $TMPDIR (or /tmp when $TMPDIR is unset or closed
// to other users), removed with all it holds when the object goes. Relative names are taken below it; parent directories are made.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

  void write(std::string_view relative, std::string_view bytes) const;
  std::string read(std::string_view relative) const;  // "" when missing
  bool exists(std::string_view relative) const;
  void makeDirectory(std::string_view relative) const;
  // Puts an empty directory where a file (or a tree) was.
  void replaceByDirectory(std::string_view relative) const;
  // Names in a directory (not "." and ".."), sorted.
  std::vector<std::string> list(std::string_view relative = "") const;
  // Lets another user (see ProcessOptions::user) walk into and write the
  // tree: every directory becomes 0777, every file its owner may write 0666;
  // files made read-only or unreadable keep their bits.
  void openToEveryone() const;

 private:
  std::string path_;
};

// One FBASES.DAT record of 237 bytes. The length bytes are the texts'
// lengths unless given (-1 keeps the real one), so a test can store a length
// that does not match its text or exceeds the field. Texts longer than their
// field are cut to it; the other bytes are `filler`.
std::string areaRecord(std::string_view areaName, std::string_view listName,
                       int areaNameLengthByte = -1, int listNameLengthByte = -1,
                       uint8_t filler = 0);
// One .DIR record of 146 bytes: fileName at 0, downloads at 76 (little-endian).
std::string dirRecord(std::string_view fileName, uint16_t downloads,
                      int fileNameLengthByte = -1, uint8_t filler = 0);

// FBASES.DAT with count areas: "Area 1" listed as "A1", and so on.
std::string numberedBases(int count);

// VARNO.CFG as the configuration program writes it: the paths and the
// number on lines 1 to 3, CR LF before every name, nothing after the last.
std::string configBytes(std::string_view dataPath, std::string_view bulletinPath,
                        std::string_view topCount, const std::vector<std::string>& names);

// Reads a whole file; "" when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
// A file under tests/golden/ in the source tree.
std::string goldenPath(std::string_view name);

// Moves the process into a directory for the object's life.
class InDirectory {
 public:
  explicit InDirectory(const std::string& path);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::string previous_;
};

struct ProcessOptions {
  std::vector<std::string> arguments;  // after the program's name
  std::string directory;  // the child's current directory; "" keeps ours
  // Variables set (or replaced) in the child's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Variables removed from it (e.g. "TERM", "VARNO_DRIVE_C").
  std::vector<std::string> unset;
  std::string input;             // fed to standard input, then closed
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes for the child; -1 none
  long long openFilesLimit = -1; // RLIMIT_NOFILE for the child; -1 none
  uid_t user = static_cast<uid_t>(-1);  // run as this user (and its group = uid)
  int timeoutSeconds = 30;       // then the child is killed
};

struct ProcessResult {
  int exitStatus = -1;  // the exit status, or 128 + the signal that ended it
  bool timedOut = false;
  std::string out;
  std::string err;
};

// The path of a built program: VARNO_BIN_DIR/name.
std::string programPath(std::string_view name);
// Runs a program (a name in VARNO_BIN_DIR, or a path with "/") with the
// options' arguments, standard output and error captured through pipes.
// Run as another user, it runs a copy in a directory that user may enter.
ProcessResult runProgram(std::string_view program, const ProcessOptions& options);

// The user "nobody" (65534) when tests run as root and may drop privileges;
// -1 when they cannot.
uid_t unprivilegedUser();

}  // namespace bbs

#endif

// A throw-away BBS directory for tests, and whole files read and written:
//
//   bbs::TempDir bbs;                        // $TMPDIR/varno-test-XXXXXX, removed at the end
//   bbs.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500));
//
// The C library is used directly: these are fixtures, not the programs' own
// file operations.
#ifndef VARNO_TESTS_HELPERS_TEMP_DIR_H
#define VARNO_TESTS_HELPERS_TEMP_DIR_H

#include <string>
#include <string_view>
#include <vector>

namespace bbs {

// A unique directory under $TMPDIR (or /tmp when $TMPDIR is unset or closed
// to other users), removed with all it holds when the object goes.
// Relative names are taken below it; parent directories are made.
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

// Reads a whole file; "" when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view bytes);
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

}  // namespace bbs

#endif

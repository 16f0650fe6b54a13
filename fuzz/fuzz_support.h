// What the fuzz targets share: a check that stops the run as a finding, a
// reader that turns the fuzzer's bytes into the pieces of a board, and the
// scratch directory and fixture files of the targets that run on a board.
#ifndef VARNO_FUZZ_FUZZ_SUPPORT_H
#define VARNO_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "testing/memory_file_system.h"

// libFuzzer reports an abort as a finding, with the input that caused it.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// The fuzzer's input read from the front; past its end every byte is 0 and
// every text empty, so any input makes a whole board.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t word();  // little-endian
  std::string text(size_t length);  // at most length bytes
  std::string_view view(size_t length);  // the same, valid while the input is

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The BBS's records as the board writes them (AreaRecord::encode,
// DirRecord::encode), texts cut to their fields, over a record of filler
// bytes. A name length byte of 0 or more then takes the place of the name's
// own, as in a damaged record.
std::string areaRecordBytes(std::string_view areaName, std::string_view listName, int listNameLengthByte,
                            char filler);
std::string dirRecordBytes(std::string_view fileName, uint16_t downloads, int fileNameLengthByte, char filler);
// The same records added at the end of a file's bytes, made in place: a
// listing of 700 records or FBASES.DAT of 1024 is one buffer, not a string
// a record.
void appendAreaRecord(std::string* bytes, std::string_view areaName, std::string_view listName,
                      int listNameLengthByte, char filler);
void appendDirRecord(std::string* bytes, std::string_view fileName, uint16_t downloads, int fileNameLengthByte,
                     char filler);
// A buffer of the harness kept from one input to the next, emptied: what
// an input builds in it allocates nothing once it has grown.
std::string& scratch(int which);

// A board in memory for one input, in place of the machine's files while it
// lives: the board at /bbs, which is the current directory and drive C:,
// with DATA and OUT, all the sysop's (user 1000, the effective user until
// the target sets another). Beside it /outside, a stranger's (user 3000):
// no run may write there, as no way leads there but through a link the run
// must refuse as root (a link of another user than the owner of what it
// leads to) or through directories the sysop may not write. The board is
// made once per process and put back as it was when the input is done:
// what an input made is freed within it, so that libFuzzer, which runs an
// input again whenever it allocated more than it freed (a leak, maybe),
// has no cause to.
class MemoryBoard {
 public:
  static constexpr uid_t kSysop = 1000;
  static constexpr uid_t kOtherUser = 2000;
  static constexpr uid_t kStranger = 3000;

  MemoryBoard();
  ~MemoryBoard();
  MemoryBoard(const MemoryBoard&) = delete;
  MemoryBoard& operator=(const MemoryBoard&) = delete;
  MemoryFileSystem& files() { return files_; }

 private:
  static MemoryFileSystem& start();

  MemoryFileSystem& files_;
  UsingFileSystem using_{files_};
};

// The whole tree before a run, in one walk (MemoryFileSystem::eachNameLines),
// to tell afterwards in one more what the run made, changed or took away:
// each name's line without change times by its path, and everything
// outside the board with its change times in one number (the root's own
// line, /outside, /dev and /proc with all below them: a run may make no
// name beside the board, as the root is root's, and write nothing of the
// stranger's). Kept between inputs, so that a look takes no allocation
// once its buffers have grown.
class TreeBefore {
 public:
  explicit TreeBefore(MemoryFileSystem& files);

  struct Now {
    bool outsideAsBefore = false;  // with change times
    bool treeAsBefore = false;     // every name, its line the same, none new
    bool nothingGone = false;      // every name of before still there
    // The names new or with another line than before, and whether new.
    std::span<const std::pair<std::string, bool>> changed;
  };
  Now look(MemoryFileSystem& files);

 private:
  static uint64_t outsideHash(MemoryFileSystem& files, uint64_t below);
  static bool isOutside(const std::string& path);

  uint64_t outside_ = 0;
};

// What the fuzzer's bytes make of a name in the board's tree: mostly one of
// the names a board holds, in one case or another, else raw bytes (control
// bytes among them), never with a "/" or a NUL, never "." or "..".
std::string boardName(FuzzInput& in);
// A DOS path for VARNO.CFG: one of a set that reaches the board's places,
// or raw bytes (a NUL among them), on one line. A relative path that climbs
// with ".." is put on drive C:, where ".." stops at the board's root.
std::string boardPath(FuzzInput& in);
// A link's text: the board's places, the stranger's, loops, nothing; or
// raw bytes.
std::string linkText(FuzzInput& in);

// Whether the last name of path is what a write leaves only when it fails
// to clean up: a temporary file (NAME.new-XXXXXX) or a journal
// (NAME-journal). A bulletin path of the input's may hold ".new-" itself.
bool isLeftOver(std::string_view path);

// What a board's old bulletins hold.
constexpr std::string_view kPreviousBulletin = "the previous bulletin\r\n";
// More of the tree, one piece a step for up to `steps` steps while the
// input lasts, in the board only (what is in the way is left): directories,
// files and old bulletins, names of any case and control bytes, links of
// the sysop's or another user's to the board, out of it, in loops, hard
// links, modes.
void growBoard(MemoryFileSystem& files, FuzzInput& in, int steps);

#endif

// Files written whole and put in place of the old one in one step
// (VARNO.ASC and VARNO.CFG), through DOS paths (platform/path_walk.h).
#ifndef VARNO_PLATFORM_REPLACEMENT_FILE_H
#define VARNO_PLATFORM_REPLACEMENT_FILE_H

#include <string>
#include <string_view>

#include "platform/in_place_replacement.h"
#include "platform/new_file_replacement.h"
#include "platform/replacement_target.h"
#include "platform/status.h"

// A file replaced as a whole, through a DOS path: the one interface of the
// two ways a file is replaced, by rename (platform/new_file_replacement.h)
// and by a rewrite in place (platform/in_place_replacement.h).
//
// In: create() takes the DOS path of the file to replace, write() its new
// bytes in any number of pieces, and commit() puts them in place; abandon()
// or the destructor gives up instead. A symbolic link is followed (by root
// only when it may be trusted, platform/path_walk.h) and its final target is
// replaced; the link stays. Every call after that goes through the handle of
// the target's directory and the target's name, so that nothing swapped on
// the way since can redirect it.
//
// Out: until commit() succeeds the old file stays as it was. A file with
// other hard links, or one in a directory that may not be written, is
// rewritten in place under its exclusive lock, with the new bytes in a
// journal beside it (platform/journal.h), and the old bytes are put back
// when the rewrite fails part way; any other file is replaced by a new file
// renamed over it, so that a run killed while it writes leaves the old file
// and nothing else. "NUL" takes the bytes and discards them. Each failure is
// a Status with the DOS error number and both paths.
//
// Before the file is touched, create() puts right what an earlier run was
// cut off in: it finishes a journal's write under the file's lock (waited
// for as platform/lock_wait.h says) and removes the new files earlier runs
// left under their temporary names that are provably theirs. A recovery
// that fails ends the run there.
//
// Assumes: SIGXFSZ is ignored, as setUpProcess() does
// (platform/process_setup.h), so that a file size limit gives a failed write
// (101) rather than the end of the process.
class ReplacementFile {
 public:
  enum class NewFile { unnamedFirst, named };  // named: as without O_TMPFILE

  explicit ReplacementFile(NewFile newFile = NewFile::unnamedFirst)
      : newFileKind_(newFile), newFile_(place_), inPlace_(place_) {}
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  Status create(std::string_view dosPath, PathStyle style = PathStyle::dos);
  Status write(std::string_view bytes);
  Status commit();
  void abandon();

 private:
  Status recoverBeside();

  NewFile newFileKind_;
  ReplacementPlace place_;
  NewFileReplacement newFile_;    // when the target is renamed over, or NUL
  InPlaceReplacement inPlace_;    // when the target is rewritten in place
};

// Recovers a file before it is read. In: dosPath, the file it names open
// for reading as handle, and hostPath for the error lines. Out: when the
// name still names that regular file, its lock is taken (and held for as
// long as the handle is open) and under it what a replacement of the file
// was cut off in the middle of is put right (a journal whose write is
// finished); else nothing is done. A failure is the run's end: the file may
// still wait for the write.
Status recoverOpenedFile(std::string_view dosPath, int handle, const std::string& hostPath);

// Writes bytes as the whole new content of the file dosPath names, through
// ReplacementFile: create(), one write() and commit().
Status replaceFile(std::string_view dosPath, std::string_view bytes, PathStyle style = PathStyle::dos);

#endif

// Files written whole and put in place of the old one in one step
// (VARNO.ASC and VARNO.CFG), through DOS paths (platform/path_walk.h).
#ifndef VARNO_PLATFORM_REPLACEMENT_FILE_H
#define VARNO_PLATFORM_REPLACEMENT_FILE_H

#include <string>
#include <string_view>

#include "platform/replacement_target.h"
#include "platform/status.h"

// A file replaced as a whole. A symbolic link is followed (by root only when
// it may be trusted, platform/path_walk.h) and its final target is replaced;
// the link stays. Every call after that is made through the handle of the
// target's directory and the target's name, so nothing swapped on the way
// since can redirect it. The new file is made without a name in the
// target's directory (O_TMPFILE), written, given the old permission bits
// (never set-uid or set-gid) and synced, then linked to a temporary name,
// renamed over the old one and the directory synced: a run killed while it writes
// leaves the old file and nothing else (only between the link and the
// rename, two system calls, would the whole new file keep its temporary
// name). Where the file system cannot make a file without a name, a named
// temporary file beside it is used instead.
//
// A file with other hard links, or one in a directory that may not be
// written, is rewritten in place under its exclusive lock, so that two runs
// never interleave, with the new bytes in a journal beside it
// (platform/journal.h); when the rewrite fails part way the old bytes are
// put back. The lock is waited for as platform/lock_wait.h says. A run
// that finds a journal of an earlier one finishes its write first, under
// the same lock, and removes the new files an earlier run left under their
// temporary names (ours, of one link, and no longer locked by a run that
// is still writing them). A recovery that fails ends the run before the
// file is touched. Until commit() succeeds the old file stays as it was. A
// file size limit gives a failed write (101) once SIGXFSZ is ignored, as
// setUpProcess() does (platform/process_setup.h).
class ReplacementFile {
 public:
  enum class NewFile { unnamedFirst, named };  // named: as without O_TMPFILE

  explicit ReplacementFile(NewFile newFile = NewFile::unnamedFirst) : newFile_(newFile) {}
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  Status create(std::string_view dosPath, PathStyle style = PathStyle::dos);
  Status write(std::string_view bytes);
  Status commit();
  void abandon();

 private:
  void removeLitter();
  Status recoverBeside();
  Status recoverHeld();
  Status keepOldBytes();
  Status openNullDevice();
  Status openNewFile();
  Status openNamedFile(int attempt);
  Status lockNewFile();
  Status keepModeAndSync();
  Status nameNewFile();
  Status putInPlace();
  Status openInPlace();
  Status commitInPlace();
  Status flushBuffer();
  // A failure of the step named (for a refused access, the error line says
  // which).
  Status error(int code, Operation step = Operation::writing) const;

  NewFile newFile_;
  int fd_ = -1;
  bool toNullDevice_ = false;
  bool unnamed_ = false;  // made with O_TMPFILE, not linked yet
  std::string buffer_;
  std::string oldBytes_;  // in place: what to put back on a failure
  bool keptOldBytes_ = false;
  std::string dosPath_;
  std::string hostPath_;
  ReplacementTarget target_;
  std::string tempName_;  // the new file's name in the target's directory until the rename
};

// Takes the lock of the file that dosPath names, open for reading as
// handle (hostPath for the error lines), and under it puts right what a
// replacement of it was cut off in the middle of (a journal whose write it
// finishes), before it is read; the lock is held for as long as the
// handle is open. A failure is the run's end: the file may still wait for
// the write.
Status recoverOpenedFile(std::string_view dosPath, int handle, const std::string& hostPath);

// Writes bytes as the whole new content of a file, through ReplacementFile.
Status replaceFile(std::string_view dosPath, std::string_view bytes, PathStyle style = PathStyle::dos);

#endif

// A replacement rewritten in place: the same file, truncated and written
// again, under an exclusive lock, with the old bytes in a journal beside it
// until the new ones are on the disk, and put back on a failure.
#include <cerrno>

#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/replacement_file.h"
#include "platform/whole_file.h"

// The file is opened by its name in the directory's handle, without
// following a link, and must still be the one examined.
Status ReplacementFile::openInPlace() {
  FileSystem& files = fileSystem();
  int err = files.openAt(target_.directory.handle(), target_.name, OpenFor::readWrite, false, &fd_);
  if (err != 0) {
    fd_ = -1;
    return error(dosErrorFromErrno(err, true));
  }
  struct stat info;
  err = files.status(fd_, &info);
  if (err == 0 && (!S_ISREG(info.st_mode) || info.st_ino != target_.old.st_ino ||
                   info.st_dev != target_.old.st_dev)) {
    err = EACCES;
  }
  if (err == 0) err = lockWaiting(fd_);
  if (err == 0) err = readWhole(fd_, &oldBytes_);
  if (err != 0) {
    abandon();
    return error(err == EACCES ? kAccessDenied : dosErrorFromErrno(err, false));
  }
  return Status::success();
}

// Where the directory may not be written no journal can be kept: a failure
// still puts the old bytes back, but a kill or a crash in the rewrite can
// leave the file short (docs/reliability.md). Closing the file lets the
// lock go.
Status ReplacementFile::commitInPlace() {
  int directory = target_.directory.handle();
  int err = writeJournal(directory, target_.name, target_.old, oldBytes_, buffer_);
  bool journal = err == 0;
  if (!journal && err != EACCES && err != EPERM && err != EROFS) {
    abandon();
    return error(kDiskWriteError);
  }
  err = rewriteWhole(fd_, buffer_);
  bool whole = err == 0 || rewriteWhole(fd_, oldBytes_) == 0;  // what can be put back, is
  int closed = fileSystem().close(fd_);
  fd_ = -1;
  // A journal that cannot be removed now is put right by the next run.
  if (journal && whole) removeJournal(directory, target_.name);
  int code = err == 0 ? kOk : dosErrorFromErrno(err, true);
  if (code == kOk && closed != 0) code = kDiskWriteError;
  if (code != kOk && code != kAccessDenied) code = kDiskWriteError;
  abandon();
  return code == kOk ? Status::success() : error(code);
}

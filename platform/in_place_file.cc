// A replacement rewritten in place: the same file, truncated and written
// again, under an exclusive lock, with the old bytes in a journal beside it
// until the new ones are on the disk, and put back on a failure.
#include <cerrno>

#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/replacement_file.h"

namespace {

// The whole of bytes from the file's start, after cutting it to nothing.
int rewrite(int handle, std::string_view bytes) {
  FileSystem& files = fileSystem();
  if (int err = files.truncate(handle, 0)) return err;
  size_t done = 0;
  while (done < bytes.size()) {
    size_t wrote;
    int err = files.writeAt(handle, bytes.data() + done, bytes.size() - done, done, &wrote);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (wrote == 0) return ENOSPC;
    done += wrote;
  }
  return files.sync(handle);
}

int lockExclusively(int handle) {
  int err;
  while ((err = fileSystem().lock(handle)) == EINTR) {
  }
  return err;
}

// The old bytes, read once the lock is ours: what another run wrote before
// us is what must come back.
int readAll(int handle, std::string* bytes) {
  char block[1 << 14];
  for (uint64_t at = 0;;) {
    size_t got;
    int err = fileSystem().readAt(handle, block, sizeof block, at, &got);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (got == 0) return 0;
    bytes->append(block, got);
    at += got;
  }
}

}  // namespace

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
  if (err == 0) err = lockExclusively(fd_);
  if (err == 0) err = readAll(fd_, &oldBytes_);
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
  err = rewrite(fd_, buffer_);
  bool whole = err == 0 || rewrite(fd_, oldBytes_) == 0;  // what can be put back, is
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

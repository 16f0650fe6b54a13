// A replacement rewritten in place: the same file, truncated and written
// again, under its exclusive lock, with the new bytes in a journal beside it
// until they are on the disk, and the old ones put back on a failure.
#include "platform/in_place_replacement.h"

#include <cerrno>

#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/lock_wait.h"
#include "platform/path_walk.h"
#include "platform/whole_file.h"

// The file is opened by its name in the directory's handle, without
// following a link, and must still be the one examined. Under its lock,
// what an earlier run was cut off in is put right first, through this
// handle: the run never opens and locks the file a second time.
Status InPlaceReplacement::open() {
  FileSystem& files = fileSystem();
  int err = files.openAt(place_.target.directory.handle(), place_.target.name, OpenFor::readWrite, false, &fd_);
  if (err != 0) {
    fd_ = -1;
    return place_.error(dosErrorFromErrno(err, true));
  }
  struct stat info;
  err = files.status(fd_, &info);
  if (err == 0 && (!S_ISREG(info.st_mode) || info.st_ino != place_.target.old.st_ino ||
                   info.st_dev != place_.target.old.st_dev)) {
    err = EACCES;
  }
  Status status = err == 0 ? waitForLock(fd_, place_.dosPath, place_.hostPath)
                            : place_.error(dosErrorFromErrno(err, false));
  if (status.ok()) status = recoverHeld();
  if (status.ok()) status = keepOldBytes();
  return status;
}

// Through the rewrite's own handle, which holds the lock.
Status InPlaceReplacement::recoverHeld() {
  struct stat info;
  int err = fileSystem().status(fd_, &info);
  const ReplacementTarget& target = place_.target;
  if (err == 0) err = recoverFromJournal(target.directory, target.name, fd_, info, fd_, target.sideFiles);
  if (err == 0) return Status::success();
  return place_.error(err == EACCES ? kAccessDenied : dosErrorFromErrno(err, true));
}

// The old bytes, to put back on a failure, of a file no larger than a
// journal's bound; a larger one (a hard-linked file grown large) is not
// read, and a failure then leaves the journal for the next run to finish.
Status InPlaceReplacement::keepOldBytes() {
  struct stat info;
  int err = fileSystem().status(fd_, &info);
  keptOldBytes_ = err == 0 && static_cast<uint64_t>(info.st_size) <= kMostJournalledBytes;
  if (keptOldBytes_) err = readAtMost(fd_, kMostJournalledBytes + 1, &oldBytes_);
  keptOldBytes_ = keptOldBytes_ && err == 0 && oldBytes_.size() <= kMostJournalledBytes;
  return err == 0 ? Status::success() : place_.error(err == EACCES ? kAccessDenied : dosErrorFromErrno(err, false));
}

// The journal first, where the directory may be written and side files be
// made there; else the rewrite goes on without one: a failure still puts
// the old bytes back, but a kill or a crash in the rewrite can leave the
// file short (docs/reliability.md). Something at the journal's name that
// recovery left (not ours) ends the run before the file is touched.
// Closing the file, after the journal is removed, lets the lock go.
Status InPlaceReplacement::commit() {
  if (fd_ < 0) return place_.error(kDiskWriteError);
  const DirectoryHandle& directory = place_.target.directory;
  if (buffer_.size() > kMostJournalledBytes) {
    abandon();
    return place_.error(kDiskWriteError);
  }
  struct stat file;
  int err = fileSystem().status(fd_, &file);
  if (err == 0 && place_.target.sideFiles.allowed) {
    err = writeJournal(directory, place_.target.name, file, buffer_, place_.target.sideFiles);
  } else if (err == 0) {
    err = EACCES;
  }
  bool journal = err == 0;
  if (err == EEXIST) {
    Status standing = Status::error(kAccessDenied, place_.dosPath,
                                    PathWalk::placeHostPath(directory, journalName(place_.target.name)));
    abandon();
    return standing;
  }
  if (!journal && err != EACCES && err != EPERM && err != EROFS) {
    abandon();
    return place_.error(kDiskWriteError);
  }
  err = rewriteWhole(fd_, buffer_);
  // What can be put back, is; then the journal has nothing left to finish.
  bool putBack = err != 0 && keptOldBytes_ && rewriteWhole(fd_, oldBytes_) == 0;
  // The journal goes while the lock is still held: a run that takes the
  // lock next must find no journal of this write, or it would take it for a
  // stale one and remove it, and this run's removal could then remove the
  // live journal of that run's own write. One that cannot be removed now is
  // found stale by the next run.
  if (journal && (err == 0 || putBack)) removeJournal(directory, place_.target.name);
  int closed = fileSystem().close(fd_);
  fd_ = -1;
  int code = err == 0 ? kOk : dosErrorFromErrno(err, true);
  if (code == kOk && closed != 0) code = kDiskWriteError;
  if (code != kOk && code != kAccessDenied) code = kDiskWriteError;
  abandon();
  return code == kOk ? Status::success() : place_.error(code);
}

// Every byte waits for commit(): the old file is not touched before the new
// content is whole.
Status InPlaceReplacement::write(std::string_view bytes) {
  if (fd_ < 0) return place_.error(kDiskWriteError);
  buffer_.append(bytes);
  return Status::success();
}

void InPlaceReplacement::abandon() {
  if (fd_ >= 0) fileSystem().close(fd_);
  fd_ = -1;
  buffer_.clear();
  oldBytes_.clear();
  keptOldBytes_ = false;
}

// Files replaced as a whole: the choice between a new file renamed over the
// old one (platform/new_file.cc) and a rewrite in place
// (platform/in_place_file.cc), and the writing common to both.
#include "platform/replacement_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_system.h"
#include "platform/host_names.h"
#include "platform/journal.h"
#include "platform/lock_wait.h"
#include "platform/path_walk.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace {

constexpr size_t kWriteBufferSize = 1 << 16;

// The errors of a file that may be read but not written.
bool readOnly(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY; }

Status failed(int err, std::string_view dosPath, const std::string& hostPath) {
  return Status::error(dosErrorFromErrno(err, false), dosPath, hostPath);
}

// The journal beside name in directory, recovered through handle, that
// file open and locked. A handle to write through is opened by the name
// only when a journal is there, and only while the name still names the
// file locked; where the file may not be written, a stale journal still
// goes, but a write cannot be finished.
int recoverLocked(const DirectoryHandle& directory, const std::string& name, int handle,
                  const SideFiles& sideFiles) {
  FileSystem& files = fileSystem();
  struct stat file, seen;
  int err = files.status(handle, &file);
  if (err == 0) err = files.statusAt(directory.handle(), journalName(name), &seen);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  int writer = -1;
  err = files.openAt(directory.handle(), name, OpenFor::readWrite, false, &writer);
  if (err == ENOENT || err == ELOOP) return 0;  // the name no longer names the file locked
  if (err != 0 && !readOnly(err)) return err;
  if (err == 0 && (err = files.status(writer, &seen)) == 0 && (seen.st_ino != file.st_ino || seen.st_dev != file.st_dev)) {
    files.close(writer);
    return 0;
  }
  if (err != 0 && writer >= 0) {
    files.close(writer);
    return err;
  }
  err = recoverFromJournal(directory, name, handle, file, writer, sideFiles);
  if (writer >= 0) files.close(writer);
  return err;
}

// The file renamed over, opened by its name without following a link,
// locked for its recovery and closed again.
Status recoverFile(const DirectoryHandle& directory, const std::string& name, const SideFiles& sideFiles,
                   std::string_view dosPath, const std::string& hostPath) {
  FileSystem& files = fileSystem();
  int handle;
  int err = files.openAt(directory.handle(), name, OpenFor::reading, false, &handle);
  if (err == ENOENT) return Status::success();
  if (err != 0) return failed(err, dosPath, hostPath);
  struct stat info;
  err = files.status(handle, &info);
  Status status = err != 0 ? failed(err, dosPath, hostPath) : Status::success();
  if (err == 0 && S_ISREG(info.st_mode)) status = waitForLock(handle, dosPath, hostPath);
  if (status.ok() && S_ISREG(info.st_mode) && (err = recoverLocked(directory, name, handle, sideFiles)) != 0) {
    status = failed(err, dosPath, hostPath);
  }
  files.close(handle);
  return status;
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

Status ReplacementFile::error(int code, Operation step) const {
  return Status::error(code, dosPath_, hostPath_).during(step);
}

Status ReplacementFile::create(std::string_view dosPath, PathStyle style) {
  abandon();
  dosPath_ = dosPath;
  Status status = examineTarget(dosPath, &target_, style);
  hostPath_ = target_.mappedPath;
  if (!status.ok()) return std::move(status).during(Operation::writing);
  if (target_.nullDevice) return openNullDevice();
  if (!target_.exists && !target_.sideFiles.allowed) return error(kAccessDenied);
  // What an earlier run was cut off in the middle of is put right first:
  // in place, under the lock the rewrite then keeps.
  if (target_.exists && !target_.inPlace && !(status = recoverBeside()).ok()) return status;
  removeLitter();
  return target_.inPlace ? openInPlace() : openNewFile();
}

// A file renamed over is locked only for its recovery, and only when a
// journal lies beside it.
Status ReplacementFile::recoverBeside() {
  struct stat info;
  if (fileSystem().statusAt(target_.directory.handle(), journalName(target_.name), &info) == ENOENT) {
    return Status::success();
  }
  Status status = recoverFile(target_.directory, target_.name, target_.sideFiles, dosPath_, hostPath_);
  if (!status.ok()) abandon();
  return status;
}

// In place, through the rewrite's own handle, which holds the lock.
Status ReplacementFile::recoverHeld() {
  struct stat info;
  int err = fileSystem().status(fd_, &info);
  if (err == 0) err = recoverFromJournal(target_.directory, target_.name, fd_, info, fd_, target_.sideFiles);
  if (err == 0) return Status::success();
  return error(err == EACCES ? kAccessDenied : dosErrorFromErrno(err, true));
}

// Bytes written to NUL are discarded. No file may be made beside the device,
// nor renamed over it.
Status ReplacementFile::openNullDevice() {
  int err = fileSystem().openAt(kWorkingDirectory, kNullDevice, OpenFor::writing, true, &fd_);
  if (err != 0) return error(dosErrorFromErrno(err, true));
  toNullDevice_ = true;
  return Status::success();
}

Status ReplacementFile::flushBuffer() {
  if (int err = writeWhole(fd_, buffer_)) {
    int code = dosErrorFromErrno(err, true);
    return error(code == kAccessDenied ? code : kDiskWriteError);
  }
  buffer_.clear();
  return Status::success();
}

// In place, every byte waits for commit(): the old file is not touched
// before the new content is whole.
Status ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0) return error(kDiskWriteError);
  buffer_.append(bytes);
  if (target_.inPlace || buffer_.size() < kWriteBufferSize) return Status::success();
  Status status = flushBuffer();
  if (!status.ok()) abandon();
  return status;
}

Status ReplacementFile::commit() {
  if (fd_ < 0) return error(kDiskWriteError);
  if (target_.inPlace) return commitInPlace();
  Status status = flushBuffer();
  if (status.ok() && !toNullDevice_) status = keepModeAndSync();
  // A file without a name is renamed into place as soon as it has one, so
  // that its temporary name lives for two system calls only.
  bool linked = status.ok() && unnamed_;
  if (linked) status = nameNewFile();
  if (linked && status.ok()) status = putInPlace();
  int closed = fileSystem().close(fd_);
  fd_ = -1;
  if (status.ok() && closed != 0) status = error(kDiskWriteError);
  if (status.ok() && !toNullDevice_ && !linked) status = putInPlace();
  if (!status.ok()) abandon();
  tempName_.clear();
  return status;
}

void ReplacementFile::abandon() {
  FileSystem& files = fileSystem();
  if (fd_ >= 0) files.close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) files.removeAt(target_.directory.handle(), tempName_);
  tempName_.clear();
  buffer_.clear();
  oldBytes_.clear();
  keptOldBytes_ = false;
  toNullDevice_ = unnamed_ = false;
  target_ = ReplacementTarget{};
}

// Only where the file lies is asked, not whether it may be replaced: a
// reader may finish what a writer was cut off in. The name must still name
// the file open as handle; if it names another since, that one is no
// longer what this run reads.
Status recoverOpenedFile(std::string_view dosPath, int handle, const std::string& hostPath) {
  PathWalk walk(dosPath);
  Place place;
  Status status = walk.walkDosPath(&place);
  if (!status.ok() || place.nullDevice) return status;
  struct stat info, opened;
  int err = walk.lookUpLastName(&place, [&](const std::string& spelling) {
    return fileSystem().statusAt(place.directory.handle(), spelling, &info);
  });
  if (err == ENOENT) return Status::success();
  if (err != 0) return failed(err, dosPath, hostPath);
  bool exists;
  if (!(status = walk.followLinks(&place, &exists, &info)).ok()) return status;
  if ((err = fileSystem().status(handle, &opened)) != 0) return failed(err, dosPath, hostPath);
  if (!exists || !S_ISREG(opened.st_mode) || info.st_ino != opened.st_ino || info.st_dev != opened.st_dev) {
    return Status::success();
  }
  if (!(status = waitForLock(handle, dosPath, hostPath)).ok()) return status;
  SideFiles sideFiles;
  if ((err = sideFilesFor(place.directory.handle(), &opened, place.throughUserLink, &sideFiles)) != 0) {
    return failed(err, dosPath, hostPath);
  }
  if ((err = recoverLocked(place.directory, place.name, handle, sideFiles)) != 0) return failed(err, dosPath, hostPath);
  return Status::success();
}

Status replaceFile(std::string_view dosPath, std::string_view bytes, PathStyle style) {
  ReplacementFile file;
  Status status = file.create(dosPath, style);
  if (!status.ok()) return status;
  status = file.write(bytes);
  if (!status.ok()) return status;
  return file.commit();
}

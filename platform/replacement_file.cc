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
#include "platform/whole_file.h"

namespace {

constexpr size_t kWriteBufferSize = 1 << 16;

// The errors of a file that may be read but not written.
bool readOnly(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY; }

// Opens name in directory without following a link, takes its lock and
// finishes or removes the journal beside it. The handle is opened for
// writing only when there is a journal whose write may have to be
// finished. *held keeps it, with the lock, when given.
Status recoverFile(const DirectoryHandle& directory, const std::string& name, const SideFiles& sideFiles,
                   std::string_view dosPath, const std::string& hostPath, HeldLock* held) {
  FileSystem& files = fileSystem();
  struct stat info;
  bool journal = files.statusAt(directory.handle(), journalName(name), &info) != ENOENT;
  int handle = -1;
  int err = journal ? files.openAt(directory.handle(), name, OpenFor::readWrite, false, &handle) : EACCES;
  bool writable = err == 0;
  if (readOnly(err)) err = files.openAt(directory.handle(), name, OpenFor::reading, false, &handle);
  // A file that cannot be opened is not read either; the read's own open
  // says why.
  if (err != 0) return Status::success();
  err = files.status(handle, &info);
  Status status;
  if (err != 0) {
    status = Status::error(dosErrorFromErrno(err, false), dosPath, hostPath);
  } else if (S_ISREG(info.st_mode)) {
    status = waitForLock(handle, dosPath, hostPath);
    if (status.ok() && (err = files.status(handle, &info)) == 0) {
      err = recoverFromJournal(directory, name, handle, info, writable, sideFiles);
    }
    if (status.ok() && err != 0) status = Status::error(dosErrorFromErrno(err, writable), dosPath, hostPath);
  }
  if (status.ok() && held && S_ISREG(info.st_mode)) {
    held->hold(handle, hostPath);
  } else {
    files.close(handle);
  }
  return status;
}

}  // namespace

HeldLock::~HeldLock() { hold(-1, ""); }

void HeldLock::hold(int handle, std::string hostPath) {
  if (handle_ >= 0) fileSystem().close(handle_);
  handle_ = handle;
  hostPath_ = std::move(hostPath);
}

int HeldLock::release() { return std::exchange(handle_, -1); }

ReplacementFile::~ReplacementFile() { abandon(); }

Status ReplacementFile::error(int code) const { return Status::error(code, dosPath_, hostPath_); }

Status ReplacementFile::create(std::string_view dosPath, PathStyle style) {
  abandon();
  dosPath_ = dosPath;
  Status status = examineTarget(dosPath, &target_, style);
  hostPath_ = target_.mappedPath;
  if (!status.ok()) return status;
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
  Status status = recoverFile(target_.directory, target_.name, target_.sideFiles, dosPath_, hostPath_, nullptr);
  if (!status.ok()) abandon();
  return status;
}

Status ReplacementFile::recoverHeld(int handle, bool writable) {
  struct stat info;
  int err = fileSystem().status(handle, &info);
  if (err == 0) err = recoverFromJournal(target_.directory, target_.name, handle, info, writable, target_.sideFiles);
  if (err == 0) return Status::success();
  return error(err == EACCES ? kAccessDenied : dosErrorFromErrno(err, writable));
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
// reader may finish what a writer was cut off in.
Status recoverReplacement(std::string_view dosPath, HeldLock* held) {
  PathWalk walk(dosPath);
  Place place;
  if (!walk.walkDosPath(&place).ok() || place.nullDevice) return Status::success();
  struct stat info;
  walk.lookUpLastName(&place, [&](const std::string& spelling) {
    return fileSystem().statusAt(place.directory.handle(), spelling, &info);
  });
  // The file keeps the name it was asked by, a link's, as a read names it.
  std::string askedPath = place.hostPath;
  bool exists;
  if (!walk.followLinks(&place, &exists, &info).ok() || !exists || !S_ISREG(info.st_mode)) return Status::success();
  SideFiles sideFiles = sideFilesFor(place.directory.handle(), &info, place.throughUserLink);
  return recoverFile(place.directory, place.name, sideFiles, dosPath, askedPath, held);
}

Status replaceFile(std::string_view dosPath, std::string_view bytes, PathStyle style) {
  ReplacementFile file;
  Status status = file.create(dosPath, style);
  if (!status.ok()) return status;
  status = file.write(bytes);
  if (!status.ok()) return status;
  return file.commit();
}

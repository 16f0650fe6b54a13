// Files replaced as a whole: the choice between a new file renamed over the
// old one (NewFileReplacement) and a rewrite in place (InPlaceReplacement),
// and the recovery of a file under its lock before it is read.
#include "platform/replacement_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/lock_wait.h"
#include "platform/path_walk.h"

namespace {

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

Status ReplacementFile::create(std::string_view dosPath, PathStyle style) {
  abandon();
  place_.dosPath = dosPath;
  const ReplacementTarget& target = place_.target;
  Status status = examineTarget(dosPath, &place_.target, style);
  place_.hostPath = target.mappedPath;
  if (!status.ok()) return std::move(status).during(Operation::writing);
  if (target.nullDevice) return newFile_.openNullDevice();
  if (!target.exists && !target.sideFiles.allowed) return place_.error(kAccessDenied);
  // What an earlier run was cut off in the middle of is put right first:
  // in place, under the lock the rewrite then keeps.
  if (target.exists && !target.inPlace && !(status = recoverBeside()).ok()) return status;
  removeNewFileLitter(target);
  if (!target.inPlace) return newFile_.open(newFileKind_ == NewFile::unnamedFirst);
  status = inPlace_.open();
  if (!status.ok() && inPlace_.isOpen()) abandon();
  return status;
}

// A file renamed over is locked only for its recovery, and only when a
// journal lies beside it.
Status ReplacementFile::recoverBeside() {
  const ReplacementTarget& target = place_.target;
  struct stat info;
  if (fileSystem().statusAt(target.directory.handle(), journalName(target.name), &info) == ENOENT) {
    return Status::success();
  }
  Status status = recoverFile(target.directory, target.name, target.sideFiles, place_.dosPath, place_.hostPath);
  if (!status.ok()) abandon();
  return status;
}

Status ReplacementFile::write(std::string_view bytes) {
  if (place_.target.inPlace) return inPlace_.write(bytes);
  if (!newFile_.isOpen()) return place_.error(kDiskWriteError);
  Status status = newFile_.write(bytes);
  if (!status.ok()) abandon();
  return status;
}

// A rewrite in place lets the target go once it is done; a file renamed
// over keeps it until the next create() or the end.
Status ReplacementFile::commit() {
  if (place_.target.inPlace) {
    if (!inPlace_.isOpen()) return place_.error(kDiskWriteError);
    Status status = inPlace_.commit();
    abandon();
    return status;
  }
  if (!newFile_.isOpen()) return place_.error(kDiskWriteError);
  Status status = newFile_.commit();
  if (!status.ok()) abandon();
  return status;
}

void ReplacementFile::abandon() {
  newFile_.abandon();
  inPlace_.abandon();
  place_.target = ReplacementTarget{};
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

#include "platform/replacement_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "platform/host_names.h"
#include "platform/path_walk.h"

namespace {

// A rename needs a directory we may change; in a sticky one (/tmp, a shared
// upload directory) only over a file of our own or in a directory of ours.
bool mayRenameOver(const ReplacementTarget& target) {
  FileSystem& files = fileSystem();
  int directory = target.directory.handle();
  struct stat info;
  if (files.mayAccessAt(directory, ".", W_OK | X_OK) != 0 || files.statusAt(directory, ".", &info) != 0) return false;
  uid_t self = runUser();
  if (!(info.st_mode & S_ISVTX) || self == 0) return true;
  return target.old.st_uid == self || info.st_uid == self;
}

// A second name of a file another user may have made in this directory
// (where fs.protected_hardlinks is off): root does not write through it.
bool mayWriteThroughHardLink(int directory, const struct stat& file) {
  if (file.st_nlink <= 1 || !runsAsRoot()) return true;
  struct stat info;
  return fileSystem().statusAt(directory, ".", &info) == 0 && info.st_uid == file.st_uid;
}

Status examineExisting(const PathWalk& walk, ReplacementTarget* target) {
  const struct stat& old = target->old;
  int directory = target->directory.handle();
  if (!S_ISREG(old.st_mode) || !mayWriteThroughHardLink(directory, old)) {
    return walk.error(kAccessDenied, target->hostPath);
  }
  if ((old.st_mode & 0222) == 0 || fileSystem().mayAccessAt(directory, target->name, W_OK) != 0) {
    return walk.error(kAccessDenied, target->hostPath);
  }
  // Where no side file may be made, the file is rewritten in place, as in
  // a directory that may not be written.
  target->inPlace = old.st_nlink > 1 || !target->sideFiles.allowed || !mayRenameOver(*target);
  return Status::success();
}

}  // namespace

Status ReplacementPlace::error(int code, Operation step) const {
  return Status::error(code, dosPath, hostPath).during(step);
}

int SideFiles::giveAway(int handle) const {
  return giveToOwner ? fileSystem().changeOwner(handle, owner, group) : 0;
}

int sideFilesFor(int directory, const struct stat* file, bool throughUserLink, SideFiles* sides) {
  *sides = SideFiles{};
  if (!runsAsRoot()) {
    sides->owner = runUser();
    sides->otherOwner = file ? file->st_uid : runUser();
    return 0;
  }
  struct stat info;
  if (int err = fileSystem().statusAt(directory, ".", &info)) return err;
  uid_t actor = throughUserLink && file ? file->st_uid : info.st_uid;
  sides->owner = sides->otherOwner = actor;
  sides->group = info.st_gid;
  sides->allowed = actor == 0 || info.st_uid == actor;
  sides->giveToOwner = actor != 0;
  return 0;
}

Status examineTarget(std::string_view dosPath, ReplacementTarget* target, PathStyle style) {
  *target = ReplacementTarget{};
  PathWalk walk(dosPath, style);
  Place place;
  Status status = walk.walkDosPath(&place);
  target->mappedPath = status.ok() ? place.hostPath : status.hostPath;
  if (!status.ok()) return status;
  if ((target->nullDevice = place.nullDevice)) return Status::success();
  // A name with a NUL byte can be made nowhere; the system would make the
  // name before it.
  if (namesNoFile(place.name)) return walk.error(kPathNotFound, place.hostPath);
  int err = walk.lookUpLastName(&place, [&](const std::string& spelling) {
    return fileSystem().statusAt(place.directory.handle(), spelling, &target->old);
  });
  target->mappedPath = place.hostPath;
  if (err != 0 && err != ENOENT) return walk.error(dosErrorFromErrno(err, true), place.hostPath);
  status = walk.followLinks(&place, &target->exists, &target->old);
  if (!status.ok()) return status;
  target->hostPath = place.hostPath;
  // A path that names a directory has no file to replace.
  if (place.name == ".") return walk.error(kAccessDenied, target->hostPath);
  target->directory = std::move(place.directory);
  target->name = std::move(place.name);
  err = sideFilesFor(target->directory.handle(), target->exists ? &target->old : nullptr, place.throughUserLink,
                     &target->sideFiles);
  if (err != 0) return walk.error(dosErrorFromErrno(err, false), target->hostPath);
  return target->exists ? examineExisting(walk, target) : Status::success();
}

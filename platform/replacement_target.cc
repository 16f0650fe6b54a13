#include "platform/replacement_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/link_path.h"

namespace {

bool mayWrite(const std::string& path, int what) { return faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0; }

// A rename needs a directory we may change; in a sticky one (/tmp, a shared
// upload directory) only over a file of our own or in a directory of ours.
bool mayRenameOver(const ReplacementTarget& target) {
  struct stat directory;
  if (!mayWrite(target.directory, W_OK | X_OK) || stat(target.directory.c_str(), &directory) != 0) return false;
  uid_t self = geteuid();
  if (!(directory.st_mode & S_ISVTX) || self == 0) return true;
  return target.old.st_uid == self || directory.st_uid == self;
}

}  // namespace

Status examineTarget(std::string_view dosPath, const std::string& host, ReplacementTarget* target) {
  *target = ReplacementTarget{};
  Status status = link_path::resolve(dosPath, host, &target->path);
  if (!status.ok()) return status;
  target->directory = link_path::directoryOf(target->path);
  if (lstat(target->path.c_str(), &target->old) != 0) {
    if (errno == ENOENT) return Status::success();
    return Status::error(dosErrorFromErrno(errno, true), dosPath, target->path);
  }
  target->exists = true;
  if (!S_ISREG(target->old.st_mode)) return Status::error(kAccessDenied, dosPath, target->path);
  if ((target->old.st_mode & 0222) == 0 || !mayWrite(target->path, W_OK)) {
    return Status::error(kAccessDenied, dosPath, target->path);
  }
  target->inPlace = target->old.st_nlink > 1 || !mayRenameOver(*target);
  return Status::success();
}

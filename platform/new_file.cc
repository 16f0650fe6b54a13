// A replacement's new file: made without a name, named once it is whole and
// on the disk, renamed over the old file.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/link_path.h"
#include "platform/replacement_file.h"

namespace {

// The errors of a file system (or a kernel) that cannot make a file without
// a name.
bool noUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// target.new-XXXXXX with six random letters and digits.
std::string temporaryName(const std::string& target) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, 0) != sizeof random) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string name = target + ".new-";
  for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  return name;
}

// Gives the new file the old one's owner and group. Only root may give a
// file away, and not on every file system; where it cannot, the new file
// stays ours, which is no failure: its permission bits are still the old
// ones.
void keepOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) return;
}

}  // namespace

Status ReplacementFile::openNewFile() {
  // The name a file without a name is linked by goes through /proc.
  if (newFile_ == NewFile::unnamedFirst && access("/proc/self/fd", X_OK) == 0) {
    fd_ = link_path::openResolved(target_.directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      unnamed_ = true;
      return Status::success();
    }
    if (!noUnnamedFiles(errno)) return error(dosErrorFromErrno(errno, true));
  }
  return openNamedFile();
}

// The fallback: a named file beside the old one, removed on every failure
// this program sees (but not after kill -9).
Status ReplacementFile::openNamedFile() {
  std::vector<char> name(target_.path.begin(), target_.path.end());
  const char suffix[] = ".new-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return error(dosErrorFromErrno(errno, true));
  tempPath_ = name.data();
  return Status::success();
}

// The new file keeps the old one's permission bits, never set-uid or
// set-gid, and its owner where we may give it away (a run as root from cron
// must not leave a bulletin the BBS's own user can no longer read); a first
// file gets the usual bits of a new file. Its bytes are on the disk before
// it has a name.
Status ReplacementFile::keepModeAndSync() {
  mode_t mode;
  if (target_.exists) {
    const struct stat& old = target_.old;
    mode = old.st_mode & 0777;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) keepOwner(fd_, old);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) return error(kDiskWriteError);
  return Status::success();
}

// Links the file without a name to a temporary name beside the target; only
// a whole file is ever seen under a name.
Status ReplacementFile::nameNewFile() {
  std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = temporaryName(target_.path);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = name;
      unnamed_ = false;
      return Status::success();
    }
    if (errno != EEXIST) return error(dosErrorFromErrno(errno, true));
  }
  return error(kAccessDenied);
}

// The rename, then the directory synced so that the new name survives a
// crash of the machine, not only of the program.
Status ReplacementFile::putInPlace() {
  if (rename(tempPath_.c_str(), target_.path.c_str()) != 0) return error(dosErrorFromErrno(errno, true));
  tempPath_.clear();
  int directory = link_path::openResolved(target_.directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return Status::success();  // in place already; nothing left to undo
  bool synced = fsync(directory) == 0 || errno == EINVAL || errno == EROFS;
  ::close(directory);
  return synced ? Status::success() : error(kDiskWriteError);
}

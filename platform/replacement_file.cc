// Files replaced as a whole: written beside the old one, then renamed over
// it, so that a failure leaves the old file as it was.
#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/dos_path.h"
#include "platform/host_file.h"

namespace {

constexpr size_t kWriteBufferSize = 1 << 16;

using host_file::isDirectory;
using host_file::kNullDevice;

// Gives the new file the old one's owner and group. Only root may give a
// file away, and not on every file system; where it cannot, the new file
// stays ours, which is no failure: its permission bits are still the old
// ones.
void keepOwner(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) return;
}

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

Status ReplacementFile::create(std::string_view dosPath) {
  abandon();
  dosPath_ = dosPath;
  Status status = mapDosPath(dosPath, &hostPath_);
  if (!status.ok() && status.code != kFileNotFound) return status;
  if (isDirectory(hostPath_)) return Status::error(kAccessDenied, dosPath, hostPath_);
  if (hostPath_ == kNullDevice) {
    // Bytes written to NUL are discarded. No temporary file may be made
    // beside the device, nor renamed over it.
    fd_ = ::open(kNullDevice, O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Status::error(dosErrorFromErrno(errno, true), dosPath, hostPath_);
    buffer_.clear();
    return Status::success();
  }
  std::vector<char> name(hostPath_.begin(), hostPath_.end());
  const char suffix[] = ".new-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return Status::error(dosErrorFromErrno(errno, true), dosPath, hostPath_);
  tempPath_ = name.data();
  buffer_.clear();
  return Status::success();
}

Status ReplacementFile::flushBuffer() {
  size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      int code = wrote < 0 ? dosErrorFromErrno(errno, true) : kDiskWriteError;
      if (code != kAccessDenied) code = kDiskWriteError;
      return Status::error(code, dosPath_, hostPath_);
    }
    done += static_cast<size_t>(wrote);
  }
  buffer_.clear();
  return Status::success();
}

Status ReplacementFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() < kWriteBufferSize) return Status::success();
  Status status = flushBuffer();
  if (!status.ok()) abandon();
  return status;
}

Status ReplacementFile::commit() {
  if (fd_ < 0) return Status::error(kDiskWriteError, dosPath_, hostPath_);
  bool toNullDevice = tempPath_.empty();
  Status status = flushBuffer();
  if (status.ok() && !toNullDevice) status = keepModeAndSync();
  int result = ::close(fd_);
  fd_ = -1;
  if (status.ok() && result != 0) status = Status::error(kDiskWriteError, dosPath_, hostPath_);
  if (status.ok() && !toNullDevice && rename(tempPath_.c_str(), hostPath_.c_str()) != 0) {
    status = Status::error(dosErrorFromErrno(errno, true), dosPath_, hostPath_);
  }
  if (!status.ok()) abandon();
  tempPath_.clear();
  return status;
}

// The new file keeps the old one's permission bits, and its owner where we
// may give it away (a run as root from cron must not leave a bulletin the
// BBS's own user can no longer read); a first file gets the usual bits of a
// new file. Its bytes are on the disk before the rename.
Status ReplacementFile::keepModeAndSync() {
  struct stat info;
  mode_t mode;
  if (stat(hostPath_.c_str(), &info) == 0) {
    mode = info.st_mode & 07777;
    if (info.st_uid != geteuid() || info.st_gid != getegid()) keepOwner(fd_, info);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) return Status::error(kDiskWriteError, dosPath_, hostPath_);
  return Status::success();
}

void ReplacementFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
  tempPath_.clear();
  buffer_.clear();
}

Status replaceFile(std::string_view dosPath, std::string_view bytes) {
  ReplacementFile file;
  Status status = file.create(dosPath);
  if (!status.ok()) return status;
  status = file.write(bytes);
  if (!status.ok()) return status;
  return file.commit();
}

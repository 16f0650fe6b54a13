// A replacement rewritten in place: the same file, truncated and written
// again, under an exclusive lock, with the old bytes put back on a failure.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_file.h"
#include "platform/link_path.h"
#include "platform/replacement_file.h"

namespace {

// The whole of bytes from the file's start, after cutting it to nothing.
int rewrite(int fd, std::string_view bytes) {
  if (ftruncate(fd, 0) != 0) return errno;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(wrote);
  }
  return fsync(fd) == 0 ? 0 : errno;
}

int lockExclusively(int fd) {
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The old bytes, read once the lock is ours: what another run wrote before
// us is what must come back.
int readAll(int fd, std::string* bytes) {
  char block[1 << 14];
  for (off_t at = 0;;) {
    ssize_t got = pread(fd, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes->append(block, static_cast<size_t>(got));
    at += got;
  }
}

}  // namespace

Status ReplacementFile::openInPlace() {
  fd_ = link_path::openResolved(target_.path, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return error(dosErrorFromErrno(errno, true));
  struct stat info;
  int err = fstat(fd_, &info) != 0 ? errno : 0;
  if (err == 0 && (!S_ISREG(info.st_mode) || info.st_ino != target_.old.st_ino)) err = EACCES;
  if (err == 0) err = lockExclusively(fd_);
  if (err == 0) err = readAll(fd_, &oldBytes_);
  if (err != 0) {
    abandon();
    return error(err == EACCES ? kAccessDenied : dosErrorFromErrno(err, false));
  }
  return Status::success();
}

// Closing the file lets the lock go.
Status ReplacementFile::commitInPlace() {
  int err = rewrite(fd_, buffer_);
  if (err != 0) rewrite(fd_, oldBytes_);  // what can be put back, is
  int closed = ::close(fd_);
  fd_ = -1;
  int code = err == 0 ? kOk : dosErrorFromErrno(err, true);
  if (code == kOk && closed != 0) code = kDiskWriteError;
  if (code != kOk && code != kAccessDenied) code = kDiskWriteError;
  abandon();
  return code == kOk ? Status::success() : error(code);
}

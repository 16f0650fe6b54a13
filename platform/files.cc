// Files read whole (VARNO.CFG) and the probes of the configuration program.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_host.h"

namespace files_host {

bool isDirectory(const std::string& host) {
  struct stat info;
  // An empty path stands for the current directory, as stat("") would fail; links are followed, so
  // a link to a directory counts as one.
  return stat(host.empty() ? "." : host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// On success the caller owns *fd and must close it; on failure *fd is -1 and nothing is left open.
Status openForReading(std::string_view dosPath, const std::string& host, int* fd) {
  *fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*fd < 0) return Status::error(dosErrorFromErrno(errno, false), dosPath, host);
  struct stat info;
  // The check is on the open descriptor, so it holds for the very file that is read. A directory
  // opens with O_RDONLY and is refused only here, as is a FIFO.
  if (fstat(*fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
    ::close(*fd);
    *fd = -1;
    return Status::error(kAccessDenied, dosPath, host);
  }
  int flags = fcntl(*fd, F_GETFL);
  // Without this, a read from a device with no data ready could fail with EAGAIN instead of
  // waiting.
  if (flags >= 0) fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK);
  return Status::success();
}

ssize_t readRetrying(int fd, void* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace files_host

using files_host::openForReading;
using files_host::readRetrying;

Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened) {
  if (opened) *opened = false;
  std::string host;
  Status status = mapDosPath(dosPath, &host);
  if (!status.ok()) return status;
  int fd;
  status = openForReading(dosPath, host, &fd);
  if (!status.ok()) return status;
  if (opened) *opened = true;
  // Cleared only once the file is open: a failed open leaves the caller's string as it was, while
  // a failed read leaves the part read so far.
  contents->clear();
  char block[1 << 14];
  for (;;) {
    ssize_t got = readRetrying(fd, block, sizeof block);
    if (got < 0) {
      ::close(fd);
      return Status::error(kDiskReadError, dosPath, host);
    }
    // Only 0 ends the file, a short block does not: 20000 bytes may come as 16384, 3616, then 0.
    if (got == 0) break;
    contents->append(block, static_cast<size_t>(got));
  }
  if (::close(fd) != 0) return Status::error(dosErrorFromErrno(errno, false), dosPath, host);
  return Status::success();
}

bool probeFile(std::string_view dosPath) {
  std::string host;
  if (!mapDosPath(dosPath, &host).ok()) return false;
  int fd;
  if (!openForReading(dosPath, host, &fd).ok()) return false;
  ::close(fd);
  return true;
}

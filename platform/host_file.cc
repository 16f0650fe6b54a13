// The host-side primitives the platform layer builds its files on.
#include "platform/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/link_path.h"

namespace host_file {
namespace {

// Opens without following a link root may not trust; "NUL" is the device.
Status openHost(std::string_view dosPath, const std::string& host, int* fd) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  std::string target = host;
  if (host != kNullDevice && link_path::checksLinks()) {
    Status status = link_path::resolve(dosPath, host, &target);
    if (!status.ok()) return status;
    *fd = link_path::openResolved(target, kFlags);
  } else {
    *fd = ::open(host.c_str(), kFlags);
  }
  // A socket will not open (ENXIO): no file to read, as a FIFO is not.
  if (*fd < 0) return Status::error(errno == ENXIO ? kAccessDenied : dosErrorFromErrno(errno, false), dosPath, target);
  return Status::success();
}

}  // namespace

std::string joinPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool isDirectory(const std::string& host) {
  struct stat info;
  return stat(host.empty() ? "." : host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status openForReading(std::string_view dosPath, const std::string& host, int* fd, struct stat* info) {
  Status status = openHost(dosPath, host, fd);
  if (!status.ok()) return status;
  struct stat own;
  if (!info) info = &own;
  bool nullDevice = host == kNullDevice;
  if (fstat(*fd, info) != 0 || !(S_ISREG(info->st_mode) || (nullDevice && S_ISCHR(info->st_mode)))) {
    ::close(*fd);
    *fd = -1;
    return Status::error(kAccessDenied, dosPath, host);
  }
  // O_NONBLOCK changes nothing for a regular file's reads; only the device
  // needs it taken off again, and the two calls cost a listing's open a
  // third of its time.
  if (S_ISREG(info->st_mode)) return Status::success();
  int flags = fcntl(*fd, F_GETFL);
  if (flags >= 0) fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK);
  return Status::success();
}

ssize_t readRetrying(int fd, void* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace host_file

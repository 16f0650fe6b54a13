// Files read whole (VARNO.CFG) and the probes of the configuration program.
#include "platform/text_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/host_file.h"

using host_file::openForReading;
using host_file::readRetrying;

Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened) {
  if (opened) *opened = false;
  std::string host;
  Status status = mapDosPath(dosPath, &host);
  if (!status.ok()) return status;
  int fd;
  status = openForReading(dosPath, host, &fd);
  if (!status.ok()) return status;
  if (opened) *opened = true;
  contents->clear();
  char block[1 << 14];
  for (;;) {
    ssize_t got = readRetrying(fd, block, sizeof block);
    if (got < 0) {
      ::close(fd);
      return Status::error(kDiskReadError, dosPath, host);
    }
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

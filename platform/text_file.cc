// Text files read block by block, and the probes of the configuration program.
#include "platform/text_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/host_file.h"

using host_file::openForReading;
using host_file::readRetrying;

namespace {

constexpr size_t kBlockSize = 1 << 14;

}  // namespace

TextStream::TextStream() : block_(new char[kBlockSize]) {}

TextStream::~TextStream() {
  if (fd_ >= 0) ::close(fd_);
}

Status TextStream::open(std::string_view dosPath) {
  close();
  dosPath_ = dosPath;
  readFailed_ = false;
  Status status = mapDosPath(dosPath, &hostPath_);
  if (!status.ok()) return status;
  return openForReading(dosPath, hostPath_, &fd_);
}

std::string_view TextStream::next() {
  if (fd_ < 0 || readFailed_) return {};
  ssize_t got = readRetrying(fd_, block_.get(), kBlockSize);
  if (got < 0) readFailed_ = true;
  if (got <= 0) return {};
  return std::string_view(block_.get(), static_cast<size_t>(got));
}

Status TextStream::close() {
  if (fd_ < 0) return Status::success();
  int result = ::close(fd_);
  int err = errno;
  fd_ = -1;
  if (readFailed_) return Status::error(kDiskReadError, dosPath_, hostPath_);
  if (result != 0) return Status::error(dosErrorFromErrno(err, false), dosPath_, hostPath_);
  return Status::success();
}

Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened) {
  if (opened) *opened = false;
  TextStream file;
  Status status = file.open(dosPath);
  if (!status.ok()) return status;
  if (opened) *opened = true;
  contents->clear();
  for (std::string_view block; !(block = file.next()).empty();) contents->append(block);
  return file.close();
}

bool probeFile(std::string_view dosPath) {
  std::string host;
  if (!mapDosPath(dosPath, &host).ok()) return false;
  int fd;
  if (!openForReading(dosPath, host, &fd).ok()) return false;
  ::close(fd);
  return true;
}

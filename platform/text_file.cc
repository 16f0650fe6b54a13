// Text files read block by block, and the probes of the configuration program.
#include "platform/text_file.h"

#include <cerrno>

#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace {

constexpr size_t kBlockSize = 1 << 14;

}  // namespace

TextStream::TextStream() : block_(new char[kBlockSize]) {}

TextStream::~TextStream() {
  if (fd_ >= 0) fileSystem().close(fd_);
}

Status TextStream::open(std::string_view dosPath, PathStyle style) {
  // A stream can be opened again: the file still open is closed first and that result dropped.
  // close() leaves readFailed_ set, so it is reset here.
  close();
  dosPath_ = dosPath;
  readFailed_ = false;
  return openForReading(dosPath_, &fd_, &hostPath_, style);
}

std::string_view TextStream::next() {
  // After a failed read the stream stays at its end until the next open, so no later block can
  // follow a gap.
  if (fd_ < 0 || readFailed_) return {};
  size_t got;
  int err;
  // A read interrupted by a signal is repeated, not taken for a failure.
  while ((err = fileSystem().read(fd_, block_.get(), kBlockSize, &got)) == EINTR) {
  }
  if (err != 0) readFailed_ = true;
  if (err != 0 || got == 0) return {};
  return std::string_view(block_.get(), got);
}

Status TextStream::close() {
  if (fd_ < 0) return Status::success();
  int err = fileSystem().close(fd_);
  // Forgotten even when the close failed: a second close() or the destructor must not close a
  // number that may by then belong to another file.
  fd_ = -1;
  if (readFailed_) return Status::error(kDiskReadError, dosPath_, hostPath_);
  if (err != 0) return Status::error(dosErrorFromErrno(err, false), dosPath_, hostPath_);
  return Status::success();
}

Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened, PathStyle style) {
  if (opened) *opened = false;
  TextStream file;
  Status status = file.open(dosPath, style);
  if (!status.ok()) return status;
  if (opened) *opened = true;
  // Cleared only once the file is open: a failed open leaves the caller's old contents, and a
  // failed read leaves the blocks that came before it.
  contents->clear();
  for (std::string_view block; !(block = file.next()).empty();) contents->append(block);
  return file.close();
}

Status openForReading(std::string_view dosPath, int* handle, std::string* hostPath, PathStyle style) {
  PathWalk walk(dosPath, style);
  Place place;
  Status status = walk.walkDosPath(&place);
  struct stat info;
  // The place is opened only if the walk succeeded; otherwise the host path comes from the walk's
  // status.
  if (status.ok()) status = walk.openPlace(&place, OpenFor::reading, handle, &info);
  *hostPath = status.ok() ? place.hostPath : status.hostPath;
  return status;
}

bool probeFile(std::string_view dosPath) {
  int handle;
  std::string hostPath;
  if (!openForReading(dosPath, &handle, &hostPath).ok()) return false;
  fileSystem().close(handle);
  return true;
}

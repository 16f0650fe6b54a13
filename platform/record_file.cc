// Record files (FBASES.DAT and the .DIR listings): opened for reading only
// and read in large blocks.
#include "platform/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/directory.h"
#include "platform/file_system.h"
#include "platform/path_walk.h"

namespace {

// Records are read a block at a time, not one by one. 64 KiB rather than
// more: the block the kernel copies into stays in the core's own cache, and
// the copy costs a third of what it costs into a 1 MiB block.
constexpr size_t kBlockSize = 64 << 10;

}  // namespace

RecordFile::RecordFile() = default;

RecordFile::~RecordFile() {
  if (fd_ >= 0) fileSystem().close(fd_);
}

Status RecordFile::start(std::string_view dosPath, size_t recordSize) {
  Status closed = close();
  dosPath_ = dosPath;
  recordSize_ = recordSize;
  position_ = length_ = 0;
  bufferStart_ = bufferEnd_ = 0;
  firstRead_ = true;
  cameFromDevice_ = false;
  heldError_ = Status::success();
  hostPath_.clear();
  return closed;
}

Status RecordFile::opened(const Status& status, const struct stat& info, const Directory* readFor) {
  if (!status.ok()) return Status(status).during(Operation::reading);
  if (readFor && !readFor->mayBeRead(info)) {
    fileSystem().close(fd_);
    fd_ = -1;
    return Status::error(kAccessDenied, dosPath_, hostPath_).during(Operation::reading);
  }
  if (S_ISREG(info.st_mode)) length_ = static_cast<uint64_t>(info.st_size);
  // Not zeroed: no byte is read before a read fills it.
  if (!buffer_) {
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(kBlockSize);
    capacity_ = kBlockSize;
  }
  return Status::success();
}

Status RecordFile::open(std::string_view dosPath, size_t recordSize, const Directory* readFor) {
  start(dosPath, recordSize);
  PathWalk walk(dosPath);
  Place place;
  Status status = walk.walkDosPath(&place);
  hostPath_ = status.ok() ? place.hostPath : status.hostPath;
  if (!status.ok()) return std::move(status).during(Operation::reading);
  struct stat info;
  status = walk.openPlace(&place, OpenFor::reading, &fd_, &info);
  hostPath_ = status.ok() ? place.hostPath : status.hostPath;
  return opened(status, info, readFor);
}

Status RecordFile::open(Directory& directory, std::string_view name, std::string_view dosPath,
                        size_t recordSize) {
  if (name.find_first_of("\\/") != std::string_view::npos) return open(dosPath, recordSize, &directory);
  start(dosPath, recordSize);
  PathWalk walk(dosPath_, directory.checksLinks());
  struct stat info;
  Status status = walk.openFile(directory.handle(), name, OpenFor::reading, &fd_, &info, &hostPath_);
  return opened(status, info, &directory);
}

bool RecordFile::openExactly(const Directory& directory, const std::string& spelling, std::string_view dosPath,
                             std::string hostPath, size_t recordSize) {
  start(dosPath, recordSize);
  FileSystem& files = fileSystem();
  int in = directory.handle().handle();
  if (files.openAt(in, spelling, OpenFor::reading, !directory.checksLinks(), &fd_) != 0) {
    fd_ = -1;
    return false;
  }
  struct stat info;
  if (files.status(fd_, &info) != 0 || !S_ISREG(info.st_mode) || !directory.mayBeRead(info)) {
    files.close(fd_);
    fd_ = -1;
    return false;
  }
  hostPath_ = std::move(hostPath);
  opened(Status::success(), info, nullptr);
  return true;
}

// Block by block into the room behind the records kept so far, each block
// sifted at once, so that the reads land where the last ones did; then the
// whole listing's records once more.
void RecordFile::readAhead(size_t bytes, Sift sift, const void* context) {
  if (bytes > capacity_) {
    buffer_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    capacity_ = bytes;
  }
  size_t kept = 0;  // bytes of the records kept, at the front
  for (size_t read = 0; read < bytes;) {
    size_t got;
    if (readBehind(std::min(kBlockSize, bytes - read), &got) != 0) {
      heldError_ = Status::error(kDiskReadError, dosPath_, hostPath_);
      break;
    }
    if (got == 0) break;
    bufferEnd_ += got;
    read += got;
    kept = siftFrom(kept, sift, context);
  }
  siftFrom(0, sift, context);
}

// Sifts the whole records from offset from on, the last record's bytes
// that are too few kept behind them; returns the end of the records kept.
size_t RecordFile::siftFrom(size_t from, Sift sift, const void* context) {
  size_t whole = (bufferEnd_ - from) / recordSize_;
  size_t left = sift(buffer_.get() + from, whole, context);
  size_t tail = bufferEnd_ - from - whole * recordSize_;
  size_t end = from + left * recordSize_;
  std::memmove(buffer_.get() + end, buffer_.get() + from + whole * recordSize_, tail);
  position_ += (whole - left) * recordSize_;
  bufferEnd_ = end + tail;
  return end;
}

// One read of at most max bytes behind those held. The first read of a file
// takes only what the page cache holds, to learn whether the file comes
// from the device; it and an interrupted read are made again.
int RecordFile::readBehind(size_t max, size_t* got) {
  FileSystem& files = fileSystem();
  for (;;) {
    int err;
    if (firstRead_) {
      err = files.readCached(fd_, buffer_.get() + bufferEnd_, max, got);
      firstRead_ = false;
      if (err == EAGAIN) cameFromDevice_ = true;
      if (err == EAGAIN) continue;
    } else {
      err = files.read(fd_, buffer_.get() + bufferEnd_, max, got);
    }
    if (err != EINTR) return err;
  }
}

// Keeps the unread bytes and reads behind them, as much as fits, until
// wanted bytes are held or the file ends.
Status RecordFile::fill(size_t wanted) {
  size_t held = bufferEnd_ - bufferStart_;
  if (held > 0 && bufferStart_ > 0) std::memmove(buffer_.get(), buffer_.get() + bufferStart_, held);
  bufferStart_ = 0;
  bufferEnd_ = held;
  while (bufferEnd_ < wanted) {
    size_t got;
    if (readBehind(capacity_ - bufferEnd_, &got) != 0) return Status::error(kDiskReadError, dosPath_, hostPath_);
    if (got == 0) break;
    bufferEnd_ += got;
  }
  return Status::success();
}

// At least one whole record in the block, or the read that fails: fewer
// bytes than a record left in the file is a failed read too.
Status RecordFile::holdRecord() {
  if (bufferEnd_ - bufferStart_ >= recordSize_) return Status::success();
  if (!heldError_.ok()) return heldError_;
  Status status = fill(recordSize_);
  if (!status.ok()) return status;
  if (bufferEnd_ - bufferStart_ < recordSize_) return cutRecord();
  return Status::success();
}

// The file ends within a record: the line says so, with the bytes the
// reads found, lest a 100 be taken for a failing disk.
Status RecordFile::cutRecord() const {
  Status status = Status::error(kDiskReadError, dosPath_, hostPath_);
  uint64_t bytes = position_ + (bufferEnd_ - bufferStart_);
  status.cause = withThousands(bytes) + " bytes: not a whole number of " + std::to_string(recordSize_) +
                 "-byte records";
  return status;
}

Status RecordFile::next(const uint8_t** record) {
  Status status = holdRecord();
  if (!status.ok()) return status;
  *record = buffer_.get() + bufferStart_;
  bufferStart_ += recordSize_;
  position_ += recordSize_;
  return Status::success();
}

Status RecordFile::nextRecords(const uint8_t** records, size_t* count) {
  Status status = holdRecord();
  if (!status.ok()) return status;
  size_t bytes = (bufferEnd_ - bufferStart_) / recordSize_ * recordSize_;
  *records = buffer_.get() + bufferStart_;
  *count = bytes / recordSize_;
  bufferStart_ += bytes;
  position_ += bytes;
  return Status::success();
}

Status RecordFile::close() {
  if (fd_ < 0) return Status::success();
  int err = fileSystem().close(fd_);
  fd_ = -1;
  if (err != 0) return Status::error(dosErrorFromErrno(err, false), dosPath_, hostPath_);
  return Status::success();
}

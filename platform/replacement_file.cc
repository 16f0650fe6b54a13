// Files replaced as a whole: the choice between a new file renamed over the
// old one (platform/new_file.cc) and a rewrite in place
// (platform/in_place_file.cc), and the writing common to both.
#include "platform/replacement_file.h"

#include <cerrno>
#include <utility>

#include "platform/file_system.h"
#include "platform/host_names.h"
#include "platform/journal.h"
#include "platform/path_walk.h"
#include "platform/whole_file.h"

namespace {

constexpr size_t kWriteBufferSize = 1 << 16;

}  // namespace

ReplacementFile::~ReplacementFile() { abandon(); }

Status ReplacementFile::error(int code, Operation step) const {
  return Status::error(code, dosPath_, hostPath_).during(step);
}

Status ReplacementFile::create(std::string_view dosPath, PathStyle style) {
  abandon();
  dosPath_ = dosPath;
  Status status = examineTarget(dosPath, &target_, style);
  hostPath_ = target_.mappedPath;
  if (!status.ok()) return std::move(status).during(Operation::writing);
  if (target_.nullDevice) return openNullDevice();
  // What an earlier run was cut off in the middle of is put right first.
  if (target_.exists) recoverFromJournal(target_.directory.handle(), target_.name);
  removeLitter();
  return target_.inPlace ? openInPlace() : openNewFile();
}

// Bytes written to NUL are discarded. No file may be made beside the device,
// nor renamed over it.
Status ReplacementFile::openNullDevice() {
  int err = fileSystem().openAt(kWorkingDirectory, kNullDevice, OpenFor::writing, true, &fd_);
  if (err != 0) return error(dosErrorFromErrno(err, true));
  toNullDevice_ = true;
  return Status::success();
}

Status ReplacementFile::flushBuffer() {
  if (int err = writeWhole(fd_, buffer_)) {
    int code = dosErrorFromErrno(err, true);
    return error(code == kAccessDenied ? code : kDiskWriteError);
  }
  buffer_.clear();
  return Status::success();
}

// In place, every byte waits for commit(): the old file is not touched
// before the new content is whole.
Status ReplacementFile::write(std::string_view bytes) {
  if (fd_ < 0) return error(kDiskWriteError);
  buffer_.append(bytes);
  if (target_.inPlace || buffer_.size() < kWriteBufferSize) return Status::success();
  Status status = flushBuffer();
  if (!status.ok()) abandon();
  return status;
}

Status ReplacementFile::commit() {
  if (fd_ < 0) return error(kDiskWriteError);
  if (target_.inPlace) return commitInPlace();
  Status status = flushBuffer();
  if (status.ok() && !toNullDevice_) status = keepModeAndSync();
  // A file without a name is renamed into place as soon as it has one, so
  // that its temporary name lives for two system calls only.
  bool linked = status.ok() && unnamed_;
  if (linked) status = nameNewFile();
  if (linked && status.ok()) status = putInPlace();
  int closed = fileSystem().close(fd_);
  fd_ = -1;
  if (status.ok() && closed != 0) status = error(kDiskWriteError);
  if (status.ok() && !toNullDevice_ && !linked) status = putInPlace();
  if (!status.ok()) abandon();
  tempName_.clear();
  return status;
}

void ReplacementFile::abandon() {
  FileSystem& files = fileSystem();
  if (fd_ >= 0) files.close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) files.removeAt(target_.directory.handle(), tempName_);
  tempName_.clear();
  buffer_.clear();
  oldBytes_.clear();
  toNullDevice_ = unnamed_ = false;
  target_ = ReplacementTarget{};
}

// Only where the file lies is asked, not whether it may be replaced: a
// reader may put back what a writer was cut off in.
void recoverReplacement(std::string_view dosPath) {
  PathWalk walk(dosPath);
  Place place;
  if (!walk.walkDosPath(&place).ok() || place.nullDevice) return;
  struct stat info;
  walk.lookUpLastName(&place, [&](const std::string& spelling) {
    return fileSystem().statusAt(place.directory.handle(), spelling, &info);
  });
  bool exists;
  if (walk.followLinks(&place, &exists, &info).ok() && exists) {
    recoverFromJournal(place.directory.handle(), place.name);
  }
}

Status replaceFile(std::string_view dosPath, std::string_view bytes, PathStyle style) {
  ReplacementFile file;
  Status status = file.create(dosPath, style);
  if (!status.ok()) return status;
  status = file.write(bytes);
  if (!status.ok()) return status;
  return file.commit();
}

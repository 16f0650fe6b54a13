// A replacement's new file: made without a name, named once it is whole and
// on the disk, renamed over the old file, all in the target's directory.
#include "platform/new_file_replacement.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/host_names.h"
#include "platform/name_lookup.h"
#include "platform/path_walk.h"
#include "platform/process_setup.h"
#include "platform/recovery_notes.h"
#include "platform/whole_file.h"

namespace {

constexpr int kNameAttempts = 100;
constexpr size_t kWriteBufferSize = 1 << 16;

// The errors of a file system (or a kernel) that cannot make a file without
// a name.
bool noUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

// name.new-XXXXXX with six random letters and digits.
std::string temporaryName(const std::string& name) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, 0) != sizeof random) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string temporary = name + ".new-";
  for (unsigned char byte : random) temporary += kLetters[byte % (sizeof kLetters - 1)];
  return temporary;
}

}  // namespace

Status NewFileReplacement::open(bool unnamedFirst) {
  FileSystem& files = fileSystem();
  // The name a file without a name is linked by goes through /proc.
  if (unnamedFirst && files.mayAccessAt(kWorkingDirectory, "/proc/self/fd", X_OK) == 0) {
    int err = files.openAt(place_.target.directory.handle(), ".", OpenFor::newUnnamed, true, &fd_);
    if (err == 0) {
      unnamed_ = true;
      return lockNewFile();
    }
    if (!noUnnamedFiles(err)) return place_.error(dosErrorFromErrno(err, true), Operation::makingNewFileIn);
  }
  return openNamedFile(0);
}

// The fallback: a named file beside the old one, removed on every failure
// this program sees (but not after kill -9).
Status NewFileReplacement::openNamedFile(int attempt) {
  std::string name = temporaryName(place_.target.name);
  int err = fileSystem().openAt(place_.target.directory.handle(), name, OpenFor::newNamed, false, &fd_);
  if (err == EEXIST && attempt + 1 < kNameAttempts) return openNamedFile(attempt + 1);
  if (err != 0) return place_.error(dosErrorFromErrno(err, true), Operation::makingNewFileIn);
  tempName_ = name;
  if (int given = place_.target.sideFiles.giveAway(fd_)) return place_.error(dosErrorFromErrno(given, true));
  return lockNewFile();
}

// While the new file lives it is locked, so that no other run takes it for
// litter. A file system without locks gives every run the same answer, and
// no sweep removes anything there; a lock someone else already holds on a
// file just made means it is not ours alone.
Status NewFileReplacement::lockNewFile() {
  int err = fileSystem().tryLock(fd_);
  if (err == EWOULDBLOCK) return place_.error(kAccessDenied);
  return Status::success();
}

namespace {

// Whether a name is one of ours for the file name: name.new-XXXXXX.
bool isTemporaryName(std::string_view entry, std::string_view name) {
  constexpr std::string_view kSuffix = ".new-";
  if (entry.size() != name.size() + kSuffix.size() + 6 || !entry.starts_with(name)) return false;
  if (entry.substr(name.size(), kSuffix.size()) != kSuffix) return false;
  for (char c : entry.substr(name.size() + kSuffix.size())) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

// The directory's names are read for it, unless a lookup in this run read
// them already and the directory is unchanged since (a crowded data
// directory that is the bulletin's too): litter is older than the run.
void removeNewFileLitter(const ReplacementTarget& target) {
  if (!target.sideFiles.allowed) return;
  FileSystem& files = fileSystem();
  int directory = target.directory.handle();
  std::vector<std::string> litter;
  const DirectoryListing* kept = keptNames(target.directory);
  if (kept && kept->unchanged(directory)) {
    kept->forEachName([&](std::string_view entry) {
      if (isTemporaryName(entry, target.name)) litter.emplace_back(entry);
    });
  } else {
    int listing;
    if (files.openAt(directory, ".", OpenFor::listing, true, &listing) != 0) return;
    files.readNames(listing, [&](const char* entry) {
      if (isTemporaryName(entry, target.name)) litter.emplace_back(entry);
    });
    files.close(listing);
  }
  for (const std::string& name : litter) {
    int handle;
    if (files.openAt(directory, name, OpenFor::reading, false, &handle) != 0) continue;
    struct stat info;
    if (files.status(handle, &info) != 0) {
      files.close(handle);
      continue;
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || !target.sideFiles.owns(info.st_uid)) {
      noteRecovery(RecoveryNote::kNotOursLeft, PathWalk::placeHostPath(target.directory, name));
    } else if (files.tryLock(handle) == 0) {
      files.removeAt(directory, name);
    }
    files.close(handle);
  }
}

// The new file keeps the old one's permission bits, never set-uid or
// set-gid, and its owner where we may give it away (a run as root from cron
// must not leave a bulletin the BBS's own user can no longer read); a first
// file gets the usual bits of a new file. Only root may give a file away,
// and not on every file system; where it cannot, the new file stays ours,
// which is no failure. Its bytes are on the disk before it has a name.
Status NewFileReplacement::keepModeAndSync() {
  FileSystem& files = fileSystem();
  mode_t mode;
  if (place_.target.exists) {
    const struct stat& old = place_.target.old;
    mode = old.st_mode & 0777;
    if (old.st_uid != runUser() || old.st_gid != runGroup()) {
      files.changeOwner(fd_, old.st_uid, old.st_gid);
    }
  } else {
    mode = 0666 & ~files.creationMask();
  }
  if (files.changeMode(fd_, mode) != 0 || files.sync(fd_) != 0) return place_.error(kDiskWriteError);
  return Status::success();
}

// Links the file without a name to a temporary name beside the target; only
// a whole file is ever seen under a name.
Status NewFileReplacement::nameNewFile() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName(place_.target.name);
    int err = fileSystem().linkUnnamed(fd_, place_.target.directory.handle(), name);
    if (err == 0) {
      tempName_ = name;
      unnamed_ = false;
      return Status::success();
    }
    if (err != EEXIST) return place_.error(dosErrorFromErrno(err, true), Operation::makingNewFileIn);
  }
  return place_.error(kAccessDenied, Operation::makingNewFileIn);
}

// The rename, then the directory synced so that the new name survives a
// crash of the machine, not only of the program.
Status NewFileReplacement::putInPlace() {
  FileSystem& files = fileSystem();
  int directory = place_.target.directory.handle();
  int err = files.renameAt(directory, tempName_, directory, place_.target.name);
  if (err != 0) return place_.error(dosErrorFromErrno(err, true), Operation::renamingOver);
  tempName_.clear();
  bool opened;
  err = syncDirectory(directory, &opened);
  // A directory that cannot be opened for its sync: in place already,
  // nothing left to undo.
  return err == 0 || !opened ? Status::success() : place_.error(kDiskWriteError);
}

// Bytes written to NUL are discarded.
Status NewFileReplacement::openNullDevice() {
  int err = fileSystem().openAt(kWorkingDirectory, kNullDevice, OpenFor::writing, true, &fd_);
  if (err != 0) return place_.error(dosErrorFromErrno(err, true));
  toNullDevice_ = true;
  return Status::success();
}

Status NewFileReplacement::flushBuffer() {
  if (int err = writeWhole(fd_, buffer_)) {
    int code = dosErrorFromErrno(err, true);
    return place_.error(code == kAccessDenied ? code : kDiskWriteError);
  }
  buffer_.clear();
  return Status::success();
}

Status NewFileReplacement::write(std::string_view bytes) {
  if (fd_ < 0) return place_.error(kDiskWriteError);
  buffer_.append(bytes);
  if (buffer_.size() < kWriteBufferSize) return Status::success();
  return flushBuffer();
}

// The temporary name, if any, stays on a failure for abandon() to remove.
Status NewFileReplacement::commit() {
  if (fd_ < 0) return place_.error(kDiskWriteError);
  Status status = flushBuffer();
  if (status.ok() && !toNullDevice_) status = keepModeAndSync();
  // A file without a name is renamed into place as soon as it has one, so
  // that its temporary name lives for two system calls only.
  bool linked = status.ok() && unnamed_;
  if (linked) status = nameNewFile();
  if (linked && status.ok()) status = putInPlace();
  int closed = fileSystem().close(fd_);
  fd_ = -1;
  if (status.ok() && closed != 0) status = place_.error(kDiskWriteError);
  if (status.ok() && !toNullDevice_ && !linked) status = putInPlace();
  if (status.ok()) tempName_.clear();
  return status;
}

void NewFileReplacement::abandon() {
  FileSystem& files = fileSystem();
  if (fd_ >= 0) files.close(fd_);
  fd_ = -1;
  if (!tempName_.empty()) files.removeAt(place_.target.directory.handle(), tempName_);
  tempName_.clear();
  buffer_.clear();
  toNullDevice_ = unnamed_ = false;
}

// A replacement's new file: made without a name, named once it is whole and
// on the disk, renamed over the old file, all in the target's directory.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/name_lookup.h"
#include "platform/path_walk.h"
#include "platform/process_setup.h"
#include "platform/recovery_notes.h"
#include "platform/replacement_file.h"
#include "platform/whole_file.h"

namespace {

constexpr int kNameAttempts = 100;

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

Status ReplacementFile::openNewFile() {
  FileSystem& files = fileSystem();
  // The name a file without a name is linked by goes through /proc.
  if (newFile_ == NewFile::unnamedFirst && files.mayAccessAt(kWorkingDirectory, "/proc/self/fd", X_OK) == 0) {
    int err = files.openAt(target_.directory.handle(), ".", OpenFor::newUnnamed, true, &fd_);
    if (err == 0) {
      unnamed_ = true;
      return lockNewFile();
    }
    if (!noUnnamedFiles(err)) return error(dosErrorFromErrno(err, true), Operation::makingNewFileIn);
  }
  return openNamedFile(0);
}

// The fallback: a named file beside the old one, removed on every failure
// this program sees (but not after kill -9).
Status ReplacementFile::openNamedFile(int attempt) {
  std::string name = temporaryName(target_.name);
  int err = fileSystem().openAt(target_.directory.handle(), name, OpenFor::newNamed, false, &fd_);
  if (err == EEXIST && attempt + 1 < kNameAttempts) return openNamedFile(attempt + 1);
  if (err != 0) return error(dosErrorFromErrno(err, true), Operation::makingNewFileIn);
  tempName_ = name;
  if (int given = target_.sideFiles.giveAway(fd_)) return error(dosErrorFromErrno(given, true));
  return lockNewFile();
}

// While the new file lives it is locked, so that no other run takes it for
// litter. A file system without locks gives every run the same answer, and
// no sweep removes anything there; a lock someone else already holds on a
// file just made means it is not ours alone.
Status ReplacementFile::lockNewFile() {
  int err = fileSystem().tryLock(fd_);
  if (err == EWOULDBLOCK) return error(kAccessDenied);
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

// A new file an earlier run was killed with before it was renamed: ours (a
// regular file of one link, owned as side files are, platform/
// replacement_target.h), and not locked, as it would be by a run that is
// still writing it. One under the name's pattern that is not ours is left
// with a warning.
// The directory's names are read for it, unless a lookup in this run read
// them already and the directory is unchanged since (a crowded data
// directory that is the bulletin's too): litter is older than the run.
void ReplacementFile::removeLitter() {
  if (!target_.sideFiles.allowed) return;
  FileSystem& files = fileSystem();
  int directory = target_.directory.handle();
  std::vector<std::string> litter;
  const DirectoryListing* kept = keptNames(target_.directory);
  if (kept && kept->unchanged(directory)) {
    kept->forEachName([&](std::string_view entry) {
      if (isTemporaryName(entry, target_.name)) litter.emplace_back(entry);
    });
  } else {
    int listing;
    if (files.openAt(directory, ".", OpenFor::listing, true, &listing) != 0) return;
    files.readNames(listing, [&](const char* entry) {
      if (isTemporaryName(entry, target_.name)) litter.emplace_back(entry);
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
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || !target_.sideFiles.owns(info.st_uid)) {
      noteRecovery(RecoveryNote::kNotOursLeft, PathWalk::placeHostPath(target_.directory, name));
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
Status ReplacementFile::keepModeAndSync() {
  FileSystem& files = fileSystem();
  mode_t mode;
  if (target_.exists) {
    const struct stat& old = target_.old;
    mode = old.st_mode & 0777;
    if (old.st_uid != runUser() || old.st_gid != runGroup()) {
      files.changeOwner(fd_, old.st_uid, old.st_gid);
    }
  } else {
    mode = 0666 & ~files.creationMask();
  }
  if (files.changeMode(fd_, mode) != 0 || files.sync(fd_) != 0) return error(kDiskWriteError);
  return Status::success();
}

// Links the file without a name to a temporary name beside the target; only
// a whole file is ever seen under a name.
Status ReplacementFile::nameNewFile() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporaryName(target_.name);
    int err = fileSystem().linkUnnamed(fd_, target_.directory.handle(), name);
    if (err == 0) {
      tempName_ = name;
      unnamed_ = false;
      return Status::success();
    }
    if (err != EEXIST) return error(dosErrorFromErrno(err, true), Operation::makingNewFileIn);
  }
  return error(kAccessDenied, Operation::makingNewFileIn);
}

// The rename, then the directory synced so that the new name survives a
// crash of the machine, not only of the program.
Status ReplacementFile::putInPlace() {
  FileSystem& files = fileSystem();
  int directory = target_.directory.handle();
  int err = files.renameAt(directory, tempName_, directory, target_.name);
  if (err != 0) return error(dosErrorFromErrno(err, true), Operation::renamingOver);
  tempName_.clear();
  bool opened;
  err = syncDirectory(directory, &opened);
  // A directory that cannot be opened for its sync: in place already,
  // nothing left to undo.
  return err == 0 || !opened ? Status::success() : error(kDiskWriteError);
}

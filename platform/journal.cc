#include "platform/journal.h"

#include <cerrno>
#include <cstdint>

#include "platform/file_system.h"
#include "platform/path_walk.h"
#include "platform/recovery_notes.h"
#include "platform/whole_file.h"

namespace {

constexpr std::string_view kHeader = "VARNO redo journal\n";
constexpr std::string_view kTrailer = "end of journal\n";
// The numbers' line: three numbers of at most 20 digits, two spaces and
// the line end.
constexpr size_t kMostNumbersLine = 3 * 20 + 3;
constexpr uint64_t kMostJournalSize = kHeader.size() + kMostNumbersLine + kMostJournalledBytes + kTrailer.size();

struct Journal {
  uint64_t device = 0, inode = 0;
  std::string_view newBytes;
};

std::string journalBytes(const struct stat& file, std::string_view newBytes) {
  std::string bytes(kHeader);
  bytes += std::to_string(static_cast<uint64_t>(file.st_dev)) + " " + std::to_string(static_cast<uint64_t>(file.st_ino)) +
           " " + std::to_string(newBytes.size()) + "\n";
  bytes += newBytes;
  bytes += kTrailer;
  return bytes;
}

// A number of decimal digits only (no sign, no space), that fits in 64
// bits, ended by the separator; the text is taken up to and past it.
bool takeNumber(std::string_view* text, char separator, uint64_t* number) {
  size_t end = text->find(separator);
  if (end == 0 || end == std::string_view::npos || end > 20) return false;
  uint64_t value = 0;
  for (char c : text->substr(0, end)) {
    if (c < '0' || c > '9') return false;
    if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, uint64_t(c - '0'), &value)) {
      return false;
    }
  }
  *number = value;
  text->remove_prefix(end + 1);
  return true;
}

// A whole journal: the header, the numbers, exactly as many new bytes as
// they say, the trailer and nothing after it.
bool parseJournal(std::string_view bytes, Journal* journal) {
  if (!bytes.starts_with(kHeader)) return false;
  bytes.remove_prefix(kHeader.size());
  uint64_t size;
  if (!takeNumber(&bytes, ' ', &journal->device) || !takeNumber(&bytes, ' ', &journal->inode) ||
      !takeNumber(&bytes, '\n', &size)) {
    return false;
  }
  if (size > kMostJournalledBytes || bytes.size() != size + kTrailer.size()) return false;
  if (!bytes.substr(size).starts_with(kTrailer)) return false;
  journal->newBytes = bytes.substr(0, size);
  return true;
}

// The journal's bytes, when it is provably a file of ours: *ours false
// for anything else at its name.
int readOurJournal(const DirectoryHandle& directory, const std::string& journal, const SideFiles& sideFiles,
                   const struct stat& seen, bool* ours, std::string* bytes) {
  FileSystem& files = fileSystem();
  *ours = false;
  if (!S_ISREG(seen.st_mode) || seen.st_nlink != 1 || !sideFiles.owns(seen.st_uid) ||
      static_cast<uint64_t>(seen.st_size) > kMostJournalSize) {
    return 0;
  }
  int handle;
  int err = files.openAt(directory.handle(), journal, OpenFor::reading, false, &handle);
  if (err == ELOOP || err == ENOENT) return 0;  // no longer what was looked at
  if (err != 0) return err;
  struct stat opened;
  err = files.status(handle, &opened);
  bool same = err == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino && S_ISREG(opened.st_mode) &&
              opened.st_nlink == 1 && opened.st_uid == seen.st_uid;
  if (same) err = readAtMost(handle, kMostJournalSize + 1, bytes);
  files.close(handle);
  if (err != 0) return err;
  *ours = same && bytes->size() <= kMostJournalSize;
  return 0;
}

// Whether the file's bytes, of which no more than the new ones' length is
// read, are a proper prefix of them (nothing at all among them): what a
// rewrite cut off in the middle leaves.
int cutOffBefore(int handle, std::string_view newBytes, bool* cutOff) {
  *cutOff = false;
  std::string bytes;
  if (int err = readAtMost(handle, newBytes.size(), &bytes)) return err;
  *cutOff = bytes.size() < newBytes.size() && newBytes.starts_with(bytes);
  return 0;
}

}  // namespace

std::string journalName(const std::string& name) { return name + "-journal"; }

int writeJournal(const DirectoryHandle& directory, const std::string& name, const struct stat& file,
                 std::string_view newBytes, const SideFiles& sideFiles) {
  FileSystem& files = fileSystem();
  std::string journal = journalName(name);
  int handle;
  int err = files.openAt(directory.handle(), journal, OpenFor::newNamed, false, &handle);
  if (err != 0) return err;
  err = sideFiles.giveAway(handle);
  if (err == 0) err = writeWhole(handle, journalBytes(file, newBytes));
  if (err == 0) err = files.sync(handle);
  int closed = files.close(handle);
  if (err == 0) err = closed;
  if (err == 0) err = syncDirectory(directory.handle());
  if (err != 0) files.removeAt(directory.handle(), journal);
  return err;
}

int removeJournal(const DirectoryHandle& directory, const std::string& name) {
  return fileSystem().removeAt(directory.handle(), journalName(name));
}

int recoverFromJournal(const DirectoryHandle& directory, const std::string& name, int handle,
                       const struct stat& file, int writeHandle, const SideFiles& sideFiles) {
  FileSystem& files = fileSystem();
  std::string journal = journalName(name);
  std::string hostPath = PathWalk::placeHostPath(directory, journal);
  struct stat seen;
  int err = files.statusAt(directory.handle(), journal, &seen);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  bool ours = false;
  std::string bytes;
  if (sideFiles.allowed && (err = readOurJournal(directory, journal, sideFiles, seen, &ours, &bytes)) != 0) {
    return err;
  }
  if (!ours) {
    noteRecovery(RecoveryNote::kNotOursLeft, hostPath);
    return 0;
  }
  Journal parsed;
  bool whole = parseJournal(bytes, &parsed);
  if (whole && (parsed.device != static_cast<uint64_t>(file.st_dev) ||
                parsed.inode != static_cast<uint64_t>(file.st_ino))) {
    noteRecovery(RecoveryNote::kNotOursLeft, hostPath);  // another file's
    return 0;
  }
  bool cutOff = false;
  if (whole && (err = cutOffBefore(handle, parsed.newBytes, &cutOff)) != 0) return err;
  if (cutOff && writeHandle < 0) return EACCES;
  if (cutOff && (err = rewriteWhole(writeHandle, parsed.newBytes)) != 0) return err;
  // A journal that cannot be removed now is stale from here on: the file
  // holds what it is to hold.
  if (files.removeAt(directory.handle(), journal) == 0 && !cutOff) {
    noteRecovery(RecoveryNote::kStaleRemoved, hostPath);
  }
  return 0;
}

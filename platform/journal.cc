#include "platform/journal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"

namespace {

constexpr std::string_view kHeader = "VARNO journal\n";
constexpr std::string_view kTrailer = "\nend of journal\n";

std::string journalBytes(const struct stat& file, std::string_view oldBytes) {
  char numbers[80];
  std::snprintf(numbers, sizeof numbers, "%llu %llu %zu\n", static_cast<unsigned long long>(file.st_dev),
                static_cast<unsigned long long>(file.st_ino), oldBytes.size());
  std::string bytes(kHeader);
  bytes += numbers;
  bytes += oldBytes;
  bytes += kTrailer;
  return bytes;
}

int writeAll(int handle, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    size_t wrote;
    int err = fileSystem().write(handle, bytes.data() + done, bytes.size() - done, &wrote);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (wrote == 0) return ENOSPC;
    done += wrote;
  }
  return 0;
}

int readAll(int handle, std::string* bytes) {
  char block[1 << 14];
  for (;;) {
    size_t got;
    int err = fileSystem().read(handle, block, sizeof block, &got);
    if (err == EINTR) continue;
    if (err != 0 || got == 0) return err;
    bytes->append(block, got);
  }
}

int syncDirectory(int directory) {
  FileSystem& files = fileSystem();
  int listing;
  int err = files.openAt(directory, ".", OpenFor::listing, true, &listing);
  if (err != 0) return err;
  err = files.sync(listing);
  files.close(listing);
  return err == EINVAL || err == EROFS ? 0 : err;
}

// The old bytes of a whole journal of the file, or false.
bool oldBytesOf(std::string_view journal, const struct stat& file, std::string* oldBytes) {
  if (!journal.starts_with(kHeader) || !journal.ends_with(kTrailer)) return false;
  journal.remove_prefix(kHeader.size());
  journal.remove_suffix(kTrailer.size());
  size_t lineEnd = journal.find('\n');
  if (lineEnd == std::string_view::npos) return false;
  unsigned long long device, inode;
  size_t size;
  std::string numbers(journal.substr(0, lineEnd));
  if (std::sscanf(numbers.c_str(), "%llu %llu %zu", &device, &inode, &size) != 3) return false;
  journal.remove_prefix(lineEnd + 1);
  if (device != file.st_dev || inode != file.st_ino || size != journal.size()) return false;
  oldBytes->assign(journal);
  return true;
}

// The file's bytes replaced by bytes and synced, under its lock.
int putBack(int directory, const std::string& name, const struct stat& file, std::string_view bytes) {
  FileSystem& files = fileSystem();
  int handle;
  int err = files.openAt(directory, name, OpenFor::readWrite, false, &handle);
  if (err != 0) return err;
  struct stat opened;
  err = files.status(handle, &opened);
  if (err == 0 && (opened.st_ino != file.st_ino || opened.st_dev != file.st_dev)) err = EACCES;
  while (err == 0 && (err = files.lock(handle)) == EINTR) {
  }
  if (err == 0) err = files.truncate(handle, 0);
  for (size_t done = 0; err == 0 && done < bytes.size();) {
    size_t wrote;
    err = files.writeAt(handle, bytes.data() + done, bytes.size() - done, done, &wrote);
    if (err == EINTR) err = 0;
    else if (err == 0 && wrote == 0) err = ENOSPC;
    done += wrote;
  }
  if (err == 0) err = files.sync(handle);
  int closed = files.close(handle);
  return err != 0 ? err : closed;
}

}  // namespace

std::string journalName(const std::string& name) { return name + "-journal"; }

int writeJournal(int directory, const std::string& name, const struct stat& file, std::string_view oldBytes) {
  FileSystem& files = fileSystem();
  std::string journal = journalName(name);
  files.removeAt(directory, journal);  // one left by a run that never began its rewrite
  int handle;
  int err = files.openAt(directory, journal, OpenFor::newNamed, false, &handle);
  if (err != 0) return err;
  err = writeAll(handle, journalBytes(file, oldBytes));
  if (err == 0) err = files.sync(handle);
  int closed = files.close(handle);
  if (err == 0) err = closed;
  if (err == 0) err = syncDirectory(directory);
  if (err != 0) files.removeAt(directory, journal);
  return err;
}

int removeJournal(int directory, const std::string& name) {
  return fileSystem().removeAt(directory, journalName(name));
}

int recoverFromJournal(int directory, const std::string& name) {
  FileSystem& files = fileSystem();
  std::string journal = journalName(name);
  struct stat info, file;
  int err = files.statusAt(directory, journal, &info);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  // Only a journal of ours: a regular file of one link, its owner the
  // file's or ours.
  if (files.statusAt(directory, name, &file) != 0) return 0;
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1 ||
      (info.st_uid != file.st_uid && info.st_uid != files.effectiveUser())) {
    return 0;
  }
  int handle;
  if ((err = files.openAt(directory, journal, OpenFor::reading, false, &handle)) != 0) return err;
  std::string bytes;
  err = readAll(handle, &bytes);
  files.close(handle);
  if (err != 0) return err;
  std::string oldBytes;
  if (oldBytesOf(bytes, file, &oldBytes) && (err = putBack(directory, name, file, oldBytes)) != 0) return err;
  return files.removeAt(directory, journal);
}

#include "platform/journal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/process_setup.h"
#include "platform/whole_file.h"

namespace {

constexpr std::string_view kHeader = "VARNO journal\n";
constexpr std::string_view kTrailer = "\nend of journal\n";

// FNV-1a over the bytes: enough to tell the new bytes from any other
// content the file can be left with.
uint64_t hashOf(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
  return hash;
}

struct Header {
  unsigned long long device = 0, inode = 0, newSize = 0, newHash = 0;
};

std::string journalBytes(const struct stat& file, std::string_view oldBytes, std::string_view newBytes) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%llu %llu %zu %zu %llu\n", static_cast<unsigned long long>(file.st_dev),
                static_cast<unsigned long long>(file.st_ino), oldBytes.size(), newBytes.size(),
                static_cast<unsigned long long>(hashOf(newBytes)));
  std::string bytes(kHeader);
  bytes += numbers;
  bytes += oldBytes;
  bytes += kTrailer;
  return bytes;
}

// The old bytes of a whole journal of the file, and what it says of the
// new ones; false for one that is not whole or not the file's.
bool readJournal(std::string_view journal, const struct stat& file, std::string* oldBytes, Header* header) {
  if (!journal.starts_with(kHeader) || !journal.ends_with(kTrailer)) return false;
  journal.remove_prefix(kHeader.size());
  journal.remove_suffix(kTrailer.size());
  size_t lineEnd = journal.find('\n');
  if (lineEnd == std::string_view::npos) return false;
  size_t oldSize;
  std::string numbers(journal.substr(0, lineEnd));
  if (std::sscanf(numbers.c_str(), "%llu %llu %zu %llu %llu", &header->device, &header->inode, &oldSize,
                  &header->newSize, &header->newHash) != 5) {
    return false;
  }
  journal.remove_prefix(lineEnd + 1);
  if (header->device != file.st_dev || header->inode != file.st_ino || oldSize != journal.size()) return false;
  oldBytes->assign(journal);
  return true;
}

// Whether the file already holds the bytes the journal's rewrite wrote.
bool holdsNewBytes(int directory, const std::string& name, const Header& header) {
  FileSystem& files = fileSystem();
  int handle;
  if (files.openAt(directory, name, OpenFor::reading, false, &handle) != 0) return false;
  std::string bytes;
  int err = readWhole(handle, &bytes);
  files.close(handle);
  return err == 0 && bytes.size() == header.newSize && hashOf(bytes) == header.newHash;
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
  if (err == 0) err = lockWaiting(handle);
  if (err == 0) err = rewriteWhole(handle, bytes);
  int closed = files.close(handle);
  return err != 0 ? err : closed;
}

}  // namespace

std::string journalName(const std::string& name) { return name + "-journal"; }

int writeJournal(int directory, const std::string& name, const struct stat& file, std::string_view oldBytes,
                 std::string_view newBytes) {
  FileSystem& files = fileSystem();
  std::string journal = journalName(name);
  files.removeAt(directory, journal);  // one left by a run that never began its rewrite
  int handle;
  int err = files.openAt(directory, journal, OpenFor::newNamed, false, &handle);
  if (err != 0) return err;
  err = writeWhole(handle, journalBytes(file, oldBytes, newBytes));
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
      (info.st_uid != file.st_uid && info.st_uid != runUser())) {
    return 0;
  }
  int handle;
  if ((err = files.openAt(directory, journal, OpenFor::reading, false, &handle)) != 0) return err;
  std::string bytes;
  err = readWhole(handle, &bytes);
  files.close(handle);
  if (err != 0) return err;
  std::string oldBytes;
  Header header;
  if (readJournal(bytes, file, &oldBytes, &header) && !holdsNewBytes(directory, name, header) &&
      (err = putBack(directory, name, file, oldBytes)) != 0) {
    return err;
  }
  return files.removeAt(directory, journal);
}

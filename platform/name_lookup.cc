#include "platform/name_lookup.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <utility>

#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/host_names.h"

namespace {

// Every directory whose names were read in this run, by device and inode:
// the same directory reached by another path or handle shares them.
std::map<std::pair<dev_t, ino_t>, DirectoryListing>& listings() {
  static std::map<std::pair<dev_t, ino_t>, DirectoryListing> kept;
  return kept;
}

// The kept names of the directory, read now if they never were; *fresh
// tells that they were. nullptr when the directory cannot be read.
DirectoryListing* namesOf(DirectoryHandle& directory, bool* fresh, int* err) {
  *fresh = false;
  if (directory.listing()) return directory.listing();
  struct stat info;
  if ((*err = fileSystem().statusAt(directory.handle(), ".", &info)) != 0) return nullptr;
  auto [place, added] = listings().try_emplace({info.st_dev, info.st_ino});
  // Names kept for a directory that has changed since are read again
  // before a new handle trusts them; so are those of a directory removed
  // since, whose inode another has taken.
  bool read = added || !place->second.unchanged(info);
  if (read && (*err = place->second.read(directory.handle())) != 0) {
    listings().erase(place);
    return nullptr;
  }
  *fresh = read;
  directory.keepListing(&place->second);
  return &place->second;
}

// Tries the kept names' match for name, if it is another spelling than
// those tried already.
int attemptMatch(const DirectoryListing& names, std::string_view name,
                 const std::function<int(const std::string&)>& attempt, std::string* spelling) {
  std::string_view match = names.find(name).name;
  if (match.empty() || match == *spelling) return ENOENT;
  spelling->assign(match);
  return attempt(*spelling);
}

}  // namespace

const DirectoryListing* keptNames(const DirectoryHandle& directory) {
  if (directory.listing()) return directory.listing();
  struct stat info;
  if (fileSystem().statusAt(directory.handle(), ".", &info) != 0) return nullptr;
  auto kept = listings().find({info.st_dev, info.st_ino});
  return kept == listings().end() ? nullptr : &kept->second;
}

int lookUpName(DirectoryHandle& directory, std::string_view name,
               const std::function<int(const std::string&)>& attempt, std::string* spelling) {
  spelling->assign(name);
  if (namesNoFile(name)) return ENOENT;
  // In a directory whose names were read, the name's one spelling is the
  // exact match if there is one, and the match without case if not; a
  // spelling gone since is followed by the name as given.
  std::string first = firstSpelling(directory, name);
  if (first != name) {
    spelling->assign(first);
    int err = attempt(*spelling);
    if (err != ENOENT) return err;
    spelling->assign(name);
  }
  int err = attempt(*spelling);
  if (err != ENOENT) return err;
  bool fresh;
  DirectoryListing* names = namesOf(directory, &fresh, &err);
  if (!names) return err == ENOENT ? ENOENT : err;
  err = attemptMatch(*names, name, attempt, spelling);
  // A match is checked by its attempt; a miss, or a match gone since, is
  // believed only from names that still hold.
  if (err == ENOENT && !fresh && !names->stillHolds(directory.handle())) {
    if ((err = names->read(directory.handle())) != 0) return err;
    err = attemptMatch(*names, name, attempt, spelling);
  }
  if (err == ENOENT) spelling->assign(name);
  return err;
}

std::string firstSpelling(const DirectoryHandle& directory, std::string_view name) {
  if (DirectoryListing* kept = directory.listing()) {
    DirectoryListing::Spelling one = kept->find(name);
    if (!one.name.empty() && !one.several) return std::string(one.name);
  }
  return std::string(name);
}

void forgetKeptNames() { listings().clear(); }

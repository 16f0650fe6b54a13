#include "common/directory_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "common/directory_listing.h"

namespace files_host {
namespace {

// Every directory listed in this run, by its host path.
std::map<std::string, DirectoryListing>& listings() {
  static std::map<std::string, DirectoryListing> kept;
  return kept;
}

// The listing's match for name, and its status: 0, ENOENT when there is
// none, or the errno of the match's stat.
int answer(const DirectoryListing& listing, const std::string& directory, std::string_view name,
           std::string* found, struct stat* info) {
  std::string_view match = listing.find(name);
  if (match.empty()) return ENOENT;
  found->assign(match);
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += match;
  return stat(path.c_str(), info) == 0 ? 0 : errno;
}

}  // namespace

int findIgnoringCase(const std::string& directory, std::string_view name, std::string* found,
                     struct stat* info) {
  const char* path = directory.empty() ? "." : directory.c_str();
  found->clear();
  auto [place, added] = listings().try_emplace(directory);
  DirectoryListing& listing = place->second;
  int err = added ? listing.read(path) : 0;
  if (err == 0) err = answer(listing, directory, name, found, info);
  // A match is checked by its stat; a miss, or a match gone since, is
  // believed only from a listing that still holds.
  if (err == ENOENT && !added && !listing.stillHolds(path)) {
    found->clear();
    err = listing.read(path);
    if (err == 0) err = answer(listing, directory, name, found, info);
  }
  return err;
}

}  // namespace files_host

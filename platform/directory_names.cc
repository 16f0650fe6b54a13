#include "platform/directory_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "platform/directory_listing.h"
#include "platform/host_file.h"

namespace host_file {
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
  std::string_view match = listing.find(name).name;
  if (match.empty()) return ENOENT;
  found->assign(match);
  return stat(joinPath(directory, match).c_str(), info) == 0 ? 0 : errno;
}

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

// The one spelling of name a kept listing of directory holds, or "".
std::string_view onlySpelling(const std::string& directory, std::string_view name) {
  auto kept = listings().find(directory);
  if (kept == listings().end()) return {};
  DirectoryListing::Spelling spelling = kept->second.find(name);
  return spelling.several ? std::string_view() : spelling.name;
}

}  // namespace

int lookUpName(const std::string& directory, std::string_view name, std::string* host,
               struct stat* info) {
  // In a listed directory the name's one spelling is the exact match if
  // there is one, and the match without case if there is not.
  std::string_view spelling = onlySpelling(directory, name);
  if (!spelling.empty()) {
    *host = joinPath(directory, spelling);
    if (stat(host->c_str(), info) == 0) return 0;
  }
  *host = joinPath(directory, name);
  if (stat(host->c_str(), info) == 0) return 0;
  if (errno != ENOENT) return errno;
  std::string found;
  int err = findIgnoringCase(directory, name, &found, info);
  if (!found.empty()) *host = joinPath(directory, found);
  return err;
}

}  // namespace host_file

#include "common/directory_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <vector>

namespace files_host {
namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool equalFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (folded(a[i]) != folded(b[i])) return false;
  }
  return true;
}

uint32_t foldedHash(std::string_view name) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (char c : name) hash = (hash ^ static_cast<uint8_t>(folded(c))) * 16777619u;
  return hash;
}

// One directory's names, each spelling without case once (the first in
// byte order of the names that share it), in an open hash table over one
// block of name bytes: no allocation per name, whatever the directory holds.
class Listing {
 public:
  int read(const char* path, const struct stat& directory);
  bool describes(const struct stat& directory) const {
    return directory.st_dev == device_ && directory.st_ino == inode_ &&
           directory.st_mtim.tv_sec == changed_.tv_sec && directory.st_mtim.tv_nsec == changed_.tv_nsec;
  }
  bool settled() const { return settled_; }
  std::string_view find(std::string_view name) const {
    size_t mask = slots_.size() - 1;
    for (size_t i = foldedHash(name) & mask; slots_[i] != 0; i = (i + 1) & mask) {
      if (equalFolded(nameAt(slots_[i] - 1), name)) return nameAt(slots_[i] - 1);
    }
    return {};
  }

 private:
  std::string_view nameAt(uint32_t start) const { return std::string_view(names_.data() + start); }
  void insert(uint32_t start);

  std::string names_;            // every name, each followed by a NUL
  std::vector<uint32_t> slots_;  // a name's start + 1, or 0 for a free slot
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec changed_{};
  bool settled_ = false;
};

int Listing::read(const char* path, const struct stat& directory) {
  DIR* dir = opendir(path);
  if (!dir) return errno;
  names_.clear();
  std::vector<uint32_t> starts;
  while (dirent* entry = readdir(dir)) {
    starts.push_back(static_cast<uint32_t>(names_.size()));
    names_.append(entry->d_name).push_back('\0');
  }
  closedir(dir);
  size_t capacity = 16;  // at most half full
  while (capacity < 2 * starts.size()) capacity *= 2;
  slots_.assign(capacity, 0);
  for (uint32_t start : starts) insert(start);
  device_ = directory.st_dev;
  inode_ = directory.st_ino;
  changed_ = directory.st_mtim;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  settled_ = now.tv_sec - changed_.tv_sec > kSettleSeconds;
  return 0;
}

void Listing::insert(uint32_t start) {
  std::string_view name = nameAt(start);
  size_t mask = slots_.size() - 1;
  for (size_t i = foldedHash(name) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      slots_[i] = start + 1;
      return;
    }
    std::string_view held = nameAt(slots_[i] - 1);
    if (equalFolded(held, name)) {
      if (name < held) slots_[i] = start + 1;
      return;
    }
  }
}

// Every directory listed in this run, by its host path.
std::map<std::string, Listing>& listings() {
  static std::map<std::string, Listing> kept;
  return kept;
}

bool exists(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

int findIgnoringCase(const std::string& directory, std::string_view name, std::string* found) {
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat info;
  if (stat(path, &info) != 0) return errno;
  auto [place, added] = listings().try_emplace(directory);
  Listing& listing = place->second;
  bool fresh = added || !listing.describes(info);
  std::string_view match;
  if (!fresh) match = listing.find(name);
  // An unsettled listing may lack a name made since, or hold one gone since.
  if (!fresh && !listing.settled() && (match.empty() || !exists(directory, match))) fresh = true;
  if (fresh) {
    if (int err = listing.read(path, info)) {
      listings().erase(place);
      return err;
    }
    match = listing.find(name);
  }
  if (match.empty()) return ENOENT;
  found->assign(match);
  return 0;
}

}  // namespace files_host

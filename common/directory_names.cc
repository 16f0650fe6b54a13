#include "common/directory_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace files_host {
namespace {

// Upper case for ASCII letters only, without a branch: bit 5 off for a-z.
char folded(char c) { return static_cast<char>(c & ~((c >= 'a' && c <= 'z') << 5)); }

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
  // Reads the directory ("." for the current one); 0 or the errno.
  int read(const char* path);
  // Whether a miss may be believed: the directory is as it was when read,
  // and it was read long enough after its last change.
  bool stillHolds(const char* path) const {
    struct stat directory;
    return settled_ && stat(path, &directory) == 0 && directory.st_dev == device_ &&
           directory.st_ino == inode_ && directory.st_mtim.tv_sec == changed_.tv_sec &&
           directory.st_mtim.tv_nsec == changed_.tv_nsec;
  }
  std::string_view find(std::string_view name) const {
    if (slots_.empty()) return {};  // never read, or the first read failed
    uint32_t hash = foldedHash(name);
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
      if (hashOf(slots_[i]) == hash && equalFolded(nameAt(startOf(slots_[i])), name)) {
        return nameAt(startOf(slots_[i]));
      }
    }
    return {};
  }

 private:
  // Each name is held as its length byte (NAME_MAX is 255), then its bytes.
  std::string_view nameAt(uint32_t start) const {
    return std::string_view(names_.data() + start + 1, static_cast<uint8_t>(names_[start]));
  }
  void insertAll();
  void insert(uint32_t start, uint32_t hash);
  // A slot holds the hash of a name above its start + 1, or 0 when free:
  // names with another hash are passed by without reading them.
  static uint64_t slotOf(uint32_t hash, uint32_t start) { return uint64_t{hash} << 32 | (start + 1); }
  static uint32_t hashOf(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
  static uint32_t startOf(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }

  std::string names_;
  std::vector<uint64_t> slots_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec changed_{};
  bool settled_ = false;
};

int Listing::read(const char* path) {
  struct stat directory;
  if (stat(path, &directory) != 0) return errno;
  DIR* dir = opendir(path);
  if (!dir) return errno;
  names_.clear();
  // A directory's size is about that of its entries: room for the names.
  names_.reserve(static_cast<size_t>(directory.st_size));
  size_t count = 0;
  while (dirent* entry = readdir(dir)) {
    size_t length = std::strlen(entry->d_name);
    names_.push_back(static_cast<char>(length));
    names_.append(entry->d_name, length);
    ++count;
  }
  closedir(dir);
  size_t capacity = 16;  // at most half full
  while (capacity < 2 * count) capacity *= 2;
  slots_.assign(capacity, 0);
  insertAll();
  device_ = directory.st_dev;
  inode_ = directory.st_ino;
  changed_ = directory.st_mtim;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  settled_ = now.tv_sec - changed_.tv_sec > kSettleSeconds;
  return 0;
}

// The names go in a few at a time: their slots are asked of memory first,
// so that a table larger than the caches is not waited on once per name.
void Listing::insertAll() {
  constexpr int kAhead = 16;
  size_t mask = slots_.size() - 1;
  for (size_t next = 0; next < names_.size();) {
    uint32_t starts[kAhead], hashes[kAhead];
    int held = 0;
    for (; held < kAhead && next < names_.size(); ++held) {
      starts[held] = static_cast<uint32_t>(next);
      hashes[held] = foldedHash(nameAt(starts[held]));
      __builtin_prefetch(&slots_[hashes[held] & mask]);
      next += 1 + static_cast<uint8_t>(names_[next]);
    }
    for (int i = 0; i < held; ++i) insert(starts[i], hashes[i]);
  }
}

void Listing::insert(uint32_t start, uint32_t hash) {
  std::string_view name = nameAt(start);
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      slots_[i] = slotOf(hash, start);
      return;
    }
    if (hashOf(slots_[i]) != hash) continue;
    std::string_view held = nameAt(startOf(slots_[i]));
    if (equalFolded(held, name)) {
      if (name < held) slots_[i] = slotOf(hash, start);
      return;
    }
  }
}

// Every directory listed in this run, by its host path.
std::map<std::string, Listing>& listings() {
  static std::map<std::string, Listing> kept;
  return kept;
}

// The listing's match for name, and its status: 0, ENOENT when there is
// none, or the errno of the match's stat.
int answer(const Listing& listing, const std::string& directory, std::string_view name,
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
  Listing& listing = place->second;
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

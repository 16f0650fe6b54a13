#include "platform/directory_listing.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/file_system.h"
#include "platform/host_names.h"

namespace {

// foldedCase() on eight bytes at once: a byte whose low seven bits are at least
// 'a' gets its top bit from adding 0x1F, one above 'z' from adding 0x05;
// bytes with the top bit set are no ASCII letters.
uint64_t foldedWord(uint64_t bytes) {
  constexpr uint64_t kTop = 0x8080808080808080ull;
  uint64_t low = bytes & ~kTop;
  uint64_t letters = (low + 0x1F1F1F1F1F1F1F1Full) & ~(low + 0x0505050505050505ull) & ~bytes & kTop;
  return bytes ^ (letters >> 2);
}

// Mixes eight more bytes into a hash: the multiply carries every bit
// upwards, the shift brings the top half back down.
uint64_t mixed(uint64_t hash, uint64_t bytes) {
  hash = (hash ^ bytes) * 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 32);
}

// A hash of the name as foldedCase() spells it, eight bytes a step: 100,000 names
// go through it each time a crowded directory is read.
uint32_t foldedHash(std::string_view name) {
  uint64_t hash = name.size() * 0x9E3779B97F4A7C15ull;
  size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    uint64_t bytes;
    std::memcpy(&bytes, name.data() + at, 8);
    hash = mixed(hash, foldedWord(bytes));
  }
  // The last bytes: the name's last eight, of which those already mixed in
  // are shifted out, or one by one in a name shorter than eight.
  uint64_t rest = 0;
  size_t left = name.size() - at;
  if (left > 0 && name.size() >= 8) {
    std::memcpy(&rest, name.data() + name.size() - 8, 8);
    rest >>= 8 * (8 - left);
  } else {
    for (size_t i = 0; i < left; ++i) rest |= uint64_t{static_cast<uint8_t>(name[at + i])} << (8 * i);
  }
  hash = mixed(mixed(hash, foldedWord(rest)), 0xC4CEB9FE1A85EC53ull);
  return static_cast<uint32_t>(hash);
}

}  // namespace

int DirectoryListing::read(int directory) {
  FileSystem& files = fileSystem();
  struct stat info;
  int names;
  int err = files.statusAt(directory, ".", &info);
  if (err == 0) err = files.openAt(directory, ".", OpenFor::listing, true, &names);
  if (err != 0) return err;
  names_.clear();
  // A directory's size is about that of its entries: room for the names.
  names_.reserve(static_cast<size_t>(info.st_size));
  size_t count = 0;
  bool tooMany = false;
  err = files.readNames(names, [&](const char* name) {
    size_t length = std::strlen(name);
    if (tooMany || names_.size() + 1 + length >= kSeveral) {  // past what a slot can hold
      tooMany = true;
      return;
    }
    names_.push_back(static_cast<char>(length));
    names_.append(name, length);
    ++count;
  });
  files.close(names);
  if (err == 0 && tooMany) err = ENOMEM;
  if (err != 0) {
    names_.clear();
    slots_.clear();
    return err;
  }
  size_t capacity = 16;  // at most half full
  while (capacity < 2 * count) capacity *= 2;
  slots_.assign(capacity, 0);
  insertAll();
  device_ = info.st_dev;
  inode_ = info.st_ino;
  changed_ = info.st_mtim;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  settled_ = now.tv_sec - changed_.tv_sec > kSettleSeconds;
  return 0;
}

// The names go in a few at a time: their slots are asked of memory first,
// so that a table larger than the caches is not waited on once per name.
void DirectoryListing::insertAll() {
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

void DirectoryListing::insert(uint32_t start, uint32_t hash) {
  std::string_view name = nameAt(start);
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      slots_[i] = slotOf(hash, start, false);
      return;
    }
    if (hashOf(slots_[i]) != hash) continue;
    std::string_view held = nameAt(startOf(slots_[i]));
    if (equalIgnoringCase(held, name)) {
      slots_[i] = slotOf(hash, name < held ? start : startOf(slots_[i]), true);
      return;
    }
  }
}

bool DirectoryListing::stillHolds(int handle) const { return settled_ && unchanged(handle); }

bool DirectoryListing::unchanged(int handle) const {
  struct stat directory;
  return fileSystem().statusAt(handle, ".", &directory) == 0 && unchanged(directory);
}

bool DirectoryListing::unchanged(const struct stat& directory) const {
  return directory.st_dev == device_ && directory.st_ino == inode_ && directory.st_mtim.tv_sec == changed_.tv_sec &&
         directory.st_mtim.tv_nsec == changed_.tv_nsec;
}

DirectoryListing::Spelling DirectoryListing::find(std::string_view name) const {
  if (slots_.empty()) return {};  // never read, or the first read failed
  uint32_t hash = foldedHash(name);
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
    if (hashOf(slots_[i]) == hash && equalIgnoringCase(nameAt(startOf(slots_[i])), name)) {
      return {nameAt(startOf(slots_[i])), severalOf(slots_[i])};
    }
  }
  return {};
}

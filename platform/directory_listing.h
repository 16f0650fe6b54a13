// One directory's names, read at once and kept, for the lookups without
// regard to case of the platform layer (see platform/name_lookup.h).
#ifndef VARNO_PLATFORM_DIRECTORY_LISTING_H
#define VARNO_PLATFORM_DIRECTORY_LISTING_H

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One directory's names, each spelling without case once (the first in
// byte order of the names that share it), in an open hash table over one
// block of name bytes: no allocation per name, whatever the directory holds.
class DirectoryListing {
 public:
  // Reads the names of the directory a handle is open on (or
  // kWorkingDirectory); 0 or the errno. A directory that cannot be read
  // leaves what was read before.
  int read(int directory);
  // Whether a miss may be believed: the directory is as it was when read,
  // and it was read more than kSettleSeconds after its last change (a
  // change in the same tick of the file system's clock keeps the time).
  bool stillHolds(int directory) const;
  // Whether the directory is the one read, unchanged since: then every name
  // older than the read is among those kept.
  bool unchanged(int directory) const;
  // The same for a status of the directory taken already.
  bool unchanged(const struct stat& directory) const;
  static constexpr int kSettleSeconds = 2;
  // The first name in byte order that matches name without regard to ASCII
  // case, or "" when none does (or the directory was never read), and
  // whether other names match too.
  struct Spelling {
    std::string_view name;
    bool several = false;
  };
  Spelling find(std::string_view name) const;
  // Every name as it was read, in the directory's order.
  template <typename Take>
  void forEachName(Take take) const {
    for (uint32_t at = 0; at < names_.size(); at += 1 + static_cast<uint8_t>(names_[at])) take(nameAt(at));
  }

 private:
  // Each name is held as its length byte (NAME_MAX is 255), then its bytes.
  std::string_view nameAt(uint32_t start) const {
    return std::string_view(names_.data() + start + 1, static_cast<uint8_t>(names_[start]));
  }
  void insertAll();
  void insert(uint32_t start, uint32_t hash);
  // A slot holds the hash of a name, whether other names share its
  // spelling without case, and its start + 1 (below 2^31); 0 is a free
  // slot. Names with another hash are passed by without reading them.
  static constexpr uint32_t kSeveral = 0x80000000u;
  static uint64_t slotOf(uint32_t hash, uint32_t start, bool several) {
    return uint64_t{hash} << 32 | (several ? kSeveral : 0) | (start + 1);
  }
  static uint32_t hashOf(uint64_t slot) { return static_cast<uint32_t>(slot >> 32); }
  static uint32_t startOf(uint64_t slot) { return (static_cast<uint32_t>(slot) & ~kSeveral) - 1; }
  static bool severalOf(uint64_t slot) { return (slot & kSeveral) != 0; }

  std::string names_;
  std::vector<uint64_t> slots_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec changed_{};
  bool settled_ = false;
};

#endif

// The look at the whole tree before and after a run (fuzz_support.h). Left
// out of the coverage: it is the oracle's, and steers by nothing in the
// input.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

// The names and lines of the last look before, by the hash of the path,
// sorted; and the names a look after found changed.
std::vector<std::pair<uint64_t, uint64_t>>& linesBefore() {
  static std::vector<std::pair<uint64_t, uint64_t>> kept;
  return kept;
}

// Their strings are assigned, not made anew, so that a path of more than
// 15 bytes allocates nothing once one as long was kept.
std::vector<std::pair<std::string, bool>>& changedNames() {
  static std::vector<std::pair<std::string, bool>> kept;
  return kept;
}

}  // namespace

bool TreeBefore::isOutside(const std::string& path) {
  std::string_view first = std::string_view(path).substr(0, path.find('/', 1));
  return first == "/outside" || first == "/dev" || first == "/proc";
}

// The root's own line, with the timed lines of every name outside.
uint64_t TreeBefore::outsideHash(MemoryFileSystem& files, uint64_t below) {
  struct stat root;
  files.statusOf("/", &root);
  uint64_t hash = static_cast<uint64_t>(root.st_mtim.tv_nsec) ^ root.st_mode ^ uint64_t{root.st_uid} << 32;
  return hash * 31 + below;
}

TreeBefore::TreeBefore(MemoryFileSystem& files) {
  std::vector<std::pair<uint64_t, uint64_t>>& before = linesBefore();
  before.clear();
  uint64_t outside = 0;
  files.eachNameLines("/", [&](const std::string& path, uint64_t line, uint64_t timedLine) {
    before.emplace_back(std::hash<std::string>{}(path), line);
    if (isOutside(path)) outside = outside * 31 + timedLine;
  });
  std::sort(before.begin(), before.end());
  outside_ = outsideHash(files, outside);
}

TreeBefore::Now TreeBefore::look(MemoryFileSystem& files) {
  const std::vector<std::pair<uint64_t, uint64_t>>& before = linesBefore();
  std::vector<std::pair<std::string, bool>>& changed = changedNames();
  size_t changes = 0;
  size_t stillThere = 0;
  uint64_t outside = 0;
  files.eachNameLines("/", [&](const std::string& path, uint64_t line, uint64_t timedLine) {
    if (isOutside(path)) outside = outside * 31 + timedLine;
    uint64_t name = std::hash<std::string>{}(path);
    auto was = std::lower_bound(before.begin(), before.end(), std::pair<uint64_t, uint64_t>(name, 0));
    bool isNew = was == before.end() || was->first != name;
    stillThere += !isNew;
    if (!isNew && was->second == line) return;
    if (changes == changed.size()) changed.emplace_back();
    changed[changes].first.assign(path);
    changed[changes++].second = isNew;
  });
  Now now;
  now.outsideAsBefore = outsideHash(files, outside) == outside_;
  now.nothingGone = stillThere == before.size();
  now.treeAsBefore = now.nothingGone && changes == 0;
  now.changed = std::span(changed.data(), changes);
  return now;
}


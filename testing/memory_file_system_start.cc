// MemoryFileSystem's start state for fuzz targets, and the look at every
// name that takes no map.
#include <functional>
#include <string>

#include "testing/memory_file_system.h"
#include "testing/memory_file_system_nodes.h"

void MemoryFileSystem::keepAsStart() {
  start_ = std::make_unique<Start>();
  start_->nodes.reserve(nodes_.size());
  for (const auto& node : nodes_) start_->nodes.push_back(*node);
  start_->here = here_;
  start_->herePath = herePath_;
  start_->user = user_;
  start_->group = group_;
  start_->mask = mask_;
  start_->nextInode = nextInode_;
  start_->clock = clock_;
}

// A node made since is dropped with every name of it, but kept aside to be
// made anew, with the room of its bytes; those kept get their bytes, names
// and links back by assignment, which reuses what they hold.
void MemoryFileSystem::backToStart() {
  handles_.clear();
  openHandles_ = 0;
  while (nodes_.size() > start_->nodes.size()) {
    spare_.push_back(std::move(nodes_.back()));
    nodes_.pop_back();
  }
  for (size_t i = 0; i < nodes_.size(); ++i) *nodes_[i] = start_->nodes[i];
  here_ = start_->here;
  herePath_ = start_->herePath;
  user_ = start_->user;
  group_ = start_->group;
  mask_ = start_->mask;
  nextInode_ = start_->nextInode;
  clock_ = start_->clock;
  calls_ = 0;
  crashIn_ = -1;
  down_ = false;
}

namespace {

uint64_t mixed(uint64_t hash, uint64_t value) {
  hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

}  // namespace

void MemoryFileSystem::eachName(const std::string& path,
                                const std::function<void(const std::string& path, uint64_t line)>& take,
                                bool withTimes) {
  eachNameLines(path, [&](const std::string& name, uint64_t line, uint64_t timedLine) {
    take(name, withTimes ? timedLine : line);
  });
}

void MemoryFileSystem::eachNameLines(
    const std::string& path, const std::function<void(const std::string& path, uint64_t line, uint64_t timedLine)>& take) {
  Found found;
  if (walk(here_, path, true, false, &found) != 0 || !found.node || !found.node->isDirectory()) return;
  std::string below = path == "/" ? "" : path;
  below.reserve(256);
  eachNameBelow(*found.node, &below, take);
}

void MemoryFileSystem::eachNameBelow(const Node& directory, std::string* path,
                                     const std::function<void(const std::string&, uint64_t, uint64_t)>& take) {
  size_t length = path->size();
  for (const auto& [name, node] : directory.entries) {
    struct stat info;
    fillStatus(*node, &info);
    uint64_t line = mixed(info.st_mode, uint64_t{info.st_uid} << 32 | info.st_gid);
    line = mixed(mixed(mixed(line, info.st_nlink), static_cast<uint64_t>(info.st_size)),
                 std::hash<std::string>{}(node->bytes));
    uint64_t timedLine = mixed(mixed(line, static_cast<uint64_t>(node->changed.tv_sec)), node->changed.tv_nsec);
    path->append("/").append(name);
    take(*path, line, timedLine);
    if (node->isDirectory()) eachNameBelow(*node, path, take);
    path->resize(length);
  }
}

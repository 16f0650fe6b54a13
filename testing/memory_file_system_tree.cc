// MemoryFileSystem's tree: the walk of a path, the permission bits, the
// set-up and inspection calls of tests, and what a crash leaves.
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "testing/memory_file_system.h"
#include "testing/memory_file_system_nodes.h"
#include "platform/host_names.h"

namespace {

constexpr int kMostLinks = 40;  // as the kernel: more is taken for a loop

// Each instance its own device, so that two in one process never share an
// inode number.
dev_t nextDevice() {
  // Counts up from 1 for the life of the process, so the first file system gets minor number 1,
  // the second 2, and the pair of st_dev and st_ino tells their nodes apart although each hands
  // out its own inode numbers.
  static dev_t devices = 0;
  return makedev(240, ++devices);
}

// Throws rather than returning an error. Being noreturn, it lets the set-up calls go on using a
// Found right after the check, without another branch.
[[noreturn]] void cannotSetUp(const char* what, const std::string& path) {
  throw std::runtime_error(std::string("MemoryFileSystem: cannot ") + what + " " + path);
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() : device_(nextDevice()), clock_{1704067200, 0} {
  uid_t user = user_;
  gid_t group = group_;
  user_ = 0;
  group_ = 0;
  // The user and group are 0 while the tree is made, because newNode() takes a node's owner from
  // them. here_ has to be set before the first makeDirectory() or setUpPlace(), which both read
  // it.
  root_ = here_ = newNode(S_IFDIR, 0755);
  // The root is its own parent, so ".." in "/" stays there and the walk needs no special case.
  root_->parent = root_;
  settle(root_);
  makeDirectory("/proc/self/fd", 0555);
  makeDirectory("/dev");
  makeDirectory("/tmp", 01777);
  Found null = setUpPlace("/dev/null", false);
  addName(null.directory, null.name, newNode(S_IFCHR, 0666), true);
  settle(null.directory);
  user_ = user;
  group_ = group;
}

// Defined here and not in the class's header because destroying the owned nodes needs their
// complete type, which only the nodes header gives.
MemoryFileSystem::~MemoryFileSystem() = default;

// Gives a node no name and no synced state: links is 0 until addName() counts one, and until
// settle() a crash finds nothing kept for it. nodes_ holds pointers, so the address returned stays
// good when the vector grows.
MemoryFileSystem::Node* MemoryFileSystem::newNode(mode_t type, mode_t mode) {
  if (spare_.empty()) {
    nodes_.push_back(std::make_unique<Node>());
  } else {
    nodes_.push_back(std::move(spare_.back()));
    spare_.pop_back();
    renew(nodes_.back().get());
  }
  Node* node = nodes_.back().get();
  node->type = type;
  node->mode = mode & 07777;
  node->inode = nextInode_++;
  node->owner = user_;
  node->group = group_;
  touch(node);
  return node;
}

// A spare node as a new one, but for the room its bytes had.
void MemoryFileSystem::renew(Node* node) {
  // The strings are moved out first because assigning a fresh Node would replace their buffers.
  // They are moved back and then cleared, which empties them but keeps the room for the next file.
  std::string bytes = std::move(node->bytes);
  std::string syncedBytes = std::move(node->syncedBytes);
  *node = Node{};
  node->bytes = std::move(bytes);
  node->bytes.clear();
  node->syncedBytes = std::move(syncedBytes);
  node->syncedBytes.clear();
}

// The clock moves on with every change, so that no two changes share a
// time and a directory read before a change never looks unchanged after it.
void MemoryFileSystem::touch(Node* node) {
  // The nanoseconds carry into the seconds: after 5 s and 999999999 ns comes 6 s and 0 ns.
  if (++clock_.tv_nsec == 1000000000) {
    clock_.tv_nsec = 0;
    ++clock_.tv_sec;
  }
  node->changed = clock_;
}

// Links on the way are walked from the directory they lie in; the last
// name is followed only when asked. `asked`: the walk is the program's and
// needs search permission in every directory it passes.
int MemoryFileSystem::walk(Node* at, std::string_view path, bool followLast, bool asked, Found* found, int depth) {
  // A result of 0 does not mean that the last name exists. For "a/b" with no b in a, found holds
  // a, "b" and nullptr, which is what a caller about to make b needs; with no a the walk returns
  // ENOENT. Callers must therefore test found->node as well.
  if (path.empty()) return ENOENT;
  if (path.size() >= PATH_MAX) return ENAMETOOLONG;
  if (path.front() == '/') at = root_;
  size_t begin = path.find_first_not_of('/');
  if (begin == std::string_view::npos) {
    *found = Found{at, ".", at};
    return 0;
  }
  while (begin != std::string_view::npos) {
    size_t end = std::min(path.find('/', begin), path.size());
    std::string_view name = path.substr(begin, end - begin);
    // Skips to the next name now, so that runs of slashes and slashes at the end add no names. In
    // "//a//b/" the first name starts at 2 and the next at 5; after b nothing but a slash is left,
    // so begin is npos and b is the last name.
    begin = path.find_first_not_of('/', end);
    bool last = begin == std::string_view::npos;
    if (name.size() > NAME_MAX) return ENAMETOOLONG;
    if (!at->isDirectory()) return ENOTDIR;
    if (asked && !allows(*at, X_OK)) return EACCES;
    bool itself = name == "." || name == "..";
    Node* next = name == "." ? at : name == ".." ? at->parent : nullptr;
    if (!itself) {
      // The map compares with std::less<>, so the string_view is looked up without making a string
      // of it.
      auto entry = at->entries.find(name);
      if (entry != at->entries.end()) next = entry->second;
    }
    if (next && next->type == S_IFLNK && (!last || followLast)) {
      // Each link inside a link's text walks one level deeper. A link that leads to itself reaches
      // depth 40 and ends in ELOOP instead of recursing without end.
      if (depth >= kMostLinks) return ELOOP;
      Found target;
      // Relative text starts at the directory holding the link; absolute text goes to the root by
      // itself. If the link is the last name, the target's place becomes the result, even with a
      // null node, so that a file made through a dangling link lands where the link points.
      if (int err = walk(at, next->bytes, true, asked, &target, depth + 1)) return err;
      if (last) {
        *found = std::move(target);
        return 0;
      }
      next = target.node;
    }
    if (last) {
      *found = itself ? Found{next, ".", next} : Found{at, std::string(name), next};
      return 0;
    }
    // Also reached by a link on the way whose target does not exist, since target.node is then
    // null.
    if (!next) return ENOENT;
    at = next;
  }
  return 0;
}

// An absolute name never looks at the handle, so the number passed as directory matters only for
// relative names.
int MemoryFileSystem::start(int directory, const std::string& name, Node** node) {
  if (!name.empty() && name.front() == '/') {
    *node = root_;
  } else if (directory == kWorkingDirectory) {
    *node = here_;
  } else {
    Handle* open;
    if (int err = handleOf(directory, &open)) return err;
    *node = open->node;
  }
  return 0;
}

// The way in for walks on the program's behalf: search permission is checked here, while the
// set-up and inspection calls walk with asked false. A name with a NUL inside is turned away
// before the walk, as no C string could carry it.
int MemoryFileSystem::find(int directory, const std::string& name, bool followLast, Found* found) {
  if (name.find('\0') != std::string::npos) return ENOENT;
  Node* from;
  if (int err = start(directory, name, &from)) return err;
  return walk(from, name, followLast, true, found);
}

// Root may read and write anything, and search any directory, but run only
// what some user may run.
bool MemoryFileSystem::allows(const Node& node, int what) const {
  what &= 7;
  if (user_ == 0) return !(what & X_OK) || node.isDirectory() || (node.mode & 0111) != 0;
  // Just one class of bits counts, the first that fits: an owner is refused by mode 0077 even
  // though everybody else is let in. For mode 0640 and a member of the group, 0640 >> 3 ends in 4,
  // so reading is allowed and writing is not.
  mode_t bits = node.owner == user_ ? node.mode >> 6 : node.group == group_ ? node.mode >> 3 : node.mode;
  return (static_cast<int>(bits) & what) == what;
}

// Adding or taking away a name needs write and search permission in the
// directory; in a sticky one, taking away another user's name needs the
// directory to be ours.
bool MemoryFileSystem::mayChangeEntry(const Node& directory, const Node* entry) const {
  // entry is the node whose name goes away, or nullptr when a name is added, in which case the
  // sticky bit has no say.
  if (!allows(directory, W_OK | X_OK)) return false;
  if (!entry || !(directory.mode & S_ISVTX) || user_ == 0) return true;
  return entry->owner == user_ || directory.owner == user_;
}

void MemoryFileSystem::fillStatus(const Node& node, struct stat* info) const {
  *info = {};
  info->st_dev = device_;
  info->st_ino = node.inode;
  info->st_mode = node.type | node.mode;
  info->st_nlink = node.links;
  if (node.isDirectory()) {
    // Directories do not use node.links: their count is 2 plus one for the ".." of each directory
    // inside, so one with three subdirectories and any number of files reports 5.
    info->st_nlink = 2;
    for (const auto& entry : node.entries) info->st_nlink += entry.second->isDirectory();
  }
  info->st_uid = node.owner;
  info->st_gid = node.group;
  info->st_size = node.isDirectory() ? 4096 : static_cast<off_t>(node.bytes.size());
  if (node.type == S_IFCHR) info->st_rdev = makedev(1, 3);
  info->st_blksize = 4096;
  // Rounds up to blocks of 512 bytes: a size of 1 or 512 gives 1 block, 513 gives 2, and 0 gives
  // none.
  info->st_blocks = (info->st_size + 511) / 512;
  info->st_atim = info->st_mtim = info->st_ctim = node.changed;
}

// With lasting false, the names of the last sync are put aside before the change. Set-up calls
// pass true and settle the directory afterwards, so they need no copy. The name must be free: a
// node already under it would not have its links counted down.
void MemoryFileSystem::addName(Node* directory, const std::string& name, Node* node, bool lasting) {
  if (!lasting) keepSyncedEntries(directory);
  directory->entries[name] = node;
  if (node->isDirectory()) {
    node->parent = directory;
  } else {
    ++node->links;
  }
  touch(directory);
}

// A missing name changes nothing, not even the clock. The node itself stays in nodes_, and a
// dropped directory keeps its parent pointer, which pathOf() relies on to find that the parent no
// longer lists it.
void MemoryFileSystem::dropName(Node* directory, const std::string& name, bool lasting) {
  auto entry = directory->entries.find(name);
  if (entry == directory->entries.end()) return;
  if (!lasting) keepSyncedEntries(directory);
  if (!entry->second->isDirectory()) --entry->second->links;
  directory->entries.erase(entry);
  touch(directory);
}

// What the last sync kept, copied aside before the first change since.
void MemoryFileSystem::keepSyncedBytes(Node* file) {
  // Must run before the bytes change. A false flag means the copy is already there, and copying
  // again would overwrite the synced bytes with later ones.
  if (!file->bytesSynced) return;
  file->syncedBytes = file->bytes;
  file->bytesSynced = false;
}

void MemoryFileSystem::keepSyncedEntries(Node* directory) {
  // For example, after a sync with the name a, adding b copies {a} and clears the flag; adding c
  // then returns here, and a crash still goes back to {a}.
  if (!directory->entriesSynced) return;
  directory->syncedEntries = directory->entries;
  directory->entriesSynced = false;
}

// What a crash of the machine now would keep of node.
void MemoryFileSystem::settle(Node* node) {
  // A true flag says that the live bytes or names are themselves the synced ones, so the old
  // copies can go. This covers the one node alone: a new file outlasts a crash only if the
  // directory with its name is settled too.
  node->bytesSynced = true;
  node->syncedBytes.clear();
  node->syncedMode = node->mode;
  node->syncedOwner = node->owner;
  node->syncedGroup = node->group;
  node->entriesSynced = true;
  node->syncedEntries.clear();
}

void MemoryFileSystem::setUser(uid_t user, gid_t group) {
  user_ = user;
  group_ = group;
}

int MemoryFileSystem::setWorkingDirectory(const std::string& path) {
  Found found;
  int err = walk(here_, path, true, false, &found);
  if (err == 0 && !found.node) err = ENOENT;
  if (err == 0 && !found.node->isDirectory()) err = ENOTDIR;
  if (err != 0) return err;
  here_ = found.node;
  // Kept as a path with its links resolved, because crash() has to look the directory up again in
  // whatever tree is left.
  herePath_ = pathOf(here_);
  return 0;
}

std::string MemoryFileSystem::workingDirectory() {
  if (enter() != 0) return "";
  return pathOf(here_);
}

// A directory's path from its parents, "" when it is no longer in the tree.
std::string MemoryFileSystem::pathOf(Node* directory) {
  std::string path;
  // Nodes do not know their names, so each step searches the parent's entries for the pointer. For
  // /tmp/a the path grows from "/a" to "/tmp/a"; for the root the loop does not run and the result
  // is "/".
  for (Node* node = directory; node != root_; node = node->parent) {
    const std::string* name = nullptr;
    for (const auto& entry : node->parent->entries) {
      if (entry.second == node) name = &entry.first;
    }
    if (!name) return "";
    path = "/" + *name + path;
  }
  return path.empty() ? "/" : path;
}

// The directory a set-up path lies in (made, with those above it, when
// asked), its last name, and what that name holds now.
MemoryFileSystem::Found MemoryFileSystem::setUpPlace(const std::string& path, bool makeAbove) {
  size_t slash = path.find_last_of('/');
  // "a" lies in ".", "/a" in "/" and "/x/a" in "/x". The view points into path, so no copy is made
  // unless directories must be.
  std::string_view above = slash == std::string::npos ? "." : slash == 0 ? "/" : std::string_view(path).substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Made only when the walk does not find it: most set-ups are beside
  // what is there.
  auto reach = [&](Found* directory) {
    return walk(here_, above, true, false, directory) == 0 && directory->node && directory->node->isDirectory();
  };
  Found directory;
  bool reached = reach(&directory);
  if (!reached && makeAbove) {
    makeDirectory(std::string(above));
    reached = reach(&directory);
  }
  if (!reached || name.empty() || name == "." || name == "..") cannotSetUp("reach", path);
  // Looked up directly and not by a walk, so a link under the last name is returned itself.
  // writeFile() therefore refuses a link instead of writing through it.
  auto entry = directory.node->entries.find(name);
  Node* node = entry == directory.node->entries.end() ? nullptr : entry->second;
  return Found{directory.node, name, node};
}

MemoryFileSystem::Node* MemoryFileSystem::setUpNode(const std::string& path) {
  Found found;
  // A link as the last name is not followed, so setOwner() and setMode() change the link and not
  // its target.
  if (walk(here_, path, false, false, &found) != 0 || !found.node) cannotSetUp("find", path);
  return found.node;
}

void MemoryFileSystem::makeDirectory(const std::string& path, mode_t mode) {
  Node* at = !path.empty() && path.front() == '/' ? root_ : here_;
  for (std::string_view name : namesIn(path)) {
    Found next;
    // One name at a time from the directory reached so far, following links, so a path may lead
    // through a link to a directory. Directories already there keep their mode; every one that is
    // made gets the mode given.
    if (walk(at, name, true, false, &next) != 0) cannotSetUp("make the directory", path);
    if (!next.node) {
      next.node = newNode(S_IFDIR, mode);
      settle(next.node);
      addName(next.directory, next.name, next.node, true);
      settle(next.directory);
    }
    if (!next.node->isDirectory()) cannotSetUp("make the directory", path);
    at = next.node;
  }
}

void MemoryFileSystem::writeFile(const std::string& path, std::string_view bytes, mode_t mode) {
  Found place = setUpPlace(path, true);
  if (place.node && place.node->type != S_IFREG) cannotSetUp("write", path);
  if (!place.node) {
    place.node = newNode(S_IFREG, mode);
    addName(place.directory, place.name, place.node, true);
    settle(place.directory);
  }
  // No keepSyncedBytes() first, since settle() below makes the new bytes the synced ones. An
  // existing file keeps its mode, and its other names see the new bytes too.
  place.node->bytes.assign(bytes);
  touch(place.node);
  settle(place.node);
}

void MemoryFileSystem::makeLink(const std::string& path, const std::string& text) {
  Found place = setUpPlace(path, true);
  if (place.node) cannotSetUp("make the link", path);
  Node* link = newNode(S_IFLNK, 0777);
  link->bytes = text;
  settle(link);
  addName(place.directory, place.name, link, true);
  settle(place.directory);
}

void MemoryFileSystem::makeHardLink(const std::string& existing, const std::string& path) {
  // Looked up before setUpPlace(), so that a missing file throws before any directory has been
  // made for the new name.
  Node* node = setUpNode(existing);
  Found place = setUpPlace(path, true);
  if (node->isDirectory() || place.node) cannotSetUp("link", path);
  addName(place.directory, place.name, node, true);
  settle(place.directory);
}

void MemoryFileSystem::setOwner(const std::string& path, uid_t owner, gid_t group) {
  Node* node = setUpNode(path);
  node->owner = owner;
  node->group = group;
  settle(node);
}

void MemoryFileSystem::setMode(const std::string& path, mode_t mode) {
  Node* node = setUpNode(path);
  node->mode = mode & 07777;
  settle(node);
}

void MemoryFileSystem::remove(const std::string& path) {
  Found found;
  // A walk ending in "." gives the directory itself and no name in a parent, so there would be
  // nothing to drop; this also keeps the root from being removed.
  if (walk(here_, path, false, false, &found) != 0 || !found.node || found.name == ".") cannotSetUp("remove", path);
  // Empties the directories below first and counts down the links of everything else, so a file
  // with another name outside the removed tree stays there with the right count.
  std::function<void(Node*)> unlinkAll = [&](Node* directory) {
    for (const auto& [name, node] : directory->entries) {
      if (node->isDirectory()) unlinkAll(node);
      if (!node->isDirectory()) --node->links;
    }
    directory->entries.clear();
    settle(directory);
  };
  if (found.node->isDirectory()) unlinkAll(found.node);
  dropName(found.directory, found.name, true);
  settle(found.directory);
}

bool MemoryFileSystem::readFile(const std::string& path, std::string* bytes) {
  Found found;
  // Links are not followed and count as no file. On failure *bytes is left as it was.
  if (walk(here_, path, false, false, &found) != 0 || !found.node || found.node->type != S_IFREG) return false;
  *bytes = found.node->bytes;
  return true;
}

std::vector<std::string> MemoryFileSystem::names(const std::string& path) {
  Found found;
  std::vector<std::string> names;
  // A file has no entries, so it gives the same empty list as a path that is not there.
  if (walk(here_, path, true, false, &found) != 0 || !found.node) return names;
  for (const auto& entry : found.node->entries) names.push_back(entry.first);
  return names;
}

int MemoryFileSystem::statusOf(const std::string& path, struct stat* info) {
  Found found;
  int err = walk(here_, path, false, false, &found);
  if (err == 0 && !found.node) err = ENOENT;
  if (err == 0) fillStatus(*found.node, info);
  return err;
}

std::map<std::string, std::string> MemoryFileSystem::describe(const std::string& path, bool withTimes) {
  Found found;
  std::map<std::string, std::string> lines;
  if (walk(here_, path, false, false, &found) == 0 && found.node) describeNode(found.node, path, withTimes, &lines);
  return lines;
}

void MemoryFileSystem::describeNode(Node* node, const std::string& path, bool withTimes,
                                    std::map<std::string, std::string>* lines) {
  struct stat info;
  fillStatus(*node, &info);
  // The widest numbers and the time together come to about 120 characters, so length stays inside
  // the buffer and the second snprintf has room. Inode and device are left out, so two trees built
  // apart can still compare equal.
  char line[160];
  int length = std::snprintf(line, sizeof line, "%06o %u:%u %lu %lld %016zx", static_cast<unsigned>(info.st_mode),
                             info.st_uid, info.st_gid, static_cast<unsigned long>(info.st_nlink),
                             static_cast<long long>(info.st_size), std::hash<std::string>{}(node->bytes));
  if (withTimes) {
    std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " %lld.%09ld",
                  static_cast<long long>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec);
  }
  (*lines)[path] = std::string(line) + (node->type == S_IFLNK ? " -> " + node->bytes : "");
  if (!node->isDirectory()) return;
  for (const auto& [name, entry] : node->entries) {
    describeNode(entry, path == "/" ? "/" + name : path + "/" + name, withTimes, lines);
  }
}

namespace {

uint64_t mixed(uint64_t hash, uint64_t value) {
  // A multiplication carries changes only towards the high bits; the shift brings them back down.
  // The result depends on the order in which values are mixed in.
  hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

}  // namespace

uint64_t MemoryFileSystem::fingerprint(const std::string& path, bool withTimes) {
  Found found;
  // 0 stands for a path that leads to nothing. The path itself is not hashed, so equal trees under
  // different names give the same value.
  if (walk(here_, path, false, false, &found) != 0 || !found.node) return 0;
  return fingerprintOf(*found.node, withTimes);
}

uint64_t MemoryFileSystem::fingerprintOf(const Node& node, bool withTimes) {
  uint64_t hash = mixed(node.type | node.mode, uint64_t{node.owner} << 32 | node.group);
  hash = mixed(mixed(hash, node.links), std::hash<std::string>{}(node.bytes));
  if (withTimes) hash = mixed(mixed(hash, static_cast<uint64_t>(node.changed.tv_sec)), node.changed.tv_nsec);
  // The map is sorted by name, so the order in which names were made does not show unless the
  // times are asked for.
  for (const auto& [name, entry] : node.entries) {
    hash = mixed(mixed(hash, std::hash<std::string>{}(name)), fingerprintOf(*entry, withTimes));
  }
  return hash;
}

void MemoryFileSystem::crash() {
  handles_.clear();
  openHandles_ = 0;
  // Counted again from nothing: keepSurvivors() adds one for each name that outlasts the crash.
  // Nodes it does not reach stay in nodes_ with no links.
  for (const auto& node : nodes_) node->links = 0;
  std::vector<Node*> seen{root_};
  keepSurvivors(root_, &seen);
  Found here;
  // Falls back to the root when the working directory's path did not survive or no longer leads to
  // a directory.
  here_ = walk(root_, herePath_, true, false, &here) == 0 && here.node && here.node->isDirectory() ? here.node : root_;
  crashIn_ = -1;
  down_ = true;
}

// The names of the directory's last sync, and of each file what its last
// sync held. A directory kept by two names (moved, and both sides synced
// apart) stays under the first only.
void MemoryFileSystem::keepSurvivors(Node* directory, std::vector<Node*>* seen) {
  directory->mode = directory->syncedMode;
  directory->owner = directory->syncedOwner;
  directory->group = directory->syncedGroup;
  // If the names have not changed since the sync, this copies them to syncedEntries, so the loop
  // below can read from there in both cases. A directory that was never synced ends up empty.
  keepSyncedEntries(directory);
  directory->entries.clear();
  for (const auto& [name, node] : directory->syncedEntries) {
    if (node->isDirectory() && std::find(seen->begin(), seen->end(), node) != seen->end()) continue;
    directory->entries[name] = node;
    if (node->isDirectory()) {
      node->parent = directory;
      seen->push_back(node);
      keepSurvivors(node, seen);
      continue;
    }
    ++node->links;
    // A file with two surviving names comes by twice. The first visit restores the bytes and sets
    // the flag; without it, the second would replace them with the copy just cleared. Its links
    // are still counted once per name.
    if (!node->bytesSynced) node->bytes = node->syncedBytes;
    node->bytesSynced = true;
    node->syncedBytes.clear();
    node->mode = node->syncedMode;
    node->owner = node->syncedOwner;
    node->group = node->syncedGroup;
  }
  directory->entriesSynced = true;
  directory->syncedEntries.clear();
}

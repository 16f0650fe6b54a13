// The inside of MemoryFileSystem, for its own .cc files only: the nodes of
// the tree, the open handles, where a walk ends and the start state. The
// class's header names them without their members, so this header needs
// nothing of the class.
#ifndef VARNO_TESTING_MEMORY_FILE_SYSTEM_NODES_H
#define VARNO_TESTING_MEMORY_FILE_SYSTEM_NODES_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include <functional>
#include <map>
#include <string>
#include <vector>

// A file, directory, link or device. Directories hold their entries by
// pointer; the file system owns every node, so a file whose last name is
// gone lives on while a handle holds it, as on the machine.
struct MemoryNode {
  mode_t type = S_IFREG;  // S_IFREG, S_IFDIR, S_IFLNK or S_IFCHR
  mode_t mode = 0;        // the permission bits, set-id and sticky among them
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;      // names in the tree, for all but directories
  timespec changed{};
  std::string bytes;      // a file's bytes, a link's text
  std::map<std::string, MemoryNode*, std::less<>> entries;  // a directory's names
  MemoryNode* parent = nullptr;          // a directory's "..", itself for "/"
  bool unnamed = false;                  // made without a name, not linked yet

  // What a crash leaves: as of the last sync. The bytes and names only
  // when they have changed since (bytesSynced, entriesSynced false), so
  // that a sync copies nothing: one in a fuzz target's set-up after every
  // name would copy the directory's names each time.
  std::string syncedBytes;
  mode_t syncedMode = 0;
  uid_t syncedOwner = 0;
  gid_t syncedGroup = 0;
  std::map<std::string, MemoryNode*, std::less<>> syncedEntries;
  bool bytesSynced = false;
  bool entriesSynced = false;

  bool isDirectory() const { return type == S_IFDIR; }
};

struct MemoryHandle {
  MemoryNode* node = nullptr;
  bool reads = false;
  bool writes = false;
  bool pathOnly = false;  // a directory to look names up in: no reads, no sync
  uint64_t offset = 0;
};

// Where a walk ended: the directory and the last name in it, and the node
// by that name (nullptr when there is none). A walk to "." or ".." names
// the directory itself, with name ".".
struct MemoryFound {
  MemoryNode* directory = nullptr;
  std::string name;
  MemoryNode* node = nullptr;
};

// What backToStart() puts back: every node as it was, by value, into the
// same place, so that the pointers between them still hold.
struct MemoryStart {
  std::vector<MemoryNode> nodes;
  MemoryNode* here = nullptr;
  std::string herePath;
  uid_t user = 0;
  gid_t group = 0;
  mode_t mask = 0;
  ino_t nextInode = 0;
  timespec clock{};
};

#endif

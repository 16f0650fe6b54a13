// MemoryFileSystem's answers to the seam's calls, each the errno Linux
// gives for the same call with the flags of platform/file_system_posix.cc.
#include <cerrno>
#include <algorithm>
#include <cstring>

#include "testing/memory_file_system.h"
#include "testing/memory_file_system_nodes.h"

namespace {

// A write may end exactly here and no further: at offset 2^40 - 1 one byte fits and two give
// EFBIG.
constexpr uint64_t kLargestFile = uint64_t{1} << 40;

bool cut(const std::string& name) { return name.find('\0') != std::string::npos; }

}  // namespace

// Every call that reaches the files is counted, and answers EIO once the
// machine is down.
int MemoryFileSystem::enter() {
  // While the machine is down a call is neither counted nor moves the countdown to the next crash.
  if (down_) return EIO;
  ++calls_;
  // After crashAfterCalls(2) two calls go through (finding 2, then 1); the third finds 0 and
  // crashes. That third call is counted in calls_ although it does nothing. A negative value means
  // no crash is due.
  if (crashIn_ >= 0 && crashIn_-- == 0) {
    crash();
    return EIO;
  }
  return 0;
}

// A handle's number is its slot in handles_ plus 3; a slot without a node
// is free.
int MemoryFileSystem::handleOf(int handle, Handle** open) {
  // Handle 5 is slot 2. A number below 3 wraps to a huge slot here, so the next line tests the
  // handle itself first. The pointer given out goes into handles_ and holds only until an open
  // makes the vector grow.
  size_t slot = static_cast<size_t>(handle) - 3;
  if (handle < 3 || slot >= handles_.size() || !handles_[slot].node) return EBADF;
  *open = &handles_[slot];
  return 0;
}

// The lowest number free, as open() gives.
int MemoryFileSystem::place(Handle open) {
  size_t slot = 0;
  while (slot < handles_.size() && handles_[slot].node) ++slot;
  // A freed slot is taken before the vector grows: with 3, 4 and 5 open and 4 closed, the next
  // open gets 4 again.
  if (slot == handles_.size()) handles_.emplace_back();
  handles_[slot] = open;
  ++openHandles_;
  return static_cast<int>(slot) + 3;
}

int MemoryFileSystem::openAt(int directory, const std::string& name, OpenFor what, bool followLinks,
                             int* handle) {
  *handle = -1;
  if (int err = enter()) return err;
  Handle open;
  int err;
  if (what == OpenFor::newNamed || what == OpenFor::newUnnamed) {
    err = openNew(directory, name, what, &open);
  } else {
    Found found;
    err = find(directory, name, followLinks, &found);
    if (err == 0) err = openExisting(found, what, &open);
  }
  // A handle is placed only after all checks passed, so a refused open takes no slot and leaves
  // *handle at -1.
  if (err == 0) *handle = place(open);
  return err;
}

// A link as the last name is ELOOP, but for a directory asked for, which it
// is not (ENOTDIR); a directory opened for writing is EISDIR before any
// permission is asked.
int MemoryFileSystem::openExisting(const Found& found, OpenFor what, Handle* open) {
  Node* node = found.node;
  if (!node) return ENOENT;
  bool wantsDirectory = what == OpenFor::lookUp || what == OpenFor::listing;
  if (node->type == S_IFLNK) return wantsDirectory ? ENOTDIR : ELOOP;
  if (wantsDirectory && !node->isDirectory()) return ENOTDIR;
  if (node->isDirectory() && (what == OpenFor::readWrite || what == OpenFor::writing)) return EISDIR;
  open->node = node;
  switch (what) {
    // A look-up asks no permission of the directory itself. Its handle still answers status(), but
    // reading, writing, listing, syncing, locking and changing mode or owner give EBADF.
    case OpenFor::lookUp: open->pathOnly = true; return 0;
    case OpenFor::listing:
    case OpenFor::reading: open->reads = true; return allows(*node, R_OK) ? 0 : EACCES;
    case OpenFor::readWrite: open->reads = open->writes = true; return allows(*node, R_OK | W_OK) ? 0 : EACCES;
    // The bytes stay as they are: opening for writing does not truncate.
    default: open->writes = true; return allows(*node, W_OK) ? 0 : EACCES;
  }
}

// newNamed never follows a link (O_CREAT | O_EXCL): any name there is
// EEXIST. newUnnamed makes a file in the directory it names, with no name.
int MemoryFileSystem::openNew(int directory, const std::string& name, OpenFor what, Handle* open) {
  Found found;
  bool named = what == OpenFor::newNamed;
  // A link in the last place is not followed for a new name, so even a link to nothing counts as
  // taken. For an unnamed file the name is that of the directory to make it in, so there a link is
  // followed and found.node is the parent.
  if (int err = find(directory, name, !named, &found)) return err;
  Node* in = named ? found.directory : found.node;
  if (named && found.node) return EEXIST;
  if (!in) return ENOENT;
  if (!in->isDirectory()) return ENOTDIR;
  if (!mayChangeEntry(*in, nullptr)) return EACCES;
  // The mask may take away bits the handle itself does not need: with the mask 0277 the file gets
  // 0400, yet this handle writes, because writes go by open->writes and not by the mode.
  Node* file = newNode(S_IFREG, 0600 & ~mask_);
  if (named) {
    addName(in, found.name, file);
  } else {
    // Lets linkUnnamed give the file its first name although it has no links.
    file->unnamed = true;
  }
  open->node = file;
  open->writes = true;
  return 0;
}

int MemoryFileSystem::close(int handle) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  *open = Handle{};
  --openHandles_;
  return 0;
}

// The errno of a read (or a write) on the handle, before any byte moves.
int MemoryFileSystem::mayTransfer(const Handle& open, bool reading) {
  // A directory opened for listing has reads set and so gets EISDIR on a read; a write to it stops
  // here with EBADF, since no directory is opened for writing.
  if (open.pathOnly || !(reading ? open.reads : open.writes)) return EBADF;
  return open.node->isDirectory() ? EISDIR : 0;
}

int MemoryFileSystem::readFrom(Handle* open, void* into, size_t size, uint64_t offset, size_t* done) {
  *done = 0;
  if (int err = mayTransfer(*open, true)) return err;
  const std::string& held = open->node->bytes;
  // Asking 8 bytes at offset 6 of a 10-byte file gives 4. At or past the end, and on the null
  // device, *done stays 0 without an error, which means end of file.
  if (open->node->type == S_IFREG && offset < held.size()) *done = std::min<uint64_t>(size, held.size() - offset);
  if (*done > 0) std::memcpy(into, held.data() + offset, *done);
  return 0;
}

// The null device takes every byte and keeps none.
int MemoryFileSystem::writeTo(Handle* open, const void* bytes, size_t size, uint64_t offset, size_t* done) {
  *done = 0;
  if (int err = mayTransfer(*open, false)) return err;
  Node* node = open->node;
  if (node->type == S_IFCHR) {
    *done = size;
    return 0;
  }
  // Subtracting from the limit, instead of adding offset and size, keeps huge values from wrapping
  // round to a small sum.
  if (offset > kLargestFile || size > kLargestFile - offset) return EFBIG;
  // Must come before the bytes change: a crash goes back to what the last sync held, and the lines
  // below overwrite it.
  keepSyncedBytes(node);
  // A gap is filled with zeros: 2 bytes at offset 5 of a 3-byte file make it 7 long, with zeros at
  // 3 and 4.
  if (node->bytes.size() < offset + size) node->bytes.resize(offset + size);
  if (size > 0) std::memcpy(node->bytes.data() + offset, bytes, size);
  *done = size;
  touch(node);
  return 0;
}

int MemoryFileSystem::read(int handle, void* buffer, size_t size, size_t* done) {
  *done = 0;
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  int err = readFrom(open, buffer, size, open->offset, done);
  // *done is 0 after an error, so a failed read does not move the offset.
  open->offset += *done;
  return err;
}

// Leaves the handle's own offset alone, so it can be mixed with read().
int MemoryFileSystem::readAt(int handle, void* buffer, size_t size, uint64_t offset, size_t* done) {
  *done = 0;
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  return readFrom(open, buffer, size, offset, done);
}

int MemoryFileSystem::write(int handle, const void* bytes, size_t size, size_t* done) {
  *done = 0;
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  int err = writeTo(open, bytes, size, open->offset, done);
  open->offset += *done;
  return err;
}

int MemoryFileSystem::writeAt(int handle, const void* bytes, size_t size, uint64_t offset, size_t* done) {
  *done = 0;
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  return writeTo(open, bytes, size, offset, done);
}

int MemoryFileSystem::truncate(int handle, uint64_t size) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  // A path-only handle is EBADF; one not open for writing, or not on a regular file, is EINVAL.
  if (open->pathOnly) return EBADF;
  if (!open->writes || open->node->type != S_IFREG) return EINVAL;
  if (size > kLargestFile) return EFBIG;
  keepSyncedBytes(open->node);
  // Grows with zeros as well as shrinks. The handle's offset does not follow: after 10 bytes
  // written and a truncate to 0, the next write() lands at offset 10 behind 10 zeros.
  open->node->bytes.resize(size);
  touch(open->node);
  return 0;
}

// A file's sync keeps its bytes, mode and owner; a directory's, its names.
int MemoryFileSystem::sync(int handle) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  if (open->pathOnly) return EBADF;
  if (open->node->type == S_IFCHR) return EINVAL;
  // For a new file to last through a crash, its directory must be synced as well: the file's own
  // sync does not keep its name.
  settle(open->node);
  return 0;
}

int MemoryFileSystem::status(int handle, struct stat* info) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  fillStatus(*open->node, info);
  return 0;
}

int MemoryFileSystem::statusAt(int directory, const std::string& name, struct stat* info) {
  Found found;
  if (int err = enter()) return err;
  // The last name is not followed, so a link gives its own status.
  if (int err = find(directory, name, false, &found)) return err;
  if (!found.node) return ENOENT;
  fillStatus(*found.node, info);
  return 0;
}

int MemoryFileSystem::readLinkAt(int directory, const std::string& name, std::string* text) {
  Found found;
  if (int err = enter()) return err;
  if (int err = find(directory, name, false, &found)) return err;
  if (!found.node) return ENOENT;
  if (found.node->type != S_IFLNK) return EINVAL;
  *text = found.node->bytes;
  return 0;
}

int MemoryFileSystem::readNames(int directory, const std::function<void(const char*)>& take) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(directory, &open)) return err;
  if (open->pathOnly) return EBADF;
  if (!open->node->isDirectory()) return ENOTDIR;
  take(".");
  take("..");
  // Read permission was asked when the handle was opened for listing and is not asked again here.
  for (const auto& entry : open->node->entries) take(entry.first.c_str());
  return 0;
}

int MemoryFileSystem::mayAccessAt(int directory, const std::string& name, int what) {
  Found found;
  if (int err = enter()) return err;
  if (int err = find(directory, name, false, &found)) return err;
  if (!found.node) return ENOENT;
  // The name exists by now, which is all F_OK asks. A link is judged by itself, not by what it
  // points to.
  return what == F_OK || allows(*found.node, what) ? 0 : EACCES;
}

int MemoryFileSystem::linkUnnamed(int handle, int directory, const std::string& name) {
  Handle* open;
  Found found;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  Node* file = open->node;
  if (file->isDirectory()) return EPERM;
  // Having no links is not enough to refuse: a file from newUnnamed has none and may get a name,
  // but one whose last name was removed cannot come back.
  if (file->links == 0 && !file->unnamed) return ENOENT;
  if (int err = find(directory, name, false, &found)) return err;
  if (found.node) return EEXIST;
  if (!mayChangeEntry(*found.directory, nullptr)) return EACCES;
  addName(found.directory, found.name, file);
  // From now on the links alone decide: once its last name is removed, another call gives ENOENT.
  file->unnamed = false;
  return 0;
}

int MemoryFileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) {
  Found source, target;
  if (int err = enter()) return err;
  // Both names are checked before either is looked up, so a zero byte in the target gives ENOENT
  // even when the source is fine.
  if (cut(from) || cut(to)) return ENOENT;
  if (int err = find(fromDirectory, from, false, &source)) return err;
  if (!source.node) return ENOENT;
  if (int err = find(toDirectory, to, false, &target)) return err;
  if (source.name == "." || target.name == ".") return EBUSY;
  return moveAt(source, target);
}

// The checks in the kernel's order: a directory into itself, the same file
// by both names, each side's permission, then the kinds of the two.
int MemoryFileSystem::moveAt(const Found& source, const Found& target) {
  Node* moved = source.node;
  if (moved->isDirectory()) {
    // Climbs from the target's directory to the root. Moving /a to /a/b/c meets /a on the way; the
    // move would cut that branch off from the root.
    for (Node* at = target.directory; at != root_; at = at->parent) {
      if (at == moved) return EINVAL;
    }
  }
  // Two hard links to one file: the rename succeeds and both names stay.
  if (moved == target.node) return 0;
  for (const Found* side : {&source, &target}) {
    if (!allows(*side->directory, W_OK | X_OK)) return EACCES;
    if (!mayChangeEntry(*side->directory, side->node)) return EPERM;
  }
  // A new parent changes what ".." means in the moved directory, so that directory must be
  // writable too; a new name under the same parent does not need this.
  if (moved->isDirectory() && source.directory != target.directory && !allows(*moved, W_OK)) return EACCES;
  if (Node* old = target.node) {
    if (moved->isDirectory() && !old->isDirectory()) return ENOTDIR;
    if (!moved->isDirectory() && old->isDirectory()) return EISDIR;
    if (old->isDirectory() && !old->entries.empty()) return ENOTEMPTY;
    // All checks are done, so no refusal can leave the move half made. The old node stays in
    // nodes_ after losing its name, so a handle open on it remains usable.
    dropName(target.directory, target.name);
  }
  dropName(source.directory, source.name);
  addName(target.directory, target.name, moved);
  return 0;
}

int MemoryFileSystem::removeAt(int directory, const std::string& name) {
  Found found;
  if (int err = enter()) return err;
  if (int err = find(directory, name, false, &found)) return err;
  if (!found.node) return ENOENT;
  if (found.name == ".") return EISDIR;
  if (!allows(*found.directory, W_OK | X_OK)) return EACCES;
  if (!mayChangeEntry(*found.directory, found.node)) return EPERM;
  // Asked after the permissions, so a directory the user may not remove gives EACCES or EPERM and
  // not EISDIR.
  if (found.node->isDirectory()) return EISDIR;
  dropName(found.directory, found.name);
  return 0;
}

int MemoryFileSystem::changeMode(int handle, mode_t mode) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  if (open->pathOnly) return EBADF;
  if (user_ != 0 && open->node->owner != user_) return EPERM;
  // The kind of file is held apart in type, so stray type bits in mode are dropped.
  open->node->mode = mode & 07777;
  return 0;
}

// Only root gives a file away; an owner may only change its group to its
// own. Either way a file loses its set-user-id bit, as on Linux.
int MemoryFileSystem::changeOwner(int handle, uid_t owner, gid_t group) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  if (open->pathOnly) return EBADF;
  Node* node = open->node;
  // As with fchown, -1 leaves the owner or the group as it is.
  uid_t newOwner = owner == static_cast<uid_t>(-1) ? node->owner : owner;
  gid_t newGroup = group == static_cast<gid_t>(-1) ? node->group : group;
  if (user_ != 0 && (node->owner != user_ || newOwner != node->owner ||
                     (newGroup != node->group && newGroup != group_))) {
    return EPERM;
  }
  node->owner = newOwner;
  node->group = newGroup;
  // The set-group-id bit goes only where the group may execute: 06755 becomes 0755, but 06744
  // becomes 02744. Directories keep both bits.
  if (node->type == S_IFREG) node->mode &= ~(S_ISUID | ((node->mode & S_IXGRP) ? S_ISGID : 0));
  return 0;
}

// One process holds every lock it asks for.
int MemoryFileSystem::willNeed(int handle) {
  Handle* open;
  if (int err = enter()) return err;
  return handleOf(handle, &open);
}

int MemoryFileSystem::lock(int handle) {
  Handle* open;
  if (int err = enter()) return err;
  if (int err = handleOf(handle, &open)) return err;
  // Never waits and keeps no record of the lock; tryLock comes here too.
  return open->pathOnly ? EBADF : 0;
}

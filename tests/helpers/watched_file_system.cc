/*
 * Puts a hook in front of each file system call, then forwards the call to the real file system
 * unless the hook answers with an error. Each override describes itself in a CallSeen and hands it
 * to pass(), or to passMoving() when it moves bytes and may be shortened. CountingFileSystem is
 * the same path with a hook that counts and lets everything through. close and the calls for the
 * process's facts differ: they reach the real system whatever the hook answers.
 */
#include "tests/helpers/watched_file_system.h"

#include <unistd.h>

#include <vector>

namespace bbs {

const char* callName(Call call) {
  // Indexed by the enum's value, so the order must match Call exactly: Call::read is 2 and picks
  // the third name. A call added to the enum needs its name at the same place here.
  static const char* const kNames[] = {
      "openAt", "close", "read", "readAt", "readCached", "willNeed", "write", "writeAt", "truncate", "sync", "status", "statusAt",
      "readLinkAt", "readNames", "mayAccessAt", "linkUnnamed", "renameAt", "removeAt", "changeMode",
      "changeOwner", "lock", "tryLock", "effectiveUser", "effectiveGroup", "creationMask", "workingDirectory"};
  return call < Call::kCount ? kNames[static_cast<size_t>(call)] : "?";
}

bool changesFiles(Call call, OpenFor what) {
  // Only openAt depends on what; for the other calls it is ignored. Locks and sync fall to the
  // default, as they leave content, names, mode and owner alone.
  switch (call) {
    case Call::openAt:
      return what == OpenFor::readWrite || what == OpenFor::newUnnamed || what == OpenFor::newNamed;
    case Call::write: case Call::writeAt: case Call::truncate: case Call::linkUnnamed: case Call::renameAt:
    case Call::removeAt: case Call::changeMode: case Call::changeOwner:
      return true;
    default:
      return false;
  }
}

long CountingFileSystem::filesystemCalls() const {
  long calls = 0;
  for (size_t i = 0; i < counts_.size(); ++i) {
    Call call = static_cast<Call>(i);
    // The comparison relies on the enum's order: effectiveUser and the facts after it must stay
    // last, or a new call placed behind them would go uncounted. With 3 openAt, 5 read and 1
    // effectiveUser the result is 3.
    if (call == Call::read || call == Call::readAt || call == Call::readCached || call >= Call::effectiveUser) continue;
    calls += counts_[i];
  }
  return calls;
}

std::string pathOfHandle(int handle) {
  // kWorkingDirectory stands for the current directory and is no open descriptor, so it has no
  // entry under /proc/self/fd.
  std::string link = handle == kWorkingDirectory ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(handle);
  std::vector<char> buffer(4096);
  // readlink writes no terminating zero, so the string is built from the returned length. A
  // failure gives "".
  ssize_t got = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  return got > 0 ? std::string(buffer.data(), static_cast<size_t>(got)) : "";
}

int WatchedFileSystem::openAt(int directory, const std::string& name, OpenFor what, bool followLinks,
                              int* handle) {
  // When the hook fails the call, nothing is opened and *handle is left as it was.
  if (int err = pass({Call::openAt, directory, name, what})) return err;
  return real_.openAt(directory, name, what, followLinks, handle);
}
// A close that fails lets the handle go all the same, as the system's does
// (and with it the file's lock).
int WatchedFileSystem::close(int handle) {
  int err = pass({Call::close, handle});
  int closed = real_.close(handle);
  // The hook's error wins over the real result, but only after the real close has run, so a test
  // that fails close leaks no descriptor.
  return err != 0 ? err : closed;
}
int WatchedFileSystem::read(int handle, void* buffer, size_t size, size_t* done) {
  // passMoving may halve size before the real call: 4096 becomes 2048, while 1 stays 1 so that the
  // caller still makes progress. On an error *done is set to 0, so no old count is taken for bytes
  // read.
  if (int err = passMoving({Call::read, handle}, &size)) return *done = 0, err;
  return real_.read(handle, buffer, size, done);
}
int WatchedFileSystem::readAt(int handle, void* buffer, size_t size, uint64_t offset, size_t* done) {
  if (int err = passMoving({Call::readAt, handle}, &size)) return *done = 0, err;
  return real_.readAt(handle, buffer, size, offset, done);
}
int WatchedFileSystem::readCached(int handle, void* buffer, size_t size, size_t* done) {
  if (int err = passMoving({Call::readCached, handle}, &size)) return *done = 0, err;
  return real_.readCached(handle, buffer, size, done);
}
int WatchedFileSystem::willNeed(int handle) {
  if (int err = pass({Call::willNeed, handle})) return err;
  return real_.willNeed(handle);
}
int WatchedFileSystem::write(int handle, const void* bytes, size_t size, size_t* done) {
  // A shortened write really stores the first half and reports that count in *done; the caller has
  // to send the rest. With an errno no byte reaches the file.
  if (int err = passMoving({Call::write, handle}, &size)) return *done = 0, err;
  return real_.write(handle, bytes, size, done);
}
int WatchedFileSystem::writeAt(int handle, const void* bytes, size_t size, uint64_t offset, size_t* done) {
  if (int err = passMoving({Call::writeAt, handle}, &size)) return *done = 0, err;
  return real_.writeAt(handle, bytes, size, offset, done);
}
int WatchedFileSystem::truncate(int handle, uint64_t size) {
  if (int err = pass({Call::truncate, handle})) return err;
  return real_.truncate(handle, size);
}
int WatchedFileSystem::sync(int handle) {
  if (int err = pass({Call::sync, handle})) return err;
  return real_.sync(handle);
}
int WatchedFileSystem::status(int handle, struct stat* info) {
  if (int err = pass({Call::status, handle})) return err;
  return real_.status(handle, info);
}
int WatchedFileSystem::statusAt(int directory, const std::string& name, struct stat* info) {
  if (int err = pass({Call::statusAt, directory, name})) return err;
  return real_.statusAt(directory, name, info);
}
int WatchedFileSystem::readLinkAt(int directory, const std::string& name, std::string* text) {
  if (int err = pass({Call::readLinkAt, directory, name})) return err;
  return real_.readLinkAt(directory, name, text);
}
int WatchedFileSystem::readNames(int directory, const std::function<void(const char*)>& take) {
  if (int err = pass({Call::readNames, directory})) return err;
  return real_.readNames(directory, take);
}
int WatchedFileSystem::mayAccessAt(int directory, const std::string& name, int what) {
  // The access mask is not passed on: the hook sees only the directory and the name, and its own
  // what field keeps the default, OpenFor::reading.
  if (int err = pass({Call::mayAccessAt, directory, name})) return err;
  return real_.mayAccessAt(directory, name, what);
}
int WatchedFileSystem::linkUnnamed(int handle, int directory, const std::string& name) {
  // The hook is given the directory and name the file will appear under, not the handle of the
  // unnamed file.
  if (int err = pass({Call::linkUnnamed, directory, name})) return err;
  return real_.linkUnnamed(handle, directory, name);
}
int WatchedFileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory,
                                const std::string& to) {
  // The hook sees the destination only, so a test that wants to catch a rename must match the new
  // name, not the old one.
  if (int err = pass({Call::renameAt, toDirectory, to})) return err;
  return real_.renameAt(fromDirectory, from, toDirectory, to);
}
int WatchedFileSystem::removeAt(int directory, const std::string& name) {
  if (int err = pass({Call::removeAt, directory, name})) return err;
  return real_.removeAt(directory, name);
}
int WatchedFileSystem::changeMode(int handle, mode_t mode) {
  if (int err = pass({Call::changeMode, handle})) return err;
  return real_.changeMode(handle, mode);
}
int WatchedFileSystem::changeOwner(int handle, uid_t owner, gid_t group) {
  if (int err = pass({Call::changeOwner, handle})) return err;
  return real_.changeOwner(handle, owner, group);
}
int WatchedFileSystem::lock(int handle) {
  if (int err = pass({Call::lock, handle})) return err;
  return real_.lock(handle);
}
int WatchedFileSystem::tryLock(int handle) {
  if (int err = pass({Call::tryLock, handle})) return err;
  return real_.tryLock(handle);
}
uid_t WatchedFileSystem::effectiveUser() {
  // These four calls return a plain value and have no way to report an errno, so the hook's answer
  // is dropped. It can count them or act at that moment, but not fail them.
  pass({Call::effectiveUser});
  return real_.effectiveUser();
}
gid_t WatchedFileSystem::effectiveGroup() {
  pass({Call::effectiveGroup});
  return real_.effectiveGroup();
}
mode_t WatchedFileSystem::creationMask() {
  pass({Call::creationMask});
  return real_.creationMask();
}
std::string WatchedFileSystem::workingDirectory() {
  pass({Call::workingDirectory});
  return real_.workingDirectory();
}

}  // namespace bbs

// The file system of a Linux machine: the one place that calls the C
// library's file functions.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace {

int errnoOr(long result) { return result < 0 ? errno : 0; }

// A name that holds a NUL byte would reach the system cut at it: no file
// has it, whatever the call.
bool cut(const std::string& name) { return name.find('\0') != std::string::npos; }

int flagsFor(OpenFor what) {
  switch (what) {
    // A FIFO opened for reading would wait for a writer; O_NONBLOCK opens it
    // at once, and changes nothing for a regular file.
    case OpenFor::reading: return O_RDONLY | O_NONBLOCK | O_NOCTTY;
    case OpenFor::readWrite: return O_RDWR | O_NONBLOCK | O_NOCTTY;
    case OpenFor::writing: return O_WRONLY | O_NOCTTY;
    case OpenFor::lookUp: return O_PATH | O_DIRECTORY;
    case OpenFor::listing: return O_RDONLY | O_DIRECTORY;
    case OpenFor::newUnnamed: return O_TMPFILE | O_WRONLY;
    case OpenFor::newNamed: return O_CREAT | O_EXCL | O_WRONLY | O_NOCTTY;
  }
  return O_RDONLY;
}

class PosixFileSystem : public FileSystem {
 public:
  int openAt(int directory, const std::string& name, OpenFor what, bool followLinks,
             int* handle) override {
    if (cut(name)) return ENOENT;
    int flags = flagsFor(what) | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    *handle = ::openat(directory, name.c_str(), flags, 0600);
    return errnoOr(*handle);
  }
  int close(int handle) override { return errnoOr(::close(handle)); }

  int read(int handle, void* buffer, size_t size, size_t* done) override {
    return moved(::read(handle, buffer, size), done);
  }
  int readAt(int handle, void* buffer, size_t size, uint64_t offset, size_t* done) override {
    return moved(::pread(handle, buffer, size, static_cast<off_t>(offset)), done);
  }
  int write(int handle, const void* bytes, size_t size, size_t* done) override {
    return moved(::write(handle, bytes, size), done);
  }
  int writeAt(int handle, const void* bytes, size_t size, uint64_t offset, size_t* done) override {
    return moved(::pwrite(handle, bytes, size, static_cast<off_t>(offset)), done);
  }
  // A file system that cannot tell (EOPNOTSUPP) has its reads taken as
  // cached: then nothing is read ahead.
  int readCached(int handle, void* buffer, size_t size, size_t* done) override {
    iovec block{buffer, size};
    ssize_t got = ::preadv2(handle, &block, 1, -1, RWF_NOWAIT);
    if (got < 0 && errno == EOPNOTSUPP) return read(handle, buffer, size, done);
    return moved(got, done);
  }
  int willNeed(int handle) override { return ::posix_fadvise(handle, 0, 0, POSIX_FADV_WILLNEED); }
  int truncate(int handle, uint64_t size) override {
    return errnoOr(::ftruncate(handle, static_cast<off_t>(size)));
  }
  int sync(int handle) override { return errnoOr(::fsync(handle)); }

  int status(int handle, struct stat* info) override { return errnoOr(::fstat(handle, info)); }
  int statusAt(int directory, const std::string& name, struct stat* info) override {
    if (cut(name)) return ENOENT;
    return errnoOr(::fstatat(directory, name.c_str(), info, AT_SYMLINK_NOFOLLOW));
  }
  int readLinkAt(int directory, const std::string& name, std::string* text) override {
    if (cut(name)) return ENOENT;
    std::vector<char> buffer(4096);
    ssize_t got = ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (got < 0) return errno;
    if (static_cast<size_t>(got) == buffer.size()) return ENAMETOOLONG;
    text->assign(buffer.data(), static_cast<size_t>(got));
    return 0;
  }
  int readNames(int directory, const std::function<void(const char*)>& take) override {
    // The stream takes the descriptor over; a copy of it leaves the
    // caller's handle open.
    int copy = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    DIR* names = ::fdopendir(copy);
    if (!names) {
      int err = errno;
      ::close(copy);
      return err;
    }
    ::rewinddir(names);
    errno = 0;
    while (dirent* entry = ::readdir(names)) take(entry->d_name);
    int err = errno;
    ::closedir(names);
    return err;
  }
  int mayAccessAt(int directory, const std::string& name, int what) override {
    if (cut(name)) return ENOENT;
    return errnoOr(::faccessat(directory, name.c_str(), what, AT_EACCESS | AT_SYMLINK_NOFOLLOW));
  }

  // The file without a name is reached through /proc, the one way a
  // process without CAP_DAC_READ_SEARCH may link it.
  int linkUnnamed(int handle, int directory, const std::string& name) override {
    if (cut(name)) return ENOENT;
    std::string self = "/proc/self/fd/" + std::to_string(handle);
    return errnoOr(::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW));
  }
  int renameAt(int fromDirectory, const std::string& from, int toDirectory,
               const std::string& to) override {
    if (cut(from) || cut(to)) return ENOENT;
    return errnoOr(::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()));
  }
  int removeAt(int directory, const std::string& name) override {
    if (cut(name)) return ENOENT;
    return errnoOr(::unlinkat(directory, name.c_str(), 0));
  }
  int changeMode(int handle, mode_t mode) override { return errnoOr(::fchmod(handle, mode)); }
  int changeOwner(int handle, uid_t owner, gid_t group) override {
    return errnoOr(::fchown(handle, owner, group));
  }
  int lock(int handle) override { return errnoOr(::flock(handle, LOCK_EX)); }
  int tryLock(int handle) override { return errnoOr(::flock(handle, LOCK_EX | LOCK_NB)); }

  uid_t effectiveUser() override { return ::geteuid(); }
  gid_t effectiveGroup() override { return ::getegid(); }
  mode_t creationMask() override {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  std::string workingDirectory() override {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
      if (errno != ERANGE) return "";
      buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
  }

 private:
  static int moved(ssize_t result, size_t* done) {
    *done = result < 0 ? 0 : static_cast<size_t>(result);
    return result < 0 ? errno : 0;
  }
};

FileSystem* gInUse = nullptr;

}  // namespace

// open() takes the lowest free number, which is the closed one while the
// lower ones are open.
void fillStandardDescriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

FileSystem& posixFileSystem() {
  static PosixFileSystem posix;
  return posix;
}

FileSystem& fileSystem() { return gInUse ? *gInUse : posixFileSystem(); }

UsingFileSystem::UsingFileSystem(FileSystem& replacement) : previous_(gInUse) { gInUse = &replacement; }

UsingFileSystem::~UsingFileSystem() { gInUse = previous_; }

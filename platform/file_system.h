// The one seam between the programs and the file system. Every file-system
// call of the platform layer goes through a FileSystem; the POSIX one
// (platform/file_system_posix.cc) is the only code that calls the C
// library's file functions. Tests put another in its place: one that counts
// or fails chosen calls, or one that swaps a directory between two calls.
//
// Files and directories are reached by handles, never by paths: a name is
// always looked up in a directory handle, and the names passed are single
// names (no "/"), except "/" itself and the null device, which are opened
// from kWorkingDirectory. Every call answers 0 or the errno that stopped it.
#ifndef VARNO_PLATFORM_FILE_SYSTEM_H
#define VARNO_PLATFORM_FILE_SYSTEM_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The directory that names are looked up in when no handle is given: the
// process's current directory.
constexpr int kWorkingDirectory = -100;

// What a handle is opened for. Every handle is closed on exec.
enum class OpenFor {
  reading,     // a file to read; never blocks on a FIFO, never a terminal
  readWrite,   // a file rewritten in place
  writing,     // the null device
  lookUp,      // a directory to look names up in (needs search, not read)
  listing,     // a directory to read the names of, or to sync
  newUnnamed,  // a new file without a name in the directory (mode 0600)
  newNamed,    // a new file of that name, which must not exist (mode 0600)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens name in directory. followLinks false: a link as the name is not
  // followed (ELOOP, or ENOTDIR for lookUp).
  virtual int openAt(int directory, const std::string& name, OpenFor what, bool followLinks,
                     int* handle) = 0;
  virtual int close(int handle) = 0;

  // A read or write of at most size bytes; *done gets how many moved. EINTR
  // comes back to the caller, as from the system.
  virtual int read(int handle, void* buffer, size_t size, size_t* done) = 0;
  virtual int readAt(int handle, void* buffer, size_t size, uint64_t offset, size_t* done) = 0;
  virtual int write(int handle, const void* bytes, size_t size, size_t* done) = 0;
  virtual int writeAt(int handle, const void* bytes, size_t size, uint64_t offset, size_t* done) = 0;
  // A read that takes only what the page cache holds already: it answers
  // EAGAIN at once, without waiting, when the bytes would have to come from
  // the device (a cold cache).
  virtual int readCached(int handle, void* buffer, size_t size, size_t* done) = 0;
  // Asks the system to start reading the whole file into the page cache,
  // without waiting for it.
  virtual int willNeed(int handle) = 0;
  virtual int truncate(int handle, uint64_t size) = 0;
  virtual int sync(int handle) = 0;

  // The status of an open handle, and of a name in a directory, a link as
  // itself.
  virtual int status(int handle, struct stat* info) = 0;
  virtual int statusAt(int directory, const std::string& name, struct stat* info) = 0;
  virtual int readLinkAt(int directory, const std::string& name, std::string* text) = 0;
  // Every name of a directory opened for listing, "." and ".." among them.
  virtual int readNames(int directory, const std::function<void(const char* name)>& take) = 0;
  // Whether the effective user may do what (W_OK, X_OK) to name in
  // directory ("." for the directory itself), a link as itself.
  virtual int mayAccessAt(int directory, const std::string& name, int what) = 0;

  // Gives a file made newUnnamed its first name in directory.
  virtual int linkUnnamed(int handle, int directory, const std::string& name) = 0;
  virtual int renameAt(int fromDirectory, const std::string& from, int toDirectory,
                       const std::string& to) = 0;
  virtual int removeAt(int directory, const std::string& name) = 0;
  virtual int changeMode(int handle, mode_t mode) = 0;
  virtual int changeOwner(int handle, uid_t owner, gid_t group) = 0;
  // An exclusive lock on the open file, waited for; a signal ends the wait
  // with EINTR.
  virtual int lock(int handle) = 0;
  // The same lock if no one holds it now, else EWOULDBLOCK at once.
  virtual int tryLock(int handle) = 0;

  // The facts of the process a run asks once.
  virtual uid_t effectiveUser() = 0;
  virtual gid_t effectiveGroup() = 0;
  virtual mode_t creationMask() = 0;
  // The absolute path of the current directory, "" when it cannot be told.
  virtual std::string workingDirectory() = 0;
  // Whether two threads may call this file system at once, as they may call
  // the system's; a test's file system that keeps its state unlocked says
  // no.
  virtual bool servesThreads() const { return true; }
};

// The file system the platform layer uses: the POSIX one unless a test put
// another in its place.
FileSystem& fileSystem();
FileSystem& posixFileSystem();

// Opens the null device on each of descriptors 0, 1 and 2 that is closed,
// before the program opens anything of its own (platform/process_setup.h).
void fillStandardDescriptors();

// Puts another file system in place for as long as it lives.
class UsingFileSystem {
 public:
  explicit UsingFileSystem(FileSystem& replacement);
  ~UsingFileSystem();
  UsingFileSystem(const UsingFileSystem&) = delete;
  UsingFileSystem& operator=(const UsingFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

#endif

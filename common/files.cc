/*
 * Finds the host file that a DOS path names, and reads or replaces files through that mapping,
 * with failures returned as a Status holding a DOS error code. mapDosPath does the finding, and
 * every reader and writer here starts with it. A RecordFile is opened, read with next and closed,
 * handing out records from one large buffer. A ReplacementFile goes through create, write and
 * commit: the bytes gather in a temporary file beside the target, which is renamed over it only at
 * the end, and abandon clears up on every other way out.
 */
#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Size of RecordFile's buffer, and so the upper limit for a record: fill could never complete a
// larger one, and next would return a read error.
constexpr size_t kBlockSize = 1 << 20;
constexpr size_t kWriteBufferSize = 1 << 16;
constexpr const char* kNullDevice = "/dev/null";

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Folds ASCII letters only; other bytes must be equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string join(const std::string& directory, std::string_view name) {
  // An empty directory means the current one, so the name must stay relative; a "/" in front would
  // move it to the root.
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// The directory a DOS path starts from, and the names after it.
std::string startDirectory(std::string_view* path) {
  std::string base;
  if (path->size() >= 2 && (*path)[1] == ':' && std::isalpha(static_cast<unsigned char>((*path)[0]))) {
    // Upper case makes c: and C: use the same variable.
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>((*path)[0])));
    std::string variable = std::string("VARNO_DRIVE_") + letter;
    const char* value = std::getenv(variable.c_str());
    base = (value && *value) ? value : "/";
    path->remove_prefix(2);
  } else if (!path->empty() && isSeparator((*path)[0])) {
    // The separator stays in the path; splitNames skips it.
    base = "/";
  }
  return base;  // empty: the current directory
}

// The names are views into path and must not outlive its characters.
std::vector<std::string_view> splitNames(std::string_view path) {
  std::vector<std::string_view> names;
  size_t start = 0;
  // Runs one step past the end so that the last name is stored as well.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || isSeparator(path[i])) {
      // Empty names are skipped, which makes doubled, leading and trailing separators harmless:
      // \MISC\\A.TXT gives MISC and A.TXT.
      if (i > start) names.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return names;
}

// The entry of directory whose name matches name without regard to case;
// the first in sorted order when several do.
bool findIgnoringCase(const std::string& directory, std::string_view name, std::string* found) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return false;
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    // The name is copied because the next readdir may overwrite the entry. All matches are
    // gathered since readdir promises no order; taking the smallest makes the choice repeatable.
    if (equalsIgnoringCase(entry->d_name, name)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return false;
  *found = *std::min_element(matches.begin(), matches.end());
  return true;
}

// Looks up one name in directory: exactly first, then without regard to
// case. *host gets the match, or the name as given.
bool lookUp(const std::string& directory, std::string_view name, std::string* host, struct stat* info) {
  *host = join(directory, name);
  if (stat(host->c_str(), info) == 0) return true;
  std::string found;
  // *host keeps the name as given here, which is the path a new file will be created under.
  if (!findIgnoringCase(directory, name, &found)) return false;
  *host = join(directory, found);
  // The match can still fail its stat, for instance a symbolic link whose target is gone.
  return stat(host->c_str(), info) == 0;
}

bool isDirectory(const std::string& host) {
  struct stat info;
  return stat(host.empty() ? "." : host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Opens a mapped file for reading without blocking on a FIFO; only regular
// files and character devices (the null device) are files to read.
Status openForReading(std::string_view dosPath, const std::string& host, int* fd) {
  *fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*fd < 0) return Status::error(dosErrorFromErrno(errno, false), dosPath, host);
  struct stat info;
  // Checks the descriptor, not the path, so the file examined is the one that was opened. A
  // directory can be opened for reading and is turned away here.
  if (fstat(*fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
    ::close(*fd);
    *fd = -1;
    return Status::error(kAccessDenied, dosPath, host);
  }
  // Non-blocking mode was wanted only for the open; the reads that follow should wait for their
  // data.
  int flags = fcntl(*fd, F_GETFL);
  if (flags >= 0) fcntl(*fd, F_SETFL, flags & ~O_NONBLOCK);
  return Status::success();
}

// Repeats only a read that a signal interrupted. It may return fewer bytes than asked for, and 0
// at the end of the file, so callers loop.
ssize_t readRetrying(int fd, void* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

Status mapDosPath(std::string_view dosPath, std::string* host) {
  std::string_view rest = dosPath;
  std::string directory = startDirectory(&rest);
  std::vector<std::string_view> names = splitNames(rest);
  *host = directory.empty() ? "." : directory;
  for (size_t i = 0; i < names.size(); ++i) {
    bool last = i + 1 == names.size();
    // NUL is tested before the lookup, in either case and only as the last name, so an existing
    // file called nul in that directory is not reached.
    if (last && equalsIgnoringCase(names[i], "NUL") && isDirectory(directory)) {
      *host = kNullDevice;
      return Status::success();
    }
    struct stat info;
    std::string next;
    bool found = lookUp(directory, names[i], &next, &info);
    *host = next;
    if (!found) {
      if (!last) {
        // The names not looked up are added as given, so that the error shows the whole path.
        for (size_t j = i + 1; j < names.size(); ++j) *host = join(*host, names[j]);
        return Status::error(kPathNotFound, dosPath, *host);
      }
      // Earlier names were checked to be directories. The directory can still be missing when it
      // is the starting one, such as a drive variable's value that does not exist.
      return Status::error(isDirectory(directory) ? kFileNotFound : kPathNotFound, dosPath, *host);
    }
    // Only names before the last must be directories. The last may be of any kind, so callers
    // check it themselves.
    if (!last && !S_ISDIR(info.st_mode)) {
      for (size_t j = i + 1; j < names.size(); ++j) *host = join(*host, names[j]);
      return Status::error(kPathNotFound, dosPath, *host);
    }
    // Continues with the spelling found on disk, not the one in the DOS path.
    directory = next;
  }
  // A path without names, such as \, also ends here, without a check that the starting directory
  // exists.
  return Status::success();
}

Status readTextFile(std::string_view dosPath, std::string* contents) {
  std::string host;
  Status status = mapDosPath(dosPath, &host);
  if (!status.ok()) return status;
  int fd;
  status = openForReading(dosPath, host, &fd);
  if (!status.ok()) return status;
  // The caller's string is left alone until the file is open; after a read error it holds the part
  // read so far. Bytes are stored unchanged, line ends included.
  contents->clear();
  char block[1 << 14];
  for (;;) {
    ssize_t got = readRetrying(fd, block, sizeof block);
    if (got < 0) {
      ::close(fd);
      return Status::error(kDiskReadError, dosPath, host);
    }
    if (got == 0) break;
    contents->append(block, static_cast<size_t>(got));
  }
  if (::close(fd) != 0) return Status::error(dosErrorFromErrno(errno, false), dosPath, host);
  return Status::success();
}

// True only if the file can really be opened for reading; a directory or a file without read
// permission gives false.
bool probeFile(std::string_view dosPath) {
  std::string host;
  if (!mapDosPath(dosPath, &host).ok()) return false;
  int fd;
  if (!openForReading(dosPath, host, &fd).ok()) return false;
  ::close(fd);
  return true;
}

// RecordFile ----------------------------------------------------------------

RecordFile::RecordFile() = default;

RecordFile::~RecordFile() {
  // A failure of this close goes unreported; callers who need the result call close() first.
  if (fd_ >= 0) ::close(fd_);
}

Status RecordFile::open(std::string_view dosPath, size_t recordSize) {
  if (fd_ >= 0) close();
  dosPath_ = dosPath;
  recordSize_ = recordSize;
  // Reset before anything can fail, so a failed open does not leave the previous file's position
  // and length behind.
  position_ = length_ = 0;
  bufferStart_ = bufferEnd_ = 0;
  Status status = mapDosPath(dosPath, &hostPath_);
  if (!status.ok()) return status;
  status = openForReading(dosPath, hostPath_, &fd_);
  if (!status.ok()) return status;
  struct stat info;
  // The length is taken once, at opening, and stays 0 for a character device.
  if (fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) length_ = static_cast<uint64_t>(info.st_size);
  if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(kBlockSize);
  return Status::success();
}

// Keeps the unread bytes and reads as much as fits behind them.
Status RecordFile::fill() {
  size_t held = bufferEnd_ - bufferStart_;
  // Moves the start of a split record to the front; the ranges may overlap, hence memmove. With
  // 100-byte records a full buffer holds 10485 of them and 76 bytes of the next.
  if (held > 0 && bufferStart_ > 0) std::memmove(buffer_.get(), buffer_.get() + bufferStart_, held);
  bufferStart_ = 0;
  bufferEnd_ = held;
  // A read may return less than asked for, so this repeats until at least one record is complete.
  while (bufferEnd_ < recordSize_) {
    ssize_t got = readRetrying(fd_, buffer_.get() + bufferEnd_, kBlockSize - bufferEnd_);
    if (got < 0) return Status::error(kDiskReadError, dosPath_, hostPath_);
    // The end of the file is no error at this point; next decides whether a record is missing.
    if (got == 0) break;
    bufferEnd_ += static_cast<size_t>(got);
  }
  return Status::success();
}

Status RecordFile::next(const uint8_t** record) {
  if (bufferEnd_ - bufferStart_ < recordSize_) {
    Status status = fill();
    if (!status.ok()) return status;
    // Covers both a file cut off within a record and a call at the end of the file, so callers
    // test atEnd() first.
    if (bufferEnd_ - bufferStart_ < recordSize_) return Status::error(kDiskReadError, dosPath_, hostPath_);
  }
  *record = buffer_.get() + bufferStart_;
  // The record stays in the buffer, so the pointer handed out holds only until the following call,
  // which may move or overwrite those bytes.
  bufferStart_ += recordSize_;
  position_ += recordSize_;
  return Status::success();
}

Status RecordFile::close() {
  if (fd_ < 0) return Status::success();
  int result = ::close(fd_);
  // Cleared even when the close failed: Linux has released the descriptor by then, and closing it
  // again could hit another file's.
  fd_ = -1;
  if (result != 0) return Status::error(dosErrorFromErrno(errno, false), dosPath_, hostPath_);
  return Status::success();
}

// ReplacementFile -----------------------------------------------------------

ReplacementFile::~ReplacementFile() { abandon(); }

Status ReplacementFile::create(std::string_view dosPath) {
  // Drops an unfinished replacement, so an object can be used again.
  abandon();
  // A file size limit must come back as a failed write (101), not end the
  // program with a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  dosPath_ = dosPath;
  Status status = mapDosPath(dosPath, &hostPath_);
  // A missing file is fine, as it is about to be created, but its directory must exist.
  if (!status.ok() && status.code != kFileNotFound) return status;
  if (isDirectory(hostPath_)) return Status::error(kAccessDenied, dosPath, hostPath_);
  // mkostemp writes the chosen name into its argument, so it needs an array that can be changed.
  std::vector<char> name(hostPath_.begin(), hostPath_.end());
  const char suffix[] = ".new-XXXXXX";
  // sizeof counts the closing null as well, which makes the array a C string.
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  // The temporary file is in the target's directory because rename cannot cross file systems.
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) return Status::error(dosErrorFromErrno(errno, true), dosPath, hostPath_);
  // Set only once the file exists, so abandon never unlinks a name that was not created here.
  tempPath_ = name.data();
  buffer_.clear();
  return Status::success();
}

Status ReplacementFile::flushBuffer() {
  size_t done = 0;
  while (done < buffer_.size()) {
    // A write may take only part of the bytes; done marks where the next one goes on.
    ssize_t wrote = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      int code = wrote < 0 ? dosErrorFromErrno(errno, true) : kDiskWriteError;
      // Any failure but a refused access, a full disk for example, is reported as a write error.
      if (code != kAccessDenied) code = kDiskWriteError;
      return Status::error(code, dosPath_, hostPath_);
    }
    done += static_cast<size_t>(wrote);
  }
  buffer_.clear();
  return Status::success();
}

Status ReplacementFile::write(std::string_view bytes) {
  buffer_.append(bytes);
  // Success may mean only that the bytes are held in memory; a full disk can surface in a later
  // write or in commit.
  if (buffer_.size() < kWriteBufferSize) return Status::success();
  Status status = flushBuffer();
  if (!status.ok()) abandon();
  return status;
}

Status ReplacementFile::commit() {
  // Nothing is open when create failed or a failed write has already abandoned the file.
  if (fd_ < 0) return Status::error(kDiskWriteError, dosPath_, hostPath_);
  Status status = flushBuffer();
  if (status.ok()) {
    // The new file keeps the old one's permission bits; a first file gets
    // the usual bits of a new file.
    struct stat info;
    mode_t mode;
    if (stat(hostPath_.c_str(), &info) == 0) {
      mode = info.st_mode & 07777;
    } else {
      // The mask can be read only by setting it, so it is set and put back at once. A mask of 022
      // gives mode 0644.
      mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    // mkostemp creates files for the owner alone, so the bits must be set here. fsync comes before
    // the rename so that the name does not move to data that has not reached the disk.
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) status = Status::error(kDiskWriteError, dosPath_, hostPath_);
  }
  int result = ::close(fd_);
  fd_ = -1;
  if (status.ok() && result != 0) status = Status::error(kDiskWriteError, dosPath_, hostPath_);
  // rename swaps the files in one step: other programs see the old bulletin or the complete new
  // one.
  if (status.ok() && rename(tempPath_.c_str(), hostPath_.c_str()) != 0) {
    status = Status::error(dosErrorFromErrno(errno, true), dosPath_, hostPath_);
  }
  // Must come before tempPath_ is cleared, since abandon needs that name to remove the file. After
  // a successful rename, clearing it keeps the destructor from unlinking anything.
  if (!status.ok()) abandon();
  tempPath_.clear();
  return status;
}

// May be called at any time and repeatedly; after a commit there is nothing left for it to do.
void ReplacementFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
  tempPath_.clear();
  buffer_.clear();
}

Status replaceFile(std::string_view dosPath, std::string_view bytes) {
  ReplacementFile file;
  Status status = file.create(dosPath);
  // On each early return the destructor removes any temporary file, and the old file is unchanged.
  if (!status.ok()) return status;
  status = file.write(bytes);
  if (!status.ok()) return status;
  return file.commit();
}

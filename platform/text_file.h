// Text files (VARNO.CFG, a bulletin to view) and the probes of the
// configuration program, through DOS paths (platform/path_walk.h).
#ifndef VARNO_PLATFORM_TEXT_FILE_H
#define VARNO_PLATFORM_TEXT_FILE_H

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/status.h"

// A text file read from its first byte to its last one block at a time, so
// that the memory a reader takes does not grow with the file.
class TextStream {
 public:
  TextStream();
  ~TextStream();
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  // Opens the file for reading. A directory fails with 5.
  Status open(std::string_view dosPath, PathStyle style = PathStyle::dos);
  // The open file's handle, -1 when none is open.
  int handle() const { return fd_; }
  // The next block, valid until the next call; empty at the end of the file
  // and after a read that failed (close() tells which).
  std::string_view next();
  // Closes the file: the failure of a read, else that of the close.
  Status close();
  bool readFailed() const { return readFailed_; }
  // The host path the last open mapped the DOS path to.
  const std::string& hostPath() const { return hostPath_; }

 private:
  int fd_ = -1;
  bool readFailed_ = false;
  std::unique_ptr<char[]> block_;
  std::string dosPath_;
  std::string hostPath_;
};

// Opens a text file for reading and reads all of it. A directory fails with 5.
// *opened, when given, tells a failed open (the file is as good as missing)
// from a read or close that failed after it.
Status readTextFile(std::string_view dosPath, std::string* contents, bool* opened = nullptr,
                    PathStyle style = PathStyle::dos);

// Opens the file a DOS path names for reading only: a regular file, or the
// null device for "NUL"; *hostPath gets what the error line names.
Status openForReading(std::string_view dosPath, int* handle, std::string* hostPath,
                      PathStyle style = PathStyle::dos);

// Opens a file for reading only and closes it again: the probes of the
// configuration program. "NUL" opens in every existing directory.
bool probeFile(std::string_view dosPath);

#endif

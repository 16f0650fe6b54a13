// Files written whole and put in place of the old one in one step
// (VARNO.ASC and VARNO.CFG), through DOS paths (platform/dos_path.h).
#ifndef VARNO_PLATFORM_REPLACEMENT_FILE_H
#define VARNO_PLATFORM_REPLACEMENT_FILE_H

#include <string>
#include <string_view>

#include "platform/status.h"

// A file replaced as a whole: written to a new file in the same directory,
// flushed, closed and renamed over the old one, keeping its permission bits.
// Until commit() succeeds the old file stays as it was; a file abandoned (or
// destroyed without commit) leaves no temporary file behind. A file size
// limit gives a failed write (101) once SIGXFSZ is ignored, as
// setUpProcess() does (platform/process_setup.h).
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  Status create(std::string_view dosPath);
  Status write(std::string_view bytes);
  Status commit();
  void abandon();

 private:
  Status flushBuffer();
  Status keepModeAndSync();

  int fd_ = -1;
  std::string buffer_;
  std::string dosPath_;
  std::string hostPath_;
  std::string tempPath_;
};

// Writes bytes as the whole new content of a file, through ReplacementFile.
Status replaceFile(std::string_view dosPath, std::string_view bytes);

#endif

// The platform layer's own helpers, shared by its files and by nothing else.
#ifndef VARNO_PLATFORM_HOST_FILE_H
#define VARNO_PLATFORM_HOST_FILE_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace host_file {

// What "NUL" in an existing directory opens.
constexpr const char* kNullDevice = "/dev/null";

// Upper case for the 26 ASCII letters only, as DOS folds names, without a
// branch: bit 5 off for a-z.
inline char foldedCase(char c) { return static_cast<char>(c & ~((c >= 'a' && c <= 'z') << 5)); }

// Whether two names are the same without regard to case (foldedCase()).
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldedCase(a[i]) != foldedCase(b[i])) return false;
  }
  return true;
}

// A name in a host directory ("" is the current one, where the name stands
// alone), with one separator between them.
std::string joinPath(const std::string& directory, std::string_view name);

// Whether a host path ("" is the current directory) is a directory.
bool isDirectory(const std::string& host);

// Opens a mapped file for reading only, without blocking on a FIFO. Only a
// regular file is a file to read, and the null device when the path is
// "NUL"; a device, FIFO, socket or directory, also one a link leads to, is
// access denied before a byte is read. With root's rights the links on the
// way are followed only by root's rule (platform/link_path.h). *info, when
// given, gets the open file's status.
Status openForReading(std::string_view dosPath, const std::string& host, int* fd,
                      struct stat* info = nullptr);

// read(), retried when a signal interrupts it.
ssize_t readRetrying(int fd, void* buffer, size_t size);

}  // namespace host_file

#endif

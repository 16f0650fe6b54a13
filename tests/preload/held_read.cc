// Loaded with LD_PRELOAD into a program under test: every read() of one
// file waits until the test lets it go, as a read from a slow disk, a
// network share or a listing of several gigabytes takes its time. So a test
// can look at the terminal while the program is blocked in that read.
//
//   VARNO_HELD_FILE=BIG.DIR    the file, by the last part of its path
//   VARNO_HELD_UNTIL=PATH      its reads wait until PATH exists (at most
//                              30 s, so a failed test leaves no program
//                              behind); while one waits, PATH.held exists
//
// A test tool, not part of the system: it calls the C library directly.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

bool isHeldFile(int fd) {
  const char* name = getenv("VARNO_HELD_FILE");
  if (name == nullptr || *name == '\0') return false;
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* last = strrchr(path, '/');
  return strcmp(last ? last + 1 : path, name) == 0;
}

void holdUntilLetGo() {
  const char* until = getenv("VARNO_HELD_UNTIL");
  if (until == nullptr || *until == '\0') return;
  char held[4096];
  snprintf(held, sizeof held, "%s.held", until);
  int marker = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (marker >= 0) close(marker);
  const timespec pause = {0, 10 * 1000 * 1000};
  for (int waits = 0; waits < 3000 && access(until, F_OK) != 0; ++waits) nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
  if (isHeldFile(fd)) holdUntilLetGo();
  return next(fd, buffer, size);
}

// The first read of a record file, which takes only what the page cache
// holds.
extern "C" ssize_t preadv2(int fd, const struct iovec* blocks, int count, off_t offset, int flags) {
  using Preadv2 = ssize_t (*)(int, const struct iovec*, int, off_t, int);
  static const auto next = reinterpret_cast<Preadv2>(dlsym(RTLD_NEXT, "preadv2"));
  if (isHeldFile(fd)) holdUntilLetGo();
  return next(fd, blocks, count, offset, flags);
}

// The fortified read of a build with _FORTIFY_SOURCE.
extern "C" ssize_t __read_chk(int fd, void* buffer, size_t size, size_t) { return read(fd, buffer, size); }

/*
 * Moves whole buffers through fileSystem(), whose calls return an errno and report the count moved
 * separately. Each loop advances by that count, so a short transfer resumes where it ended and
 * EINTR repeats the same request.
 */
#include "platform/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/file_system.h"

int writeWhole(int handle, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    size_t wrote;
    int err = fileSystem().write(handle, bytes.data() + done, bytes.size() - done, &wrote);
    if (err == EINTR) continue;
    if (err != 0) return err;
    // No error and no progress would otherwise repeat this loop forever.
    if (wrote == 0) return ENOSPC;
    done += wrote;
  }
  return 0;
}

int rewriteWhole(int handle, std::string_view bytes) {
  FileSystem& files = fileSystem();
  if (int err = files.truncate(handle, 0)) return err;
  for (size_t done = 0; done < bytes.size();) {
    size_t wrote;
    // Truncating leaves the handle's position alone, so the offset is passed explicitly.
    int err = files.writeAt(handle, bytes.data() + done, bytes.size() - done, done, &wrote);
    if (err == EINTR) continue;
    if (err != 0) return err;
    if (wrote == 0) return ENOSPC;
    done += wrote;
  }
  return files.sync(handle);
}

int readAtMost(int handle, uint64_t most, std::string* bytes) {
  char block[1 << 14];
  for (uint64_t at = 0; at < most;) {
    size_t got;
    // With most at 20,000 the requests are 16,384 and then 3,616 bytes.
    size_t size = static_cast<size_t>(std::min<uint64_t>(sizeof block, most - at));
    int err = fileSystem().readAt(handle, block, size, at, &got);
    if (err == EINTR) continue;
    // At the end of the file err is 0, so a file shorter than most is a success.
    if (err != 0 || got == 0) return err;
    bytes->append(block, got);
    at += got;
  }
  return 0;
}

int syncDirectory(int directory, bool* opened) {
  FileSystem& files = fileSystem();
  int listing;
  int err = files.openAt(directory, ".", OpenFor::listing, true, &listing);
  if (opened) *opened = err == 0;
  if (err != 0) return err;
  err = files.sync(listing);
  files.close(listing);
  return err == EINVAL || err == EROFS ? 0 : err;
}

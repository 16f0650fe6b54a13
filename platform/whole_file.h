// A file's bytes read or written whole through the file-system seam: a
// read or write that moves fewer bytes than asked, or that a signal
// interrupts, is carried on until all have moved. Each answers 0 or the errno that stopped it.
#ifndef VARNO_PLATFORM_WHOLE_FILE_H
#define VARNO_PLATFORM_WHOLE_FILE_H

#include <cstdint>
#include <string>
#include <string_view>

// bytes written at the handle's position; a write that moves nothing is
// ENOSPC.
int writeWhole(int handle, std::string_view bytes);

// The file cut to nothing, bytes written from its start, then synced.
int rewriteWhole(int handle, std::string_view bytes);

// At most most bytes of the file from its start, appended to *bytes.
int readAtMost(int handle, uint64_t most, std::string* bytes);

// Syncs a directory's names to the disk through its handle. *opened tells
// whether it could be opened for that at all; a file system that cannot
// sync a directory (EINVAL, EROFS) is no failure.
int syncDirectory(int directory, bool* opened = nullptr);

#endif

// A file's bytes read or written whole through the file-system seam: a
// read or write that moves fewer bytes than asked, or that a signal
// interrupts, is carried on until all have moved; a lock is waited for
// through signals. Each answers 0 or the errno that stopped it.
#ifndef VARNO_PLATFORM_WHOLE_FILE_H
#define VARNO_PLATFORM_WHOLE_FILE_H

#include <string>
#include <string_view>

// bytes written at the handle's position; a write that moves nothing is
// ENOSPC.
int writeWhole(int handle, std::string_view bytes);

// The file cut to nothing, bytes written from its start, then synced.
int rewriteWhole(int handle, std::string_view bytes);

// Every byte of the file from its start, appended to *bytes.
int readWhole(int handle, std::string* bytes);

// An exclusive lock on the open file.
int lockWaiting(int handle);

// Syncs a directory's names to the disk through its handle. *opened tells
// whether it could be opened for that at all; a file system that cannot
// sync a directory (EINVAL, EROFS) is no failure.
int syncDirectory(int directory, bool* opened = nullptr);

#endif

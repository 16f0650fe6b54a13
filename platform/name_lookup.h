// One name looked up in an open directory: exactly first, then without
// regard to case among the directory's names, read the first time a lookup
// needs them and then kept, so that a data directory of 100,000 files is
// read once per run, not once for every listing file named in another case.
#ifndef VARNO_PLATFORM_NAME_LOOKUP_H
#define VARNO_PLATFORM_NAME_LOOKUP_H

#include <functional>
#include <string>
#include <string_view>

#include "platform/directory_handle.h"

class DirectoryListing;

// Calls attempt with each spelling of name that directory may hold, until
// one answers other than ENOENT, and returns that answer: 0, ENOENT when
// nothing matches, or the errno that stopped it. *spelling gets the
// spelling last tried (among several without case, the first in byte
// order), or name as given when the directory holds none. A name with a
// NUL byte matches nothing and reaches no call.
//
// An exact match costs one attempt. In a directory whose names were read,
// a name of which it holds one spelling is tried by that spelling first,
// and costs one attempt too. Before a miss is believed the kept names must
// still hold (DirectoryListing::stillHolds); else they are read again.
int lookUpName(DirectoryHandle& directory, std::string_view name,
               const std::function<int(const std::string& spelling)>& attempt, std::string* spelling);

// The spelling a lookup of name tries first: the one spelling of it among
// the directory's names when they were read, else name as it is.
std::string firstSpelling(const DirectoryHandle& directory, std::string_view name);

// Forgets the names kept of every directory. A process that runs more than
// once (a fuzz target, a test on a fresh in-memory tree) starts each run
// with this, so that no run finds the names of an earlier run's directory
// that had the same device and inode.
void forgetKeptNames();

// The names of the directory as a lookup read them in this run, or
// nullptr when none did (one status of the directory to find out).
const DirectoryListing* keptNames(const DirectoryHandle& directory);

#endif

// The platform layer's lookup of one name in a directory: exactly first,
// then without regard to case in a listing of the directory. A directory is
// read the first time a lookup needs it and then kept, so that a data
// directory of 100,000 files is read once per run, not once for every
// listing file named in another case.
#ifndef VARNO_PLATFORM_DIRECTORY_NAMES_H
#define VARNO_PLATFORM_DIRECTORY_NAMES_H

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace host_file {

// Looks up name in directory (a host path, "" for the current one). *host
// gets the match (among several without case, the first in byte order), or
// the name as given, and *info its stat. Returns 0, ENOENT when nothing
// matches, or the errno that stopped the search: a directory that may not
// be searched gives EACCES (access denied, not "missing"), one that cannot
// be read because of EMFILE "too many open files".
//
// An exact match costs one stat and no listing. Once a directory is listed,
// a name of which it holds one spelling is looked up by that spelling, and
// costs one stat too. A kept listing answers while its matches are still
// there. Before it says "none" the directory must still have the device,
// inode and modification time it had when read, and have been read more
// than kSettleSeconds after that change (a change in the same tick of the
// file system's clock keeps the time); else it is read again.
int lookUpName(const std::string& directory, std::string_view name, std::string* host,
               struct stat* info);

constexpr int kSettleSeconds = 2;

}  // namespace host_file

#endif

// The platform layer's listings of the directories that names are looked up
// in without regard to case. A directory is read the first time a lookup
// needs it and then kept, so that a data directory of 100,000 files is read
// once per run, not once for every listing file named in another case.
#ifndef VARNO_COMMON_DIRECTORY_NAMES_H
#define VARNO_COMMON_DIRECTORY_NAMES_H

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace files_host {

// The entry of directory (a host path, "" for the current one) whose name
// matches name without regard to ASCII case; the first in byte order when
// several do. *found gets its name and *info its stat. Returns 0, ENOENT
// when none matches, the errno that kept the directory from being read
// (EMFILE must come back as "too many open files", not as a missing file),
// or that of the match's stat (with *found set).
//
// A kept listing answers while its matches are still there. Before it says
// "none" the directory must still have the device, inode and modification
// time it had when read, and have been read more than kSettleSeconds after
// that change (a change in the same tick of the file system's clock keeps
// the time); else it is read again.
int findIgnoringCase(const std::string& directory, std::string_view name, std::string* found,
                     struct stat* info);

constexpr int kSettleSeconds = 2;

}  // namespace files_host

#endif

// The platform layer's listings of the directories that names are looked up
// in without regard to case. A directory is read the first time a lookup
// needs it and then kept, so that a data directory of 100,000 files is read
// once per run, not once for every listing file named in another case.
#ifndef VARNO_COMMON_DIRECTORY_NAMES_H
#define VARNO_COMMON_DIRECTORY_NAMES_H

#include <string>
#include <string_view>

namespace files_host {

// The entry of directory (a host path, "" for the current one) whose name
// matches name without regard to ASCII case; the first in byte order when
// several do. Returns 0, ENOENT when none matches, or the errno that kept the
// directory from being read (EMFILE must come back as "too many open files",
// not as a missing file).
//
// A kept listing is used while the directory keeps its device, inode and
// modification time. A listing read less than kSettleSeconds after the
// directory last changed may have missed a change made in the same tick of
// the file system's clock: it is read again before it answers "none", and a
// match it gives is checked first.
int findIgnoringCase(const std::string& directory, std::string_view name, std::string* found);

constexpr int kSettleSeconds = 2;

}  // namespace files_host

#endif

// Symbolic links on the way to a file, followed one at a time, so that a run
// with root's rights follows only the links it may trust and a replacement
// knows the file it really replaces.
#ifndef VARNO_PLATFORM_LINK_PATH_H
#define VARNO_PLATFORM_LINK_PATH_H

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/status.h"

namespace link_path {

// Whether links are checked before they are followed: a run with root's
// rights opens files another user may have put links in the way of.
bool checksLinks();

// The absolute host path of what host names, every symbolic link on the way
// resolved; the last name need not exist (a file about to be made). With
// root's rights a link is followed only when it is owned by root or by the
// owner of what it points to (the kernel's fs.protected_symlinks rule, here
// for every directory): any other fails with 5 and names the link. A loop,
// or more than 40 links, fails with 3.
Status resolve(std::string_view dosPath, const std::string& host, std::string* target);

// open() of a path that resolve() gave, refusing to follow any link that was
// put on the way since; a descriptor or -1 with errno set.
int openResolved(const std::string& target, int flags, mode_t mode = 0);

// The absolute host path of the current directory, "" when the system
// cannot tell.
std::string workingDirectory();

// The directory part of an absolute host path ("/" for "/x").
std::string directoryOf(const std::string& path);

}  // namespace link_path

#endif

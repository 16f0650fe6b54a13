// What a replacement really replaces: the file a link leads to, reached as
// a name in its directory's handle, and whether it can be renamed over or
// must be rewritten in place.
#ifndef VARNO_PLATFORM_REPLACEMENT_TARGET_H
#define VARNO_PLATFORM_REPLACEMENT_TARGET_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/directory_handle.h"
#include "platform/dos_path.h"
#include "platform/status.h"

struct ReplacementTarget {
  bool nullDevice = false;  // "NUL": the bytes are discarded
  std::string mappedPath;   // the DOS path's host path, as error lines show it
  DirectoryHandle directory;  // where the new file is made
  std::string name;         // the target's name in it, no link
  std::string hostPath;     // the target's host path
  bool exists = false;
  struct stat old {};       // the file replaced, when it exists
  // Rewritten in place rather than renamed over: a file with other hard
  // links (they must see the new bytes too), or one in a directory we may
  // not change.
  bool inPlace = false;
};

// Finds the final target of dosPath, links followed (by root only when it
// may trust them). Fails with 5 on a target that is not a regular file (a
// device, a FIFO, a socket, a directory) and on one we may not write: a
// read-only file stays as it is, also for root, as DOS keeps a file with
// the read-only attribute.
Status examineTarget(std::string_view dosPath, ReplacementTarget* target, PathStyle style = PathStyle::dos);

#endif

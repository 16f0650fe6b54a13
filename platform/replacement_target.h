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

// Who the files made beside a target belong to: its journal, and a new file
// while it has a temporary name. Without root's rights they are the run's
// own or the target's owner's. With root's rights they are made for the
// owner of the target's directory and given to that user at once, so that
// a killed run leaves nothing of root's in another user's directory; a
// target reached through another user's link is that user's, and then root
// makes or removes no side file beside it unless that user owns the
// directory. A side file is ours only when one of these users owns it.
struct SideFiles {
  bool allowed = true;  // may be made and removed in the target's directory
  uid_t owner = static_cast<uid_t>(-1);
  uid_t otherOwner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);  // with root's rights: the directory's
  bool giveToOwner = false;              // with root's rights, on another user's behalf

  bool owns(uid_t uid) const { return allowed && (uid == owner || uid == otherOwner); }
  // Gives a side file just made to the user it is made for; 0 or the errno.
  int giveAway(int handle) const;
};

// The side files beside a target in directory; file is the target's status
// (nullptr when it does not exist yet). 0 or the errno of the directory's
// status.
int sideFilesFor(int directory, const struct stat* file, bool throughUserLink, SideFiles* sides);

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
  SideFiles sideFiles;
};

// A replacement's target with the two paths its error lines name: the DOS
// path as the caller gave it and the host path it maps to. The classes that
// write the new bytes share one and read it only.
struct ReplacementPlace {
  std::string dosPath;
  std::string hostPath;  // the DOS path's host path, kept after the target is let go
  ReplacementTarget target;

  // The error code for this place, as a failure of step (for a refused
  // access, the error line says which).
  Status error(int code, Operation step = Operation::writing) const;
};

// Finds the final target of dosPath, links followed (by root only when it
// may trust them). Fails with 5 on a target that is not a regular file (a
// device, a FIFO, a socket, a directory) and on one we may not write: a
// read-only file stays as it is, also for root, as DOS keeps a file with
// the read-only attribute. With root's rights, a file of more than one link
// is rewritten only when its owner owns the directory it is found in (the
// kernel's fs.protected_hardlinks rule, here whatever that says): else 5.
Status examineTarget(std::string_view dosPath, ReplacementTarget* target, PathStyle style = PathStyle::dos);

#endif

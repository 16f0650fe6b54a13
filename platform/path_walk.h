// The walk of a path, one name at a time, each looked up in the handle of
// the directory before it: the only way the platform layer reaches a file.
// The DOS path is taken apart (platform/dos_path.h), the drive's directory
// opened, each name looked up in its directory (platform/name_lookup.h)
// and opened as the next handle, a link on the way followed by root's rule
// (platform/path_walk_links.cc). What the walk ends at is a directory handle and
// the last name in it; every later call goes through that handle and that
// name, so a directory swapped for a link after the walk can only make the
// run fail, never redirect it.
#ifndef VARNO_PLATFORM_PATH_WALK_H
#define VARNO_PLATFORM_PATH_WALK_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/directory_handle.h"
#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/status.h"

// Where a path leads: the directory that holds its last name, and that name
// ("." when the path names the directory itself).
struct Place {
  DirectoryHandle directory;
  std::string name;
  std::string hostPath;  // as the error lines show it
  bool nullDevice = false;
  // With root's rights: a link of another user's was followed to get here,
  // on that user's behalf (its owner owns the target, by root's rule).
  bool throughUserLink = false;
};

class PathWalk {
 public:
  // A walk for the errors of dosPath; links are checked by root's rule
  // when the run has root's rights (asked of the file system once).
  explicit PathWalk(std::string_view dosPath, PathStyle style = PathStyle::dos);
  PathWalk(std::string_view dosPath, bool checksLinks) : dosPath_(dosPath), checksLinks_(checksLinks) {}

  bool checksLinks() const { return checksLinks_; }

  // Opens every directory of dosPath up to its last name, which is left
  // unlooked-up in place->name. Fails with 3 when a directory on the way is
  // missing or no directory, or a drive does not exist; "NUL" as the last
  // name in an existing directory is the null device.
  Status walkDosPath(Place* place);

  // Looks the place's last name up (exactly, then without case) by trying
  // attempt with each spelling; the place keeps the spelling found.
  int lookUpLastName(Place* place, const std::function<int(const std::string&)>& attempt);

  // Opens name in directory (looked up exactly, then without case) for
  // reading or rewriting, a link followed by root's rule; only a regular
  // file is a file, anything else is access denied. *info gets its
  // status, *hostPath what the error line names.
  Status openFile(DirectoryHandle& directory, std::string_view name, OpenFor what, int* handle,
                  struct stat* info, std::string* hostPath);
  // Opens what a walked place names: its last name as openFile does, or
  // the null device.
  Status openPlace(Place* place, OpenFor what, int* handle, struct stat* info);

  // While the place's name is a symbolic link, the place becomes that of
  // the link's target; *exists and *info tell of the final name. With
  // root's rights every link of the chain must be root's or its owner's
  // who owns the final target (the kernel's fs.protected_symlinks rule,
  // here for every directory): any other fails with 5 and names the link.
  // A loop, or more than 40 links, fails with 3.
  Status followLinks(Place* place, bool* exists, struct stat* info);

  Status error(int code, const std::string& hostPath) const {
    return Status::error(code, dosPath_, hostPath);
  }
  // A directory on the way that is missing, or no directory, is a missing
  // path.
  static int codeOnTheWay(int err);
  // The host path of a name in a directory; "." is the directory itself.
  static std::string placeHostPath(const DirectoryHandle& directory, const std::string& name);

 private:
  int lookUp(DirectoryHandle& directory, std::string_view name,
             const std::function<int(const std::string&)>& attempt, std::string* spelling);
  Status openStart(const std::string& start, const std::string& shownPath, DirectoryHandle* directory);
  Status walkHostPath(DirectoryHandle start, std::string_view text, Place* place);
  Status openDirectory(DirectoryHandle& in, const std::string& name, const std::string& hostPath,
                       DirectoryHandle* next);
  Status followLinksFrom(const DirectoryHandle& directory, const std::string& name, const std::string& hostPath,
                         Place* place, bool* exists, struct stat* info);
  Status enterLink(DirectoryHandle& in, const std::string& name, const std::string& hostPath,
                   DirectoryHandle* next);
  Status followFileLink(DirectoryHandle& directory, const std::string& name, OpenFor what, int* handle,
                        std::string* hostPath);

  std::string_view dosPath_;
  PathStyle style_ = PathStyle::dos;
  bool checksLinks_;
  int links_ = 0;
};

// The host path a DOS path maps to, for error lines and tests: that of an
// existing file or directory, or of the place where one would be made. The
// status says 3 when a directory on the way is missing or is no directory,
// 2 when only the last name is missing.
Status mapDosPath(std::string_view dosPath, std::string* host);

// The host directory that a path without drive or leading separator starts
// from, as a message names it; "." when the system cannot tell.
std::string currentHostDirectory();

#endif

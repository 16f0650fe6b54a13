// Symbolic links met on a walk, followed one at a time through handles, with
// root's rule for following them.
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/host_names.h"
#include "platform/name_lookup.h"
#include "platform/path_walk.h"

namespace {

constexpr int kMostLinks = 40;  // as the kernel: more is taken for a loop

// A socket will not open (ENXIO): no file to read, as a FIFO is not.
int codeOfOpen(int err, OpenFor what) {
  if (err == ENXIO) return kAccessDenied;
  return dosErrorFromErrno(err, what != OpenFor::reading);
}

// The error line names a refused link from the root, wherever the path
// started.
std::string absolute(const std::string& hostPath) {
  if (hostPath.starts_with('/')) return hostPath;
  return joinPath(fileSystem().workingDirectory(), hostPath);
}

}  // namespace

// A link is trusted when root owns it, or when whoever owns it also owns
// what it finally leads to: then it gives its owner nothing they did not
// have. A link to nothing yet is trusted from root only.
Status PathWalk::followLinks(Place* place, bool* exists, struct stat* info) {
  std::vector<std::pair<uid_t, std::string>> chain;
  for (;;) {
    int err = fileSystem().statusAt(place->directory.handle(), place->name, info);
    *exists = err == 0;
    if (err == ENOENT) break;
    if (err != 0) return error(codeOnTheWay(err), place->hostPath);
    if (!S_ISLNK(info->st_mode)) break;
    if (++links_ > kMostLinks) return error(kPathNotFound, place->hostPath);
    chain.emplace_back(info->st_uid, place->hostPath);
    std::string text;
    if (fileSystem().readLinkAt(place->directory.handle(), place->name, &text) != 0) {
      return error(kPathNotFound, place->hostPath);
    }
    Place next;
    Status status = walkHostPath(std::move(place->directory), text, &next);
    if (!status.ok()) return status;
    *place = std::move(next);
  }
  if (!checksLinks_) return Status::success();
  for (const auto& [owner, hostPath] : chain) {
    if (owner != 0 && (!*exists || info->st_uid != owner)) return error(kAccessDenied, absolute(hostPath));
    if (owner != 0) place->throughUserLink = true;
  }
  return Status::success();
}

// The links from name in directory followed to their final place, from a
// handle of the directory's own (the walk goes on with the one it holds).
Status PathWalk::followLinksFrom(const DirectoryHandle& directory, const std::string& name,
                                 const std::string& hostPath, Place* place, bool* exists, struct stat* info) {
  int copy;
  int err = fileSystem().openAt(directory.handle(), ".", OpenFor::lookUp, false, &copy);
  if (err != 0) return error(codeOnTheWay(err), hostPath);
  *place = Place{DirectoryHandle(copy, directory.hostPath()), name, hostPath};
  return followLinks(place, exists, info);
}

// A link on the way, as root sees it: followed by the rule to a directory,
// which is then opened without following a link that took its place since.
Status PathWalk::enterLink(DirectoryHandle& in, const std::string& name, const std::string& hostPath,
                           DirectoryHandle* next) {
  Place place;
  bool exists;
  struct stat info;
  Status status = followLinksFrom(in, name, hostPath, &place, &exists, &info);
  if (!status.ok()) return status;
  if (!exists || !S_ISDIR(info.st_mode)) return error(kPathNotFound, hostPath);
  if (place.name == ".") {
    *next = std::move(place.directory);
  } else {
    int handle;
    int err = fileSystem().openAt(place.directory.handle(), place.name, OpenFor::lookUp, false, &handle);
    if (err != 0) return error(codeOnTheWay(err), hostPath);
    *next = DirectoryHandle(handle, hostPath);
  }
  next->setHostPath(hostPath);
  return Status::success();
}

Status PathWalk::openFile(DirectoryHandle& directory, std::string_view name, OpenFor what, int* handle,
                          struct stat* info, std::string* hostPath) {
  FileSystem& files = fileSystem();
  std::string spelling;
  int err = lookUp(directory, name, [&](const std::string& tried) {
    return files.openAt(directory.handle(), tried, what, !checksLinks_, handle);
  }, &spelling);
  *hostPath = placeHostPath(directory, spelling);
  Status status;
  if (err == ELOOP && checksLinks_) {
    status = followFileLink(directory, spelling, what, handle, hostPath);
  } else if (err != 0) {
    status = error(codeOfOpen(err, what), *hostPath);
    status.notAFile = err == ENXIO || err == EISDIR;
  }
  if (!status.ok()) return status;
  err = files.status(*handle, info);
  if (err == 0 && S_ISREG(info->st_mode)) return Status::success();
  files.close(*handle);
  *handle = -1;
  status = error(err == 0 ? kAccessDenied : dosErrorFromErrno(err, false), *hostPath);
  status.notAFile = err == 0;
  return status;
}

Status PathWalk::openPlace(Place* place, OpenFor what, int* handle, struct stat* info) {
  if (!place->nullDevice) return openFile(place->directory, place->name, what, handle, info, &place->hostPath);
  FileSystem& files = fileSystem();
  int err = files.openAt(kWorkingDirectory, kNullDevice, what, true, handle);
  if (err != 0) return error(codeOfOpen(err, what), kNullDevice);
  err = files.status(*handle, info);
  if (err == 0 && S_ISCHR(info->st_mode)) return Status::success();
  files.close(*handle);
  *handle = -1;
  Status status = error(kAccessDenied, kNullDevice);
  status.notAFile = true;
  return status;
}

// The last name is a link: its final target, found by the rule, is opened
// without following any link that has taken its place since. A failure
// names the link or the target; the file opened keeps the name it was
// asked by.
Status PathWalk::followFileLink(DirectoryHandle& directory, const std::string& name, OpenFor what,
                                int* handle, std::string* hostPath) {
  Place place;
  bool exists;
  struct stat info;
  Status status = followLinksFrom(directory, name, *hostPath, &place, &exists, &info);
  if (!status.ok()) return status;
  if (!exists) return error(kFileNotFound, place.hostPath);
  int err = fileSystem().openAt(place.directory.handle(), place.name, what, false, handle);
  if (err == 0) return Status::success();
  status = error(codeOfOpen(err, what), place.hostPath);
  status.notAFile = err == ENXIO || err == EISDIR;
  return status;
}

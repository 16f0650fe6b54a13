// The walk of a DOS path, and of a host path such as a drive's directory or
// a link's text, one name and one directory handle at a time.
#include "platform/path_walk.h"

#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/name_lookup.h"
#include "platform/process_setup.h"

namespace {

// The mapped path with the names not reached yet, for the error line.
std::string withRest(std::string host, const std::vector<std::string_view>& names, size_t from) {
  // With names A, B, C and from 1, host /d becomes /d/B/C; from past the end leaves it as it is.
  for (size_t i = from; i < names.size(); ++i) host = joinPath(host, names[i]);
  return host;
}

}  // namespace

// On the way, a missing name and one that is no directory both answer 3; for a last name,
// mapDosPath turns ENOENT into 2 instead.
int PathWalk::codeOnTheWay(int err) {
  return err == ENOENT || err == ENOTDIR ? kPathNotFound : dosErrorFromErrno(err, false);
}

// An empty host path stands for the current directory, so "." in it has to be shown as "." and not
// as an empty text.
std::string PathWalk::placeHostPath(const DirectoryHandle& directory, const std::string& name) {
  if (name != ".") return joinPath(directory.hostPath(), name);
  return directory.hostPath().empty() ? "." : directory.hostPath();
}

// Only a view of dosPath is kept, so the caller's text must outlive the walk and its later calls
// to error.
PathWalk::PathWalk(std::string_view dosPath, PathStyle style)
    : dosPath_(dosPath), style_(style), checksLinks_(runsAsRoot()) {}

Status PathWalk::walkDosPath(Place* place) {
  if (style_ == PathStyle::host) {
    return walkHostPath(DirectoryHandle(kWorkingDirectory, ""), dosPath_, place);
  }
  DosPath path;
  // Nothing was mapped yet, so the error carries no host path.
  if (!parseDosPath(dosPath_, &path)) return error(kPathNotFound, "");
  DirectoryHandle directory;
  // A start that fails is reported with all the names behind it, so the error line shows the whole
  // mapped path and not only the drive's directory.
  Status status = openStart(path.start, withRest(path.start.empty() ? "." : path.start, path.names, 0),
                            &directory);
  if (!status.ok()) return status;
  std::vector<DirectoryHandle> above;  // the directories passed on the way, for ".."
  for (size_t i = 0; i < path.names.size(); ++i) {
    std::string_view name = path.names[i];
    // C:\A\..\B opens A, takes the root back from above for "..", and ends at B in the root. A
    // must therefore exist. Without a drive, both names go on to the lookup like others.
    if (path.onDrive && (name == ".." || name == ".")) {
      // As on DOS, ".." goes back a name and stays at the drive's root: a
      // path never leaves its drive.
      if (name == ".." && !above.empty()) {
        directory = std::move(above.back());
        above.pop_back();
      }
      continue;
    }
    if (i + 1 == path.names.size()) {
      // Tested only for the last name, once the directories before it were opened. The place's
      // name and directory stay unset, so callers must look at nullDevice before they use them.
      if (equalIgnoringCase(name, "NUL")) {
        place->nullDevice = true;
        place->hostPath = kNullDevice;
        return Status::success();
      }
      place->name.assign(name);
      // The host path is built from directory, so this comes before the move.
      place->hostPath = placeHostPath(directory, place->name);
      place->directory = std::move(directory);
      return Status::success();
    }
    // Set because next is built from it below before err is looked at, even when no attempt opened
    // anything.
    int handle = -1;
    std::string spelling;
    int err = lookUpName(directory, name, [&](const std::string& tried) {
      return fileSystem().openAt(directory.handle(), tried, OpenFor::lookUp, !checksLinks_, &handle);
    }, &spelling);
    std::string host = joinPath(directory.hostPath(), spelling);
    DirectoryHandle next(handle, host);
    // A link opened without following it fails with one of these two, but so does a plain file
    // with ENOTDIR; enterLink gets both.
    if (checksLinks_ && (err == ENOTDIR || err == ELOOP)) {
      status = enterLink(directory, spelling, host, &next);
      // Only an error that names this very step gets the remaining names; one that names another
      // path, such as somewhere behind the link, is passed on unchanged.
      if (status.code == kPathNotFound && status.hostPath == host) status.hostPath = withRest(host, path.names, i + 1);
      if (!status.ok()) return status;
    } else if (err != 0) {
      return error(codeOnTheWay(err), withRest(host, path.names, i + 1));
    }
    // The handle moves to above, which leaves directory empty until next replaces it.
    if (path.onDrive) above.push_back(std::move(directory));
    directory = std::move(next);
  }
  // Reached when no name is left to look up: the path had none, or ended in "." or ".." on a
  // drive.
  place->name = ".";
  place->hostPath = placeHostPath(directory, place->name);
  place->directory = std::move(directory);
  return Status::success();
}

// The drive's directory is a host path of its own, walked with the same
// rule for links; a path without a drive starts in the current directory.
Status PathWalk::openStart(const std::string& start, const std::string& shownPath, DirectoryHandle* directory) {
  DirectoryHandle here(kWorkingDirectory, "");
  if (start.empty()) {
    *directory = std::move(here);
    return Status::success();
  }
  Place place;
  Status status = walkHostPath(std::move(here), start, &place);
  // The walk leaves a last name unopened, so /srv/bbs comes back as bbs in /srv and is opened by
  // the next line; "." means the directory is open already.
  if (status.ok() && place.name == ".") *directory = std::move(place.directory);
  if (status.ok() && place.name != ".") status = openDirectory(place.directory, place.name, start, directory);
  if (!status.ok()) return error(status.code, shownPath);
  // Names below are shown joined to the start as it was given, not as the walk spelled it.
  directory->setHostPath(start);
  return Status::success();
}

// A host path's names exactly as they stand, from start or from the root.
Status PathWalk::walkHostPath(DirectoryHandle start, std::string_view text, Place* place) {
  DirectoryHandle directory = std::move(start);
  // A leading slash drops the directory passed in.
  if (text.starts_with('/')) {
    int handle;
    int err = fileSystem().openAt(kWorkingDirectory, "/", OpenFor::lookUp, true, &handle);
    if (err != 0) return error(codeOnTheWay(err), "/");
    directory = DirectoryHandle(handle, "/");
  }
  std::vector<std::string_view> names = namesIn(text);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name(names[i]);
    if (name == ".") continue;
    // A last ".." is opened like a directory on the way, so the name handed back is never "..". It
    // is resolved in the open handle: after a link, it is the parent of the link's target.
    if (i + 1 == names.size() && name != "..") {
      place->name = name;
      place->hostPath = placeHostPath(directory, name);
      place->directory = std::move(directory);
      return Status::success();
    }
    DirectoryHandle next;
    Status status = openDirectory(directory, name, joinPath(directory.hostPath(), name), &next);
    if (!status.ok()) return status;
    directory = std::move(next);
  }
  place->name = ".";
  place->hostPath = placeHostPath(directory, ".");
  place->directory = std::move(directory);
  return Status::success();
}

Status PathWalk::openDirectory(DirectoryHandle& in, const std::string& name, const std::string& hostPath,
                               DirectoryHandle* next) {
  int handle;
  // Without root's rule the kernel follows links itself; with it, a link fails here and is left to
  // enterLink.
  int err = fileSystem().openAt(in.handle(), name, OpenFor::lookUp, !checksLinks_, &handle);
  if (err == 0) {
    *next = DirectoryHandle(handle, hostPath);
    return Status::success();
  }
  if (checksLinks_ && (err == ENOTDIR || err == ELOOP)) return enterLink(in, name, hostPath, next);
  return error(codeOnTheWay(err), hostPath);
}

// A Linux path's names are used as given; a DOS path's are looked up
// without regard to case too.
int PathWalk::lookUp(DirectoryHandle& directory, std::string_view name,
                     const std::function<int(const std::string&)>& attempt, std::string* spelling) {
  if (style_ == PathStyle::dos) return lookUpName(directory, name, attempt, spelling);
  spelling->assign(name);
  // Such a name is answered as missing without a call of attempt.
  return namesNoFile(name) ? ENOENT : attempt(*spelling);
}

int PathWalk::lookUpLastName(Place* place, const std::function<int(const std::string&)>& attempt) {
  std::string spelling;
  int err = lookUp(place->directory, place->name, attempt, &spelling);
  // Stored on failure too, so that the caller's error line names what was tried.
  place->name = spelling;
  place->hostPath = placeHostPath(place->directory, spelling);
  return err;
}

Status mapDosPath(std::string_view dosPath, std::string* host) {
  PathWalk walk(dosPath);
  Place place;
  Status status = walk.walkDosPath(&place);
  *host = status.ok() ? place.hostPath : status.hostPath;
  // For the null device there is no directory to look a name up in.
  if (!status.ok() || place.nullDevice) return status;
  struct stat info;
  int err = walk.lookUpLastName(&place, [&](const std::string& spelling) {
    return fileSystem().statusAt(place.directory.handle(), spelling, &info);
  });
  *host = place.hostPath;
  if (err == 0) return Status::success();
  return walk.error(err == ENOENT ? kFileNotFound : dosErrorFromErrno(err, false), *host);
}

std::string currentHostDirectory() {
  std::string here = fileSystem().workingDirectory();
  return here.empty() ? "." : here;
}

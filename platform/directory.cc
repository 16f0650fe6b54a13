/*
 * Walks a DOS path to the directory of its last name and keeps that directory's handle, with its
 * owner and group when mayBeRead has to judge files by them, so openHolding comes first.
 */
#include "platform/directory.h"

#include <utility>

#include "platform/file_system.h"
#include "platform/path_walk.h"

Status Directory::openHolding(std::string_view dosPath, std::string* name) {
  PathWalk walk(dosPath);
  checksLinks_ = walk.checksLinks();
  Place place;
  Status status = walk.walkDosPath(&place);
  if (!status.ok()) return std::move(status).during(Operation::reading);
  // The one name that is no file of the directory.
  if (place.nullDevice) return walk.error(kFileNotFound, place.hostPath);
  handle_ = std::move(place.directory);
  *name = std::move(place.name);
  struct stat info;
  if (checksLinks_ && fileSystem().statusAt(handle_.handle(), ".", &info) == 0 && info.st_uid != 0) {
    onOwnersBehalf_ = true;
    owner_ = info.st_uid;
    group_ = info.st_gid;
  }
  return Status::success();
}

bool Directory::mayBeRead(const struct stat& file) const {
  if (!onOwnersBehalf_) return true;
  // The first class that fits decides alone: an owner's file with mode 0044 is refused, although
  // others may read it.
  mode_t bit = file.st_uid == owner_ ? S_IRUSR : file.st_gid == group_ ? S_IRGRP : S_IROTH;
  return (file.st_mode & bit) != 0;
}

#include "platform/directory.h"

#include <utility>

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
  return Status::success();
}

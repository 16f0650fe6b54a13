// A directory of the board opened once for a whole run, whose files are
// then opened by name through its handle: the data directory, holding
// FBASES.DAT and every listing.
#ifndef VARNO_PLATFORM_DIRECTORY_H
#define VARNO_PLATFORM_DIRECTORY_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/directory_handle.h"
#include "platform/status.h"

class Directory {
 public:
  // Opens the directory that holds the file dosPath names, every directory
  // on the way checked as any walk checks it (platform/path_walk.h), and
  // gives that file's name in it. Fails as the walk of dosPath fails.
  Status openHolding(std::string_view dosPath, std::string* name);

  DirectoryHandle& handle() { return handle_; }
  const DirectoryHandle& handle() const { return handle_; }
  // Whether links are checked by root's rule; asked once, when opened.
  bool checksLinks() const { return checksLinks_; }
  // Whether a file found by way of this directory may be read: with root's
  // rights in a directory root does not own, only a file its owner may
  // read by the mode bits (the owner's bits for a file of the owner's, the
  // group's for one of the directory's group, else the others'), so that a
  // root-only file put under a listing's name is not published.
  bool mayBeRead(const struct stat& file) const;

 private:
  DirectoryHandle handle_;
  bool checksLinks_ = false;
  bool onOwnersBehalf_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

#endif

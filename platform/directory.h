// A directory of the board opened once for a whole run, whose files are
// then opened by name through its handle: the data directory, holding
// FBASES.DAT and every listing.
#ifndef VARNO_PLATFORM_DIRECTORY_H
#define VARNO_PLATFORM_DIRECTORY_H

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
  // Whether links are checked by root's rule; asked once, when opened.
  bool checksLinks() const { return checksLinks_; }

 private:
  DirectoryHandle handle_;
  bool checksLinks_ = false;
};

#endif

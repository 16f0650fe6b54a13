// An open directory: the handle every later call on its names goes
// through, and the host path it was reached by, for the error lines.
#ifndef VARNO_PLATFORM_DIRECTORY_HANDLE_H
#define VARNO_PLATFORM_DIRECTORY_HANDLE_H

#include <string>
#include <utility>

class DirectoryListing;

class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  DirectoryHandle(int handle, std::string hostPath) : handle_(handle), hostPath_(std::move(hostPath)) {}
  ~DirectoryHandle() { reset(); }
  DirectoryHandle(DirectoryHandle&& other) noexcept { *this = std::move(other); }
  DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;

  int handle() const { return handle_; }
  const std::string& hostPath() const { return hostPath_; }
  // The directory's names, once a lookup had to read them
  // (platform/name_lookup.h).
  DirectoryListing* listing() const { return listing_; }
  void keepListing(DirectoryListing* listing) { listing_ = listing; }
  void setHostPath(std::string hostPath) { hostPath_ = std::move(hostPath); }
  void reset();

 private:
  int handle_ = -1;
  std::string hostPath_;
  DirectoryListing* listing_ = nullptr;
};

#endif

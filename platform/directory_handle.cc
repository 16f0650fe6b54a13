#include "platform/directory_handle.h"

#include "platform/file_system.h"

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  if (this != &other) {
    reset();
    handle_ = std::exchange(other.handle_, -1);
    hostPath_ = std::move(other.hostPath_);
    listing_ = std::exchange(other.listing_, nullptr);
  }
  return *this;
}

// A directory opened to look names up in is only read, so its close cannot
// lose anything.
void DirectoryHandle::reset() {
  if (handle_ >= 0) fileSystem().close(handle_);
  handle_ = -1;
  listing_ = nullptr;
}

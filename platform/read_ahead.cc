#include "platform/read_ahead.h"

#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "platform/name_lookup.h"
#include "platform/file_system.h"

void ReadAhead::ask(std::string_view name) {
  // The directory's kept names are this thread's only: the spelling is
  // looked up here.
  std::string spelling = firstSpelling(directory_.handle(), name);
  {
    std::lock_guard<std::mutex> held(thread_.lock());
    names_.push_back(std::move(spelling));
  }
  thread_.wake().notify_one();
  thread_.start([this] { work(); });
}

void ReadAhead::work() {
  for (;;) {
    std::string name;
    {
      std::unique_lock<std::mutex> held(thread_.lock());
      thread_.wake().wait(held, [this] { return thread_.stopping() || !names_.empty(); });
      if (names_.empty()) return;
      name = std::move(names_.front());
      names_.pop_front();
    }
    askDevice(name);
  }
}

void ReadAhead::askDevice(const std::string& name) {
  FileSystem& files = fileSystem();
  int handle;
  if (files.openAt(directory_.handle().handle(), name, OpenFor::reading, false, &handle) != 0) return;
  // Only a regular file is asked for: a device or a FIFO under a listing's
  // name is not read from.
  struct stat info;
  char first;
  size_t got;
  if (files.status(handle, &info) == 0 && S_ISREG(info.st_mode) && files.readCached(handle, &first, 1, &got) == EAGAIN) {
    files.willNeed(handle);
  }
  files.close(handle);
}

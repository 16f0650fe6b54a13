#include "platform/read_ahead.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/name_lookup.h"
#include "platform/file_system.h"

// The names asked for are few (the scan stays at most a few listings
// behind), each an open, a read of a byte and a close at most: they are
// seen to before the thread ends, so that every ask is answered.
ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> held(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ReadAhead::ask(std::string_view name) {
  // The directory's kept names are this thread's only: the spelling is
  // looked up here.
  std::string spelling = firstSpelling(directory_.handle(), name);
  {
    std::lock_guard<std::mutex> held(lock_);
    names_.push_back(std::move(spelling));
  }
  wake_.notify_one();
  if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
}

// The program's signals are noted by its own threads; this one takes none.
void ReadAhead::work() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  for (;;) {
    std::string name;
    {
      std::unique_lock<std::mutex> held(lock_);
      wake_.wait(held, [this] { return stopping_ || !names_.empty(); });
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

// Files of a directory asked of the device ahead of their turn, on a thread
// of its own: starting the device's reads of a cold file (the pages taken
// into the cache, the requests built and sent) costs the caller as much as
// reading it from the cache, and here it lies on another core while the
// program scans the files before. Only a hint: what the thread does changes
// nothing that the program reads or sees, and a file it cannot open (gone,
// a link, no descriptor left) is simply passed over. Each file is opened by
// its name in the directory's handle, without following a link, and closed
// again; a file whose first page is in the cache already is not asked for.
#ifndef VARNO_PLATFORM_READ_AHEAD_H
#define VARNO_PLATFORM_READ_AHEAD_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/directory.h"

class ReadAhead {
 public:
  // The thread starts at the first ask; directory stays open while it runs.
  explicit ReadAhead(Directory& directory) : directory_(directory) {}
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Asks for the file name of the directory; in a directory whose names
  // were read, by the spelling it holds.
  void ask(std::string_view name);

 private:
  void work();
  void askDevice(const std::string& name);

  Directory& directory_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::string> names_;
  bool stopping_ = false;
  std::thread thread_;
};

#endif

// Files of a directory asked of the device ahead of their turn, on a thread
// of its own: starting the device's reads of a cold file (the pages taken
// into the page cache, the requests built and sent) costs the caller as
// much as reading it from the cache, and here it lies on another core
// while the program scans the files before. Only a hint: what the thread
// does changes nothing that the program reads or sees, and a file it
// cannot open (gone, a link, no descriptor left) is passed over. Each file
// is opened by its name in the directory's handle, without following a
// link, and closed again. A file whose first page is cached already is
// not asked for: the device is asked (WILLNEED) only when a read of one
// byte that may not wait answers EAGAIN.
#ifndef VARNO_PLATFORM_READ_AHEAD_H
#define VARNO_PLATFORM_READ_AHEAD_H

#include <deque>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "platform/worker_thread.h"

class ReadAhead {
 public:
  // The thread starts at the first ask; directory stays open while it runs.
  explicit ReadAhead(Directory& directory) : directory_(directory) {}
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Asks for the file name of the directory; in a directory whose names
  // were read, by the spelling it holds.
  void ask(std::string_view name);

 private:
  void work();
  void askDevice(const std::string& name);

  Directory& directory_;
  std::deque<std::string> names_;  // under thread_.lock()
  // Every name asked for is seen to before the thread ends (each an open,
  // a read of a byte and a close at most, and the scan stays at most a few
  // listings behind).
  WorkerThread thread_;
};

#endif

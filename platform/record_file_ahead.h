// One file of records of a directory opened and read on a thread of its
// own while the caller scans the file before it. A warm page cache gives
// its bytes no faster than the kernel copies them, and one core copies
// them no faster than that: two cores, each copying every other file, read
// a board in little more than half the time. The file is the caller's once
// it is taken, and what the caller sees of it is what its own open and
// reads would have given: the same records, the same read error at the same
// record. Whatever the thread cannot open plainly (a name not spelled so,
// a link where links are checked, no regular file, a failed call) it
// leaves for the caller to open as it opens every file.
#ifndef VARNO_PLATFORM_RECORD_FILE_AHEAD_H
#define VARNO_PLATFORM_RECORD_FILE_AHEAD_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/directory.h"
#include "platform/record_file.h"

class RecordFileAhead {
 public:
  // The thread starts at the first file; directory stays open while it runs.
  explicit RecordFileAhead(Directory& directory) : directory_(directory) {}
  ~RecordFileAhead();
  RecordFileAhead(const RecordFileAhead&) = delete;
  RecordFileAhead& operator=(const RecordFileAhead&) = delete;

  // Whether this file system may be called from a second thread at all.
  static bool available();
  // Starts opening name of the directory, and reading its first bytes up
  // to bytes of them; one file at a time, after the one before was taken.
  // dosPath names the file in the error lines.
  void start(std::string_view name, std::string_view dosPath, size_t recordSize, size_t bytes);
  // Waits for the file started last: the file, opened and read ahead, or
  // nullptr when the caller is to open it itself. It stays the caller's
  // until the next start.
  RecordFile* take();

 private:
  struct Job {
    std::string spelling;
    std::string dosPath;
    std::string hostPath;
    size_t recordSize = 0;
    size_t bytes = 0;
  };
  void work();
  // Waits for flag, first looking at it for a while without sleeping:
  // the other thread is most often a few microseconds from setting it,
  // and waking a thread that slept costs as long (far longer in a
  // virtual machine) as reading a listing.
  void await(const std::atomic<bool>& flag);

  Directory& directory_;
  RecordFile file_;
  std::mutex lock_;
  std::condition_variable wake_;
  Job job_;
  // Set under lock_, read without it while looking and under it to sleep.
  std::atomic<bool> started_ = false;  // a job waits for the thread
  std::atomic<bool> done_ = false;     // the job's file is ready to be taken
  std::atomic<bool> stopping_ = false;
  bool opened_ = false;
  std::thread thread_;
};

#endif

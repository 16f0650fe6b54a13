// Files of records of a directory opened and read on a thread of its own
// while the caller scans the file before them. From a warm page cache a
// file comes no faster than one core copies its bytes: with a second core
// copying every other file, a board is read in little more than half the
// time. A file is the caller's once it is taken, and what the caller sees
// of it is what its own open and reads would have given: the same records,
// the same read error at the same record. Whatever the thread cannot open
// plainly (a name not spelled so, a link where links are checked, no
// regular file, a failed call) it leaves for the caller to open as it
// opens every file.
#ifndef VARNO_PLATFORM_RECORD_FILE_AHEAD_H
#define VARNO_PLATFORM_RECORD_FILE_AHEAD_H

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "platform/record_file.h"
#include "platform/worker_thread.h"

class RecordFileAhead {
 public:
  static constexpr unsigned kFiles = 2;  // started and not yet taken, at most

  // The thread starts at the first file; directory stays open while it runs.
  explicit RecordFileAhead(Directory& directory) : directory_(directory) {}
  RecordFileAhead(const RecordFileAhead&) = delete;
  RecordFileAhead& operator=(const RecordFileAhead&) = delete;

  // Whether this file system may be called from a second thread, and the
  // process may run on two cores at once (its CPU affinity).
  static bool available();
  // Files started and not yet taken.
  unsigned waiting() const { return started_ - taken_; }
  // Hands the thread a file to open, name in the directory, and to read
  // ahead: at most its first bytes bytes, of which sift(records, count,
  // context) leaves out, on the thread, what the caller has no use for
  // (RecordFile::readAhead). dosPath names the file in the error lines.
  // At most kFiles files wait to be taken (waiting() tells): each start
  // takes the slot of a file taken before, which the caller must be done
  // with.
  void start(std::string_view name, std::string_view dosPath, size_t recordSize, size_t bytes,
             RecordFile::Sift sift, const void* context);
  // Waits for the file started the longest ago and not yet taken, and gives
  // it: open and read ahead, or nullptr when the thread could not open it
  // plainly and the caller is to open it itself. It stays the caller's
  // until the next start.
  RecordFile* take();

 private:
  struct Job {
    std::string spelling;
    std::string dosPath;
    std::string hostPath;
    size_t recordSize = 0;
    size_t bytes = 0;
    RecordFile::Sift sift = nullptr;
    const void* context = nullptr;
  };
  struct Slot {
    Job job;
    RecordFile file;
    bool opened = false;
    std::atomic<bool> done = false;  // the file is ready to be taken
  };
  void work();
  void read(Slot& slot);
  // Waits until ready() holds, first looking for a while without sleeping:
  // the other thread is most often a few microseconds from it, and waking
  // a thread that slept costs as long (far longer in a virtual machine) as
  // reading a listing.
  template <typename Ready>
  void await(Ready ready);

  Directory& directory_;
  std::array<Slot, kFiles> slots_;
  unsigned taken_ = 0;                 // the caller's count
  unsigned worked_ = 0;                // the thread's count
  std::atomic<unsigned> started_ = 0;  // set by the caller under thread_.lock()
  // The files started are read to the last before the thread ends.
  WorkerThread thread_;
};

#endif

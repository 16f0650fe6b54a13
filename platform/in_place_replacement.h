// The replacement of a file by a rewrite in place, under its lock, with a
// journal of the new bytes beside it.
#ifndef VARNO_PLATFORM_IN_PLACE_REPLACEMENT_H
#define VARNO_PLATFORM_IN_PLACE_REPLACEMENT_H

#include <string>
#include <string_view>

#include "platform/replacement_target.h"
#include "platform/status.h"

// Rewrites the target of a ReplacementPlace in place: the same file,
// truncated and written again.
//
// In: the place, which outlives this object and holds an examined target
// that exists and is rewritten in place (a file with other hard links, or
// one in a directory that may not be changed; platform/replacement_target.h).
//
// Out: open() opens the target by its name without following a link,
// checks that it is still the file examined, waits for its exclusive lock
// (platform/lock_wait.h) and finishes under it what a journal of an earlier
// run holds (platform/journal.h). commit() writes the journal where side
// files may be made, rewrites the file, removes the journal and closes the
// file, which lets the lock go. When the rewrite fails part way, the old
// bytes are put back if they were kept (a file no larger than a journal's
// bound); else the journal is left for the next run to finish.
//
// Assumes: the caller calls abandon() after commit(), and after a failure
// of open() that left the file open, as ReplacementFile does.
class InPlaceReplacement {
 public:
  explicit InPlaceReplacement(const ReplacementPlace& place) : place_(place) {}
  ~InPlaceReplacement() { abandon(); }
  InPlaceReplacement(const InPlaceReplacement&) = delete;
  InPlaceReplacement& operator=(const InPlaceReplacement&) = delete;

  Status open();
  bool isOpen() const { return fd_ >= 0; }
  // Takes bytes of the new content; none reach the file before commit().
  Status write(std::string_view bytes);
  Status commit();
  // Closes the file and forgets the bytes taken: the lock goes with it.
  void abandon();

 private:
  Status recoverHeld();
  Status keepOldBytes();

  const ReplacementPlace& place_;
  int fd_ = -1;
  std::string buffer_;
  std::string oldBytes_;  // what to put back on a failure
  bool keptOldBytes_ = false;
};

#endif

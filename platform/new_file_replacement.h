// The replacement of a file by rename: a new file in the target's
// directory, written, synced and renamed over the old one.
#ifndef VARNO_PLATFORM_NEW_FILE_REPLACEMENT_H
#define VARNO_PLATFORM_NEW_FILE_REPLACEMENT_H

#include <string>
#include <string_view>

#include "platform/replacement_target.h"
#include "platform/status.h"

// Writes the new content of the target of a ReplacementPlace into a new
// file and renames it over the old one, or writes it to the null device.
//
// In: the place, which outlives this object and holds an examined target
// (platform/replacement_target.h) that is renamed over, not rewritten in
// place. Calls go through the handle of the target's directory and the
// target's name only.
//
// Out: after commit() succeeds, the target's name names a whole new file
// with the old file's permission bits (never set-uid or set-gid) and, where
// root may give it, the old owner; its bytes and the directory are synced.
// Until then the old file stays as it was. The new file is made without a
// name (O_TMPFILE) where the file system allows it, else under a temporary
// name beside the target (name.new-XXXXXX), removed by abandon().
//
// Assumes: the caller calls abandon() after a failure of write() or
// commit() on an open file, as ReplacementFile does.
class NewFileReplacement {
 public:
  explicit NewFileReplacement(const ReplacementPlace& place) : place_(place) {}
  ~NewFileReplacement() { abandon(); }
  NewFileReplacement(const NewFileReplacement&) = delete;
  NewFileReplacement& operator=(const NewFileReplacement&) = delete;

  // Makes the new file, without a name first when unnamedFirst, and locks
  // it so that no other run takes it for litter. A failure leaves the
  // object not open, or open with the file to remove by abandon().
  Status open(bool unnamedFirst);
  // Opens the null device, whose bytes are discarded: nothing is made
  // beside it, nor renamed over it.
  Status openNullDevice();
  bool isOpen() const { return fd_ >= 0; }

  // Takes bytes of the new content, written out in blocks of 64 KiB.
  Status write(std::string_view bytes);
  // Writes the rest, syncs the file, names it and renames it over the
  // target, then syncs the directory. The file is closed in any case.
  Status commit();
  // Closes the new file and removes it by its temporary name, if it has
  // one: the old file stays as it was.
  void abandon();

 private:
  Status openNamedFile(int attempt);
  Status lockNewFile();
  Status keepModeAndSync();
  Status nameNewFile();
  Status putInPlace();
  Status flushBuffer();

  const ReplacementPlace& place_;
  int fd_ = -1;
  bool toNullDevice_ = false;
  bool unnamed_ = false;  // made with O_TMPFILE, not linked yet
  std::string buffer_;
  std::string tempName_;  // the new file's name in the target's directory until the rename
};

// Removes the new files that earlier runs were killed with beside target,
// before they were renamed: those under the target's temporary-name pattern
// that are ours (a regular file of one link, owned as side files are,
// platform/replacement_target.h) and not locked, as they would be by a run
// that is still writing them. One that is not ours is left, with a recovery
// note for the program's warning. Nothing is done where side files may not
// be made.
void removeNewFileLitter(const ReplacementTarget& target);

#endif

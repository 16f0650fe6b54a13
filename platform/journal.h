// The redo journal of a file rewritten in place: the new bytes, with the
// device and inode of the file they are for, written and synced beside it
// under the name NAME-journal (the directory synced too) while the file's
// lock is held, before the file is touched; removed once the new bytes are
// on the disk. A run that is killed, or a machine that stops, between the
// two leaves the journal, and the next run of either program that reaches
// the file takes the same lock and only then looks at it: it finishes the
// write when the file is empty or holds a proper prefix of the new bytes,
// the only states a cut-off rewrite leaves. A file holding anything else
// (its old bytes, the new ones whole, a later edit) keeps its bytes, and the
// journal is stale. A journal can only finish a write, never undo one.
//
// Only a journal that is provably ours is acted on: a regular file of one
// link, of the exact name, owned as the target's side files must be
// (platform/replacement_target.h), no larger than the largest journal a
// run writes, opened without following a link and still the file that was
// looked at. One of ours that is whole and names the file's device and
// inode finishes the write or is stale; one of ours that is not whole
// belongs to a rewrite that never began. Stale ones of ours are removed;
// anything else at the name is left as it is. Each is told of as a warning
// (platform/recovery_notes.h).
#ifndef VARNO_PLATFORM_JOURNAL_H
#define VARNO_PLATFORM_JOURNAL_H

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/directory_handle.h"
#include "platform/replacement_target.h"

// The most new bytes a journal holds: far above the largest bulletin
// (about 30 KB) or VARNO.CFG a run writes. A rewrite in place of more
// fails before the file is touched.
constexpr size_t kMostJournalledBytes = size_t{4} << 20;

std::string journalName(const std::string& name);

// Writes the journal of the file name (whose status is file) in directory,
// for a rewrite to newBytes, made for the side files' owner, and syncs it
// and the directory; 0 or the errno. EEXIST: something stands at the
// journal's name that recovery left (not ours). EACCES, EPERM or EROFS: the
// directory may not be written, and no journal can be kept.
int writeJournal(const DirectoryHandle& directory, const std::string& name, const struct stat& file,
                 std::string_view newBytes, const SideFiles& sideFiles);

// Removes the journal of name; 0 or the errno.
int removeJournal(const DirectoryHandle& directory, const std::string& name);

// Looks at the journal beside name, whose file is open as handle (status
// file) with its lock held, and finishes its write or removes it as above.
// writeHandle: the same file open for writing (it may be handle itself),
// or -1 where it may not be written; a write to finish then is EACCES. 0 when nothing was left to do or it
// is done, else the errno that stopped it: the run must end then, before
// anything reads or writes the file.
int recoverFromJournal(const DirectoryHandle& directory, const std::string& name, int handle,
                       const struct stat& file, int writeHandle, const SideFiles& sideFiles);

#endif

// The rollback journal of a file rewritten in place: its old bytes, written
// and synced beside it under the name NAME-journal before the file is
// touched, removed once the new bytes are on the disk. A run that is killed,
// or a machine that stops, between the two leaves the journal, and the next
// run of either program that reaches the file puts the old bytes back first:
// the file holds its old bytes or its new ones, whole. A journal that was
// not written whole belongs to a rewrite that never began, and is removed;
// so is one whose file already holds the new bytes whole (the journal
// records their length and a hash of them), as after a run that was cut
// off between the last sync and the journal's removal.
#ifndef VARNO_PLATFORM_JOURNAL_H
#define VARNO_PLATFORM_JOURNAL_H

#include <sys/stat.h>

#include <string>
#include <string_view>

std::string journalName(const std::string& name);

// Writes the journal of the file name (whose status is file) in directory,
// for a rewrite from oldBytes to newBytes, and syncs it and the directory;
// 0 or the errno. EACCES, EPERM or EROFS: the directory may not be
// written, and no journal can be kept.
int writeJournal(int directory, const std::string& name, const struct stat& file, std::string_view oldBytes,
                 std::string_view newBytes);

// Removes the journal of name; 0 or the errno.
int removeJournal(int directory, const std::string& name);

// Puts back the old bytes of a whole journal beside name that is ours and
// belongs to that very file, unless the file holds the new bytes whole,
// then removes it; removes one that is not whole.
// 0 when there was nothing to do or it is done, else the errno.
int recoverFromJournal(int directory, const std::string& name);

#endif

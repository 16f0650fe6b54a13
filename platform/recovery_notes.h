// What the recovery of a file found beside it and the run should tell the
// sysop of, handed up as values: the platform layer prints nothing, and the
// program puts them among its warnings (board/warnings.h) as it ends.
#ifndef VARNO_PLATFORM_RECOVERY_NOTES_H
#define VARNO_PLATFORM_RECOVERY_NOTES_H

#include <string>
#include <vector>

struct RecoveryNote {
  enum Kind {
    kStaleRemoved,  // a journal of ours whose write the file does not wait for
    kNotOursLeft,   // a journal or a new file's name that is not provably ours
  };
  Kind kind;
  std::string hostPath;
  bool operator==(const RecoveryNote&) const = default;
};

void noteRecovery(RecoveryNote::Kind kind, std::string hostPath);

// The notes since the last call, oldest first; each is handed up once.
std::vector<RecoveryNote> takeRecoveryNotes();

#endif

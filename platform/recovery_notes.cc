#include "platform/recovery_notes.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex gLock;
std::vector<RecoveryNote> gNotes;

}  // namespace

// A file looked at twice in a run (VARNO.CFG read at start-up and again by
// the save) is told of once.
void noteRecovery(RecoveryNote::Kind kind, std::string hostPath) {
  std::lock_guard<std::mutex> held(gLock);
  RecoveryNote note{kind, std::move(hostPath)};
  if (std::find(gNotes.begin(), gNotes.end(), note) == gNotes.end()) gNotes.push_back(std::move(note));
}

std::vector<RecoveryNote> takeRecoveryNotes() {
  std::lock_guard<std::mutex> held(gLock);
  return std::exchange(gNotes, {});
}

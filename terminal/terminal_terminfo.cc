/*
 * Asks the terminfo entry of a terminal type for a fixed table of key capabilities and pairs each
 * string found with its scan code. The entry is loaded, queried and freed within one call.
 */
#include "terminal/terminal_terminfo.h"

#include <term.h>
#include <unistd.h>

namespace {

struct Capability {
  const char* name;
  uint8_t scanCode;
};

constexpr Capability kCapabilities[] = {
    {"kcuu1", scan::kUp},   {"kcud1", scan::kDown},     {"kpp", scan::kPageUp},
    {"knp", scan::kPageDown}, {"kich1", scan::kInsert}, {"kdch1", scan::kDelete},
    {"kcub1", scan::kLeft}, {"kcuf1", scan::kRight},    {"khome", scan::kHome},
    {"kend", scan::kEnd},   {"kf1", 59}, {"kf2", 60}, {"kf3", 61}, {"kf4", 62},
    {"kf5", 63}, {"kf6", 64}, {"kf7", 65}, {"kf8", 66}, {"kf9", 67}, {"kf10", 68},
};

}  // namespace

std::vector<KeySequence> terminfoKeySequences(const char* terminalType) {
  std::vector<KeySequence> sequences;
  if (terminalType == nullptr || *terminalType == '\0') return sequences;
  int error = 0;
  // The fd only serves the entry's size queries; a missing entry is no error.
  if (setupterm(terminalType, STDOUT_FILENO, &error) != 0) return sequences;
  for (const Capability& c : kCapabilities) {
    const char* value = tigetstr(c.name);
    // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
    // capability.
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) {
      sequences.push_back({value, c.scanCode});
    }
  }
  del_curterm(cur_term);
  // del_curterm has freed what this points to.
  cur_term = nullptr;
  return sequences;
}

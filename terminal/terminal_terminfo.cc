/*
 * Looks up a terminal type in terminfo and copies its extended key sequences and line-drawing
 * strings into a TerminfoEntry. An unset type, or one without an entry, returns early with no
 * keys. The library's current terminal is global state, so readTerminfo sets it up, queries it and
 * frees it within one call.
 */
#include "terminal/terminal_terminfo.h"

#include <term.h>
#include <unistd.h>

#include <string>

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

// The capability's string of the entry set up, without its padding; ""
// when the entry has none.
std::string stringCapability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr gives null for a capability the entry lacks and -1 for a name that is no string
  // capability; neither may be read as text.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::string();
  std::string text = value;
  // "ab$<2>c" becomes "abc", and the search goes on from where the mark stood; an unclosed "$<"
  // stays as text.
  for (size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

}  // namespace

TerminfoEntry readTerminfo(const char* terminalType) {
  TerminfoEntry entry;
  if (terminalType == nullptr || *terminalType == '\0') return entry;
  entry.type.name = terminalType;
  int error = 0;
  // The fd only serves the entry's size queries; a missing entry is no error.
  if (setupterm(terminalType, STDOUT_FILENO, &error) != 0) return entry;
  entry.type.hasEntry = true;
  for (const Capability& c : kCapabilities) {
    std::string value = stringCapability(c.name);
    if (!value.empty()) entry.keys.push_back({value, c.scanCode});
  }
  LineDrawing& drawing = entry.type.lineDrawing;
  drawing.acsc = stringCapability("acsc");
  drawing.smacs = stringCapability("smacs");
  drawing.rmacs = stringCapability("rmacs");
  drawing.enacs = stringCapability("enacs");
  // The strings are copies by now, so the entry can be freed; the null keeps cur_term from
  // pointing at freed memory.
  del_curterm(cur_term);
  cur_term = nullptr;
  return entry;
}

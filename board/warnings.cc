#include "board/warnings.h"

#include "board/config_file.h"

namespace {

std::string configMissing(std::string_view directory, std::string_view because) {
  std::string line = std::string(kConfigFileName);
  if (because.empty()) {
    line += " not found in " + std::string(directory);
  } else {
    line += " in " + std::string(directory) + " could not be opened (" + std::string(because) + ")";
  }
  return line + "; nothing was scanned and the bulletin stays as it was (run varnocfg there and save)";
}

std::string namesLeftOut(uint64_t count, std::string_view what) {
  return std::string(kConfigFileName) + " names " + std::to_string(count) + (count == 1 ? " area" : " areas") +
         " beyond the " + std::to_string(kMaxSelectedNames) + "th, left out of " + std::string(what);
}

std::string noAreaSelected() {
  return std::string(kConfigFileName) + " selects no area, so the bulletin lists no file (select areas with D in varnocfg)";
}

std::string rowless(int topCount) {
  return "N is " + std::to_string(topCount) + " on line 3 of " + kConfigFileName +
         ", so the bulletin lists no file (set C in varnocfg to 1 to 99)";
}

// The names as they were read; a control byte among them is named, so the
// line stays one line.
std::string unmatched(const std::vector<std::string>& names) {
  std::string line = std::to_string(names.size()) +
                     (names.size() == 1 ? " selected name matches" : " selected names match") +
                     " no area of FBASES.DAT, skipped:";
  for (size_t i = 0; i < names.size(); ++i) line += (i == 0 ? " " : ", ") + withControlBytesNamed(names[i]);
  return line;
}

std::string lfOnly(int line) {
  return std::string(kConfigFileName) + ": line " + std::to_string(line) +
         " ends in LF only; its lines must end in CR LF (unix2dos " + kConfigFileName + ")";
}

std::string recovery(const RecoveryNote& note) {
  std::string path = withControlBytesNamed(note.hostPath);
  if (note.kind == RecoveryNote::kStaleRemoved) return "removed the stale journal " + path + ": its file held no cut-off write of it";
  return "left " + path + " as it is: not provably a journal or new file of this user's (its type, links, owner, size or bytes)";
}

}  // namespace

std::string lockWaitLine(std::string_view program, std::string_view hostPath) {
  return std::string(program) + ": warning: waiting for the lock on " + withControlBytesNamed(hostPath) +
         " (another program is writing it; at most 60 s)";
}

std::vector<std::string> endingLines(std::string_view program, const Warnings& found,
                                     const std::optional<Status>& error) {
  std::vector<std::string> texts;
  if (found.configMissingIn) texts.push_back(configMissing(*found.configMissingIn, found.configUnopenedBecause));
  if (found.namesLeftOut > 0) texts.push_back(namesLeftOut(found.namesLeftOut, found.namesLeftOutOf));
  // An LF among the three settings' lines ran them into one: the names and
  // N were not read as written, and the line-end warning says why.
  bool settingsRunTogether = found.lfOnlyLine >= 1 && found.lfOnlyLine <= 3;
  if (found.noAreaSelected && !settingsRunTogether) texts.push_back(noAreaSelected());
  if (found.rowlessTopCount && !settingsRunTogether) texts.push_back(rowless(*found.rowlessTopCount));
  if (!found.unmatchedNames.empty()) texts.push_back(unmatched(found.unmatchedNames));
  for (const RecoveryNote& note : found.recoveryNotes) texts.push_back(recovery(note));
  std::vector<std::string> lines;
  for (const std::string& text : texts) lines.push_back(std::string(program) + ": warning: " + text);
  if (error) lines.push_back(error->message(program));
  if (found.lfOnlyLine > 0) lines.push_back(std::string(program) + ": warning: " + lfOnly(found.lfOnlyLine));
  return lines;
}

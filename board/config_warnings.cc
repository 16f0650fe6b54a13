/*
 * Builds warnings about VARNO.CFG as single lines and returns them without a line end, printing
 * nothing itself.
 */
#include "board/config_warnings.h"

std::string configMissingWarning(std::string_view program, std::string_view directory) {
  return std::string(program) + ": warning: " + kConfigFileName + " not found in " +
         std::string(directory) + "; nothing was scanned and the bulletin stays as it was" +
         " (run varnocfg there and save)";
}

// A count of 1 reads "names 1 area beyond the 1024th", a count of 2 "names 2 areas".
std::string namesLeftOutWarning(std::string_view program, uint64_t count, std::string_view what) {
  return std::string(program) + ": warning: " + kConfigFileName + " names " + std::to_string(count) +
         (count == 1 ? " area" : " areas") + " beyond the " + std::to_string(kMaxSelectedNames) +
         "th, left out of " + std::string(what);
}

// Meant for a list that is not empty: with no names it would still return a line, starting its
// count at 0.
std::string unmatchedNamesWarning(std::string_view program, const std::vector<std::string>& names) {
  std::string line = std::string(program) + ": warning: " + std::to_string(names.size()) +
                     (names.size() == 1 ? " selected name matches" : " selected names match") +
                     " no area of FBASES.DAT, skipped:";
  for (size_t i = 0; i < names.size(); ++i) line += (i == 0 ? " " : ", ") + names[i];
  return line;
}

/*
 * Turns what a run found into warning lines, in a fixed order and none for a clean run, and
 * resolves a host path's directory.
 */
#include "generator/run_notes.h"

#include "board/config_warnings.h"
#include "platform/host_names.h"
#include "platform/path_walk.h"

std::vector<std::string> runWarnings(const RunNotes& notes, bool onTerminal) {
  std::vector<std::string> lines;
  if (notes.configMissing && !onTerminal) {
    lines.push_back(configMissingWarning("varno", notes.searchedDirectory));
  }
  if (notes.namesLeftOut > 0) lines.push_back(namesLeftOutWarning("varno", notes.namesLeftOut, "the run"));
  if (!notes.unmatchedNames.empty()) lines.push_back(unmatchedNamesWarning("varno", notes.unmatchedNames));
  return lines;
}

std::string hostDirectoryOf(const std::string& hostPath) {
  if (hostPath.starts_with('/')) return directoryOf(hostPath);
  // A bare VARNO.CFG has no directory part; under /bbs it becomes /bbs/VARNO.CFG, whose directory
  // is /bbs.
  return directoryOf(currentHostDirectory() + "/" + hostPath);
}

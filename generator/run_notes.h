// What a generator run found that the sysop should hear of although the run
// goes on as the rules say: the lines a nightly job mails on standard error.
// None of them changes the exit status, the screen or the bulletin.
#ifndef VARNO_GENERATOR_RUN_NOTES_H
#define VARNO_GENERATOR_RUN_NOTES_H

#include <cstdint>
#include <string>
#include <vector>

struct RunNotes {
  // VARNO.CFG could not be opened: the host directory it was looked for in.
  bool configMissing = false;
  std::string searchedDirectory;
  // Names of VARNO.CFG beyond the 1024th, which the run does not use.
  uint64_t namesLeftOut = 0;
  // Selected names that no area of FBASES.DAT has, after a complete scan.
  std::vector<std::string> unmatchedNames;
};

// The warning lines of a run. On a terminal the screen already says that
// VARNO.CFG is missing, so that line is left out there.
std::vector<std::string> runWarnings(const RunNotes& notes, bool onTerminal);

// The directory a host path lies in, made absolute from the current one.
std::string hostDirectoryOf(const std::string& hostPath);

#endif

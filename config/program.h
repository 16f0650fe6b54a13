// VARNOCFG as a whole: start-up, the menu loop and its commands, the save.
// It draws on the console's screen and takes its keys from the console
// only, so tests run it on a scripted key source.
#ifndef VARNO_CONFIG_PROGRAM_H
#define VARNO_CONFIG_PROGRAM_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/warnings.h"
#include "console/console.h"
#include "platform/status.h"

struct ConfigResult {
  int exitStatus = 0;
  // The failed file operation whose one line the program reports.
  std::optional<Status> error;
  // Whether S wrote the area list's selection (names beyond the 1024th
  // that the list left out are then gone from the file too).
  bool savedTheList = false;
  // What the run found to warn of on standard error.
  Warnings warnings = {};
};

// The lines for standard error at the end: the warnings, then the error
// line of a failed file operation or of a signal.
std::vector<std::string> endingLines(const ConfigResult& result);

// Runs until S or Q, the end of the keys (as Q), a stop (at once, with the
// key source's status) or a failed file operation (its DOS number).
ConfigResult runConfigProgram(Console& console);

#endif

// VARNOCFG as a whole: start-up, the menu loop and its commands, the save.
// It draws on the console's screen and takes its keys from the console
// only, so tests run it on a scripted key source.
#ifndef VARNO_CONFIG_PROGRAM_H
#define VARNO_CONFIG_PROGRAM_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/status.h"

struct ConfigResult {
  int exitStatus = 0;
  // The failed file operation whose one line the program reports.
  std::optional<Status> error;
  // Names of VARNO.CFG beyond the 1024th that the area list left out, and
  // whether the save that followed left them out of the file too.
  uint64_t namesLeftOut = 0;
  bool savedWithoutThem = false;
};

// The lines for standard error at the end: the warnings, then the error
// line of a failed file operation or of a signal.
std::vector<std::string> endingLines(const ConfigResult& result);

// Runs until S or Q, the end of the keys (as Q), a stop (at once, with the
// key source's status) or a failed file operation (its DOS number).
ConfigResult runConfigProgram(Console& console);

#endif

// What the programs say about VARNO.CFG on standard error without ending
// or changing anything: the lines a nightly job mails. Each starts with the
// program's name and "warning:", as the error line starts with "error".
#ifndef VARNO_BOARD_CONFIG_WARNINGS_H
#define VARNO_BOARD_CONFIG_WARNINGS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/config_file.h"

// VARNO.CFG could not be opened in the directory searched (a host path).
std::string configMissingWarning(std::string_view program, std::string_view directory);

// Names beyond the 1024th; `what` says what they were left out of
// ("the run", "the saved VARNO.CFG").
std::string namesLeftOutWarning(std::string_view program, uint64_t count, std::string_view what);

// Selected names that no area of FBASES.DAT has, in the order of VARNO.CFG.
std::string unmatchedNamesWarning(std::string_view program, const std::vector<std::string>& names);

#endif

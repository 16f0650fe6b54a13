// Every warning the two programs print: what a program found that the
// sysop should hear of although the run goes on as the rules say. Each is
// one line on standard error (the lines a nightly job mails), starting with
// the program's name and "warning:", as the error line starts with "error";
// none changes the exit status, the screen or a file. A new warning is a
// field here and its words in warnings.cc; the program that finds it sets
// the field.
#ifndef VARNO_BOARD_WARNINGS_H
#define VARNO_BOARD_WARNINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recovery_notes.h"
#include "platform/status.h"

struct Warnings {
  // VARNO.CFG could not be opened: the host directory it was looked for in,
  // and why, when it is there ("access refused", "not a regular file", or
  // the error's meaning); empty when it is not there.
  std::optional<std::string> configMissingIn;
  std::string configUnopenedBecause;
  // Names of VARNO.CFG beyond the 1024th, and what they were left out of
  // ("the run", "the area list").
  uint64_t namesLeftOut = 0;
  std::string namesLeftOutOf;
  // VARNO.CFG names no area to scan, so the bulletin lists no file.
  bool noAreaSelected = false;
  // N of VARNO.CFG when it is 0 or below: the bulletin has no rows.
  std::optional<int> rowlessTopCount;
  // Selected names that no area of FBASES.DAT has, after a complete scan.
  std::vector<std::string> unmatchedNames;
  // The first line of VARNO.CFG that holds an LF without a CR before it;
  // 0 when there is none.
  int lfOnlyLine = 0;
  // What the recovery of a file found beside it: a stale journal of ours
  // removed, or a journal or new file's name not ours, left.
  std::vector<RecoveryNote> recoveryNotes;
};

// The line a program prints at once when it finds the lock of a file it
// must read or rewrite held, and waits (platform/lock_wait.h).
std::string lockWaitLine(std::string_view program, std::string_view hostPath);

// The configuration program's S says so on the screen before it saves a
// VARNO.CFG that selects no area (noAreaSelected, for the menu's rows).
constexpr std::string_view kNoAreaSelectedNotice = "NO AREA SELECTED! The bulletin will list no file.";

// Everything a program puts on standard error as it ends: the warnings, the
// error line of the failed operation or signal that ended the run, and last
// the line-end warning, which may explain that error (a path that runs on
// over what were meant as the next lines).
std::vector<std::string> endingLines(std::string_view program, const Warnings& found,
                                     const std::optional<Status>& error = std::nullopt);

#endif

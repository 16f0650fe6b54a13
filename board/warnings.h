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

// N as line 3 of VARNO.CFG writes it (ConfigSettings::numberText), for the
// warnings that name it: as written, not as the run holds it.
struct WrittenNumber {
  std::string text;
  int line = 3;
};

// A path of VARNO.CFG that does not end in "\", so the name of the file a
// program makes of it runs on from the path's last name: the path, its
// line, and that file as a DOS path and as the host path it maps to.
struct RunOnPath {
  std::string path;
  int line = 0;
  std::string file;
  std::string hostFile;
};

// The area whose listing ended the run (missing, cut, refused), as
// FBASES.DAT names it, and its listing file's name.
struct FailedArea {
  std::string areaName;  // CP437, with its pipe codes
  std::string listName;
  std::string listing;
  bool refused = false;  // refused (5) for its rights, not for being no file
};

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
  std::optional<WrittenNumber> rowlessTopCount;
  // N of VARNO.CFG when it is above 99: the bulletin has 99 rows.
  std::optional<WrittenNumber> cappedTopCount;
  // The bulletin path without its "\": the bulletin is written beside the
  // directory it names (both programs).
  std::optional<RunOnPath> runOnBulletinPath;
  // The data path without its "\": the generator adds the separator, but
  // the configuration program's D looks for FBASES.DAT beside the
  // directory (the configuration program only).
  std::optional<RunOnPath> runOnDataPath;
  // Selected names that no area of FBASES.DAT has, after a complete scan.
  std::vector<std::string> unmatchedNames;
  // The first line of VARNO.CFG that holds an LF without a CR before it;
  // 0 when there is none.
  int lfOnlyLine = 0;
  // What the sysop can do about the area whose listing ended the run; the
  // line follows the error line.
  std::optional<FailedArea> failedArea;
  // What the recovery of a file found beside it: a stale journal of ours
  // removed, or a journal or new file's name not ours, left.
  std::vector<RecoveryNote> recoveryNotes;
};

// The warning for a path of VARNO.CFG on line that does not end in "\" (or
// a drive's colon), with the file that fileName after it makes, mapped to
// its host path; nothing for an empty path or one that ends so.
std::optional<RunOnPath> runOnPath(std::string_view path, int line, std::string_view fileName);

// CP437 text of the board's files as a line shows it: each byte above 127
// as its character in UTF-8; the control bytes stay, for the line's own
// naming of them (withControlBytesNamed).
std::string lineText(std::string_view cp437);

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

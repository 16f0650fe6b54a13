/*
 * Keeps one constant table of exit statuses and serves it whole, by number, or as the help text of
 * one program. Both searches walk it from the top, so its order is also the order of the printed
 * lines. Its strings are literals, so entries and views handed out stay valid for the whole run.
 */
#include "platform/exit_statuses.h"

namespace {

// A program missing from this set loses every kAll line in its help.
constexpr unsigned kAll = Program::kVarno | Program::kVarnocfg | Program::kVarnoview;
// Only the two BBS programs read VARNO.CFG and take signals as a stop.
constexpr unsigned kBbsPrograms = Program::kVarno | Program::kVarnocfg;

constexpr ExitStatusEntry kCatalogue[] = {
    {kOk, "0", "done", "", kAll},
    {kFileNotFound, "2", "file not found", "", kAll},
    {kPathNotFound, "3", "path not found", "a directory on the way is missing or no directory", kAll},
    {kTooManyOpenFiles, "4", "too many open files", "", kAll},
    {kAccessDenied, "5", "access denied", "also a directory where a file should be", kAll},
    {kLockViolation, "33", "lock violation", "another program held the file's lock for 60 s", kAll},
    {kWrongArgumentStatus, "64", "wrong argument", "an unknown or unexpected command-line argument", kAll},
    {kDiskReadError, "100", "disk read error", "a record file cut short, a failed read", kAll},
    {kDiskWriteError, "101", "disk write error", "disk full, file too large", kAll},
    {kInvalidNumericFormat, "106", "invalid numeric format", "line 3 of VARNO.CFG", kBbsPrograms},
    {kSignalStatus, "128+n", "stopped by a signal", "130 INT, 131 QUIT, 143 TERM, 129 HUP", kBbsPrograms},
};

// Signals are numbered 1 to 64 on Linux.
bool isSignalStatus(int status) { return status > kSignalStatus && status <= kSignalStatus + 64; }

}  // namespace

std::span<const ExitStatusEntry> exitStatusCatalogue() { return kCatalogue; }

const ExitStatusEntry* findExitStatus(int status) {
  // 128 itself only stands for the signals in the catalogue.
  if (status == kSignalStatus) return nullptr;
  // 130 becomes 128 and finds the shared entry, whose status field reads 128, not 130; 193 stays
  // unchanged and finds nothing.
  if (isSignalStatus(status)) status = kSignalStatus;
  for (const ExitStatusEntry& entry : kCatalogue) {
    if (entry.status == status) return &entry;
  }
  return nullptr;
}

std::string exitStatusSection(Program program, std::initializer_list<ExitStatusNote> notes) {
  std::string section = "Exit status:\n";
  for (const ExitStatusEntry& entry : kCatalogue) {
    if (!entry.endsProgram(program)) continue;
    std::string_view detail = entry.detail;
    // The last matching note wins, and an empty one drops the parentheses. A note for signals must
    // carry 128, not 130.
    for (const ExitStatusNote& note : notes) {
      if (note.status == entry.status) detail = note.detail;
    }
    std::string line = "  " + std::string(entry.label);
    // Lines up the meanings: "  128+n" is 7 characters and gets 4 spaces. A label over 9
    // characters would be cut.
    line.resize(11, ' ');
    line += entry.meaning;
    if (!detail.empty()) line += " (" + std::string(detail) + ")";
    section += line + "\n";
  }
  return section;
}

// Every exit status the programs end with, what it means and which programs
// can end with it: the one list from which the error lines take their
// words, each program's --help its table, and against which the manual
// pages and the README are checked. Adding a status is one entry here (and
// its lines in the documents). A file operation's error number is the
// status of the run it ends (Status, platform/status.h).
#ifndef VARNO_PLATFORM_EXIT_STATUSES_H
#define VARNO_PLATFORM_EXIT_STATUSES_H

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// The numbers a failed file operation ends a run with, as the DOS program
// numbered them: DOS's own error codes of a failed open, read, write or
// close (2 to 5), a lock another program holds past the wait (33, DOS's
// lock violation), and the run-time error numbers of a record read that
// comes up short (100), a failed write (101) and a malformed number (106).
enum FileError : int {
  kOk = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kLockViolation = 33,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kInvalidNumericFormat = 106,
};

// 64 is the usage status of sysexits.h (EX_USAGE): no file error and no
// signal status has it, so a cron wrapper tells a typing error from a
// missing FBASES.DAT (2).
constexpr int kWrongArgumentStatus = 64;
// The catalogue's one entry for every 128 + n, a run ended by signal n.
constexpr int kSignalStatus = 128;
// The exit status of a program ended by a signal, as a shell gives it.
constexpr int signalStatus(int signalNumber) { return kSignalStatus + signalNumber; }

// The three programs, as the bits of the set an entry names.
enum class Program : unsigned { kVarno = 1, kVarnocfg = 2, kVarnoview = 4 };

constexpr unsigned operator|(Program a, Program b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, Program b) { return a | static_cast<unsigned>(b); }

struct ExitStatusEntry {
  int status;
  std::string_view label;    // as --help and the manual pages write it: "128+n"
  std::string_view meaning;  // the error line's words: "file not found"
  std::string_view detail;   // what lies behind it, for --help; may be empty
  unsigned programs;         // the Programs that can end with it

  bool endsProgram(Program program) const { return (programs & static_cast<unsigned>(program)) != 0; }
};

std::span<const ExitStatusEntry> exitStatusCatalogue();

// The entry of a status; 129 to 192 find the signal entry. nullptr for a
// status the programs never end with.
const ExitStatusEntry* findExitStatus(int status);

// A program's own words for one status, in place of the catalogue's detail.
struct ExitStatusNote {
  int status;
  std::string_view detail;
};

// The "Exit status:" section of a program's --help: every status it can end
// with, in catalogue order, each with its meaning and its detail (or the
// program's note).
std::string exitStatusSection(Program program, std::initializer_list<ExitStatusNote> notes = {});

#endif

// Every exit status the programs end with and what it means: the one list
// from which the error lines take their words and --help its table, and
// against which the manual pages and the README are checked. A DOS error
// number is the status of the failed file operation it names.
#ifndef VARNO_PLATFORM_EXIT_STATUSES_H
#define VARNO_PLATFORM_EXIT_STATUSES_H

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// 64 is the usage status of sysexits.h (EX_USAGE): no DOS error has it.
constexpr int kUsageStatus = 64;
// The catalogue's one entry for every 128 + n, a run ended by signal n.
constexpr int kSignalStatus = 128;

struct ExitStatusEntry {
  int status;
  std::string_view label;    // as --help and the manual pages write it: "128+n"
  std::string_view meaning;  // the error line's words: "file not found"
  std::string_view detail;   // what lies behind it, for --help; may be empty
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

// The "Exit status:" section of --help: the listed statuses in catalogue
// order, each with its meaning and its detail (or the program's note).
std::string exitStatusSection(std::initializer_list<int> statuses,
                              std::initializer_list<ExitStatusNote> notes = {});

#endif

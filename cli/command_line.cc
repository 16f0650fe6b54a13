/*
 * Holds the help wording of the two programs and turns an argument list into a printed answer, a
 * refusal or the go-ahead to run. handleCommandLine makes that choice: it sends the two known
 * words to printHelp and printVersion on out, and reports anything else on err. Whatever differs
 * between the programs comes in through ProgramInfo, so the functions keep no state of their own.
 */
#include "cli/command_line.h"

#include <ostream>
#include <string>

#include "platform/exit_statuses.h"

#ifndef VARNO_VERSION
#error "VARNO_VERSION must be set by the build (from the project's version)"
#endif

// The macro has to expand to a quoted string; a bare 1.0.0 would not compile.
const std::string_view kVarnoVersion = VARNO_VERSION;

// The initialisers go by position and all the fields are string views, so two swapped texts would
// still compile and only show up in the printed help.
const ProgramInfo kVarnoProgram = {
    "varno",
    "write the BBS bulletin of the most downloaded files (VARNO.ASC)",
    "varno [--help | --version]",
    "Runs without asking anything. Reads VARNO.CFG in the current directory\n"
    "(line 1 the BBS data directory, line 2 the bulletin directory, line 3 how\n"
    "many files to rank, then the listing names of the selected areas), reads\n"
    "FBASES.DAT and the .DIR file of every selected area from the data\n"
    "directory, and replaces VARNO.ASC in the bulletin directory (a new file\n"
    "renamed over the old one, keeping its permission bits). The BBS's files\n"
    "are only read. Without VARNO.CFG it says so and ends with status 0.\n"
    "On a terminal it shows a progress screen; elsewhere (a pipe, cron, TERM\n"
    "unset or dumb) it prints the final screen as plain text lines, which is\n"
    "what a cron mail shows. Warnings go to standard error and change neither\n"
    "the exit status nor the bulletin: VARNO.CFG not found, selected names\n"
    "that match no area of FBASES.DAT, names beyond the 1024th, no area\n"
    "selected or N of 0 or below (a bulletin without rows), lines of\n"
    "VARNO.CFG that end in LF only (written on Linux: unix2dos VARNO.CFG).\n",
    "",
};

// The details carry their own line breaks because printHelp does no wrapping, and the last line
// needs one too: printHelp adds a single break to make the blank line after them.
const ProgramInfo kVarnocfgProgram = {
    "varnocfg",
    "choose the settings and the areas for varno, saved in VARNO.CFG",
    "varnocfg [--help | --version]",
    "A full-screen menu on the terminal: A the path to FBASES.DAT, B the path\n"
    "for VARNO.ASC, C how many files to rank (at most 99), D the areas to scan\n"
    "(Enter toggles one, Insert selects all, Delete none, Esc returns to the\n"
    "menu keeping the selection), S save VARNO.CFG and quit, Q quit without\n"
    "saving; only S writes VARNO.CFG. Reads and writes VARNO.CFG in the current\n"
    "directory and reads FBASES.DAT from the data path; never writes the BBS's\n"
    "files. A failed save shows SAVE FAILED! and keeps the old VARNO.CFG. Keys\n"
    "may come from a pipe (CR for Enter, 0 and the scan code for an extended\n"
    "key), whose end acts as Q (status 0); outside a terminal the final screen\n"
    "is printed as plain text lines. Ctrl-C is a key here and does nothing.\n",
    "",
};

namespace {

// Kept apart from the two descriptions so that both programs print the same rules.
constexpr const char* kPathMapping =
    "Paths in VARNO.CFG are DOS paths. On Linux a leading drive X: stands for\n"
    "the directory in the environment variable VARNO_DRIVE_X (VARNO_DRIVE_A to\n"
    "VARNO_DRIVE_Z); C: is / when VARNO_DRIVE_C is not set or empty, and any\n"
    "other drive without its variable does not exist (path not found). A path\n"
    "from the root without a drive (\\, \\MISC\\) is on C:, and .. at a drive's\n"
    "root stays there. A path read from VARNO.CFG may separate names with \\\n"
    "or / (varnocfg's path editor types only \\); doubled separators count\n"
    "once; each name is found exactly, else without regard to case; a path\n"
    "without a leading separator is relative to the current directory, or to\n"
    "the drive's directory when it has a drive.\n";

}  // namespace

// The full stop after the summary is added here, so summaries are written without one: varno's
// second line reads "varno: write the BBS bulletin of the most downloaded files (VARNO.ASC)."
void printHelp(const ProgramInfo& info, std::ostream& out) {
  out << "Usage: " << info.usage << "\n"
      << info.name << ": " << info.summary << ".\n\n"
      << info.details << "\n"
      << kPathMapping << "\n"
      << info.exitStatuses << (info.exitStatuses.empty() ? "" : "\n")
      << "Options:\n"
      << "  --help     show this text and end\n"
      << "  --version  show the version and end\n\n"
      << "See " << info.name << "(1) and varno.cfg(5).\n";
}

void printVersion(const ProgramInfo& info, std::ostream& out) {
  // The first line is what scripts and packagers read; the bulletin and the
  // screens keep the title of the DOS program they reproduce.
  out << info.name << " " << kVarnoVersion << "\n"
      << "VARNO v1.00 by Dovecrag Software, for Linux\n"
      << "Copyright the VARNO authors. MIT licence: free to use, change and\n"
      << "pass on, with no warranty.\n";
}

int handleCommandLine(int argc, const char* const* argv, const ProgramInfo& info,
                      std::ostream& out, std::ostream& err) {
  // This also covers an argc of 0, so argv[1] is read only when it exists.
  if (argc <= 1) return -1;
  std::string_view word = argv[1];
  // Each word counts only when it stands alone; "--help now" falls through to the refusal below.
  if (argc == 2 && word == "--help") {
    printHelp(info, out);
    return 0;
  }
  if (argc == 2 && word == "--version") {
    printVersion(info, out);
    return 0;
  }
  // A known word that gets this far has something after it, since the argc == 2 cases have
  // returned. That is what makes reading argv[2] below valid.
  bool known = word == "--help" || word == "--version";
  // The message names the word that is at fault: "--help now" gives unexpected argument 'now',
  // while "-h now" gives unknown argument '-h'.
  std::string_view refused = known ? std::string_view(argv[2]) : word;
  err << info.name << ": " << (known ? "unexpected" : "unknown") << " argument '" << refused
      << "' (try '" << info.name << " --help')\n";
  return kWrongArgumentStatus;
}

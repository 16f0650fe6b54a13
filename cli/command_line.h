// The programs' few command-line words. The programs themselves take no
// arguments: --help and --version answer the questions a Linux user asks
// before running them, and anything else is refused rather than ignored, so
// a mistyped option never starts a scan.
#ifndef VARNO_CLI_COMMAND_LINE_H
#define VARNO_CLI_COMMAND_LINE_H

#include <iosfwd>
#include <string_view>

// The release's version ("1.0.0"), set by the build from the project's
// version, so --version, the package and the changelog name the same one.
extern const std::string_view kVarnoVersion;

struct ProgramInfo {
  std::string_view name;     // as typed: "varno"
  std::string_view summary;  // one line: what the program is
  std::string_view usage;    // the synopsis after "Usage: "
  std::string_view details;  // what it reads and writes, how it ends
  // The "Exit status:" section, which the program takes from the one
  // catalogue of its statuses; empty leaves it out.
  std::string_view exitStatuses;
};

// The descriptions of the two BBS programs.
extern const ProgramInfo kVarnoProgram;
extern const ProgramInfo kVarnocfgProgram;

// The whole --help text: usage, summary, details, the drive variables of the
// path mapping, the exit statuses and the two options.
void printHelp(const ProgramInfo& info, std::ostream& out);
// "varno 1.0.0", what the release is and its licence.
void printVersion(const ProgramInfo& info, std::ostream& out);

// Returns -1 when the program should run (no arguments), else the exit
// status: 0 after --help or --version (printed to out), 64 after any other
// argument (one line to err): kWrongArgumentStatus of the catalogue.
int handleCommandLine(int argc, const char* const* argv, const ProgramInfo& info,
                      std::ostream& out, std::ostream& err);

#endif

// varnoview: shows a bulletin (or any CP437 text with pipe codes) the way
// the board's callers see it: on the terminal, as an HTML page for the
// board's web site, or as a CP437 ANSI file for other boards and viewers.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>

#include "board/bulletin_view.h"
#include "cli/command_line.h"
#include "console/cp437.h"
#include "platform/exit_statuses.h"
#include "platform/host_names.h"
#include "platform/path_walk.h"
#include "platform/process_setup.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "terminal/terminal_charset.h"

namespace {

const ProgramInfo kVarnoviewProgram = {
    "varnoview",
    "show a bulletin the way the board's callers see it",
    "varnoview [--html | --ans] [--output OUT] [--color=WHEN] FILE",
    "Reads FILE (CP437 text with pipe codes, such as VARNO.ASC) and writes it\n"
    "to standard output as UTF-8 (CP437 to a PC ANSI terminal, ASCII in a\n"
    "locale that is not UTF-8). |00 to |15 set the text colour, |16 to |23\n"
    "the background; the board's display codes %CL and %PA are not shown.\n"
    "  --html          write one self-contained HTML page instead\n"
    "  --ans           write a CP437 ANSI file with a SAUCE record instead\n"
    "  --output OUT    replace the file OUT instead of\n"
    "                  writing to standard output; the old OUT stays whole\n"
    "                  until the new one is complete\n"
    "  --color=WHEN    colours on the terminal: auto (the default: only when\n"
    "                  standard output is a terminal, TERM is set and not\n"
    "                  dumb, and NO_COLOR is unset or empty), always or never\n"
    "FILE and OUT are Linux paths, used as given; one that starts with a drive\n"
    "letter and a colon (C:\\BBS\\VARNO.ASC) is a DOS path, found like the\n"
    "paths of VARNO.CFG.\n"
    "Every error is one line on standard error.\n",
    "",  // from the catalogue, in main
};

std::string exitStatuses() {
  return exitStatusSection(Program::kVarnoview,
                           {{0, "shown"},
                            {5, "also a directory given as FILE or OUT"},
                            {101, "standard output or OUT could not be written"}});
}

enum class Colour { kAuto, kAlways, kNever };
enum class Form { kTerminal, kHtml, kAnsi };

// Both paths are views into argv, which lasts as long as main, so nothing is copied. Empty stands
// for "not given" in either field.
struct Options {
  std::string_view file;
  std::string_view output;  // "" for standard output
  Form form = Form::kTerminal;
  Colour colour = Colour::kAuto;
};

// TERM is checked for null before it becomes a string_view, which must not be built from a null
// pointer. NO_COLOR counts only when it has text: NO_COLOR= leaves colours on, NO_COLOR=1 turns
// them off.
bool colourTerminal() {
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) && term && std::string_view(term) != "dumb" &&
         !(noColour && *noColour);
}

// Hands back the exit status so that a caller can report and leave in one return statement.
int refuse(std::string_view problem) {
  std::cerr << "varnoview: " << problem << " (try 'varnoview --help')\n";
  return kWrongArgumentStatus;
}

// An error line in the character set of standard error: outside UTF-8 its
// names' bytes become what that terminal or mail can show.
void showError(const TerminalCharsets& charsets, const std::string& line) {
  Charset charset = charsets.forOutput(STDERR_FILENO);
  std::cerr << (charset == Charset::kUtf8 ? line : visibleLine(line, charset)) << "\n";
}

// Returns -1 when the options are complete, else the exit status.
int parseOptions(int argc, char** argv, Options* options) {
  // Words are taken left to right and the first --help, --version or error ends the run: "--help
  // --bogus" prints the help, "--bogus --help" is refused.
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--help" || word == "--version") {
      const std::string statuses = exitStatuses();
      // The shared description is const, so the exit statuses go into a copy; the string they come
      // from stays alive until printing is done.
      ProgramInfo info = kVarnoviewProgram;
      info.exitStatuses = statuses;
      if (word == "--help") printHelp(info, std::cout);
      else printVersion(info, std::cout);
      return 0;
    }
    // kTerminal doubles here as "this word is no form option". A repeated --html is therefore
    // accepted, while --html followed by --ans is refused.
    Form form = word == "--html" ? Form::kHtml : word == "--ans" ? Form::kAnsi : Form::kTerminal;
    if (form != Form::kTerminal && options->form != Form::kTerminal && options->form != form) {
      return refuse("--html and --ans exclude each other");
    }
    if (form != Form::kTerminal) options->form = form;
    else if (word == "--output" || word.starts_with("--output=")) {
      if (word == "--output" && i + 1 == argc) return refuse("--output needs a file");
      // The separate form consumes the next word whatever it looks like, so "--output --html"
      // names a file "--html". In the joined form 9 is the length of "--output=": "--output=a.ans"
      // gives "a.ans".
      options->output = word == "--output" ? std::string_view(argv[++i]) : word.substr(9);
      // An empty name would later read as standard output, so it is refused here.
      if (options->output.empty()) return refuse("--output needs a file");
    } else if (word == "--color=auto") options->colour = Colour::kAuto;
    else if (word == "--color=always") options->colour = Colour::kAlways;
    else if (word == "--color=never") options->colour = Colour::kNever;
    else if (word.starts_with("-") && word != "-") {
      return refuse("unknown argument '" + std::string(word) + "'");
    } else if (options->file.empty()) options->file = word;
    else return refuse("one file at a time");
  }
  if (options->file.empty()) return refuse("no file given");
  return -1;
}

// Cuts at the last slash of either kind, since DOS paths are accepted too: C:\BBS\VARNO.ASC gives
// VARNO.ASC. A path without a slash comes back whole, and one ending in a slash gives an empty
// name.
std::string_view baseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Today as SAUCE dates a file: "CCYYMMDD", in local time.
std::string today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char date[16] = "";
  // Eight digits and the closing null fit the buffer; if the local time can't be had, the date
  // stays empty.
  if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y%m%d", &local);
  return date;
}

std::string render(const Options& options, const std::vector<ViewLine>& lines, const TerminalCharsets& charsets) {
  // The title line is CP437; the file's name, when there is no title, is
  // the host's, UTF-8.
  std::string title = bulletinTitle(lines);
  bool named = title.empty();
  if (named) title = baseName(options.file);
  if (options.form == Form::kHtml) return renderHtml(lines, named ? title : cp437ToUtf8(title));
  if (options.form == Form::kAnsi) return renderAnsi(lines, title, today());
  // A file named by --output is no terminal: colours only when asked for.
  bool colour = options.colour == Colour::kAlways ||
                (options.colour == Colour::kAuto && options.output.empty() && colourTerminal());
  Charset charset = options.output.empty() ? charsets.forOutput(STDOUT_FILENO) : Charset::kUtf8;
  return renderTerminal(lines, colour, charset);
}

// Why a Linux path found nothing, and what would find it: the file (for
// OUT, the directory) that the path's DOS form finds without regard to
// case, as the board's DOS paths are found. "" for a DOS path, or for an
// error other than a missing file or directory.
std::string exactPathHint(std::string_view path, const Status& status, bool writing) {
  if (styleOfArgument(path) == PathStyle::dos) return "";
  if (status.code != kFileNotFound && status.code != kPathNotFound) return "";
  std::string form = dosFormOf(absoluteHostPath(path));
  std::string found;
  Status mapped = form.empty() ? status : mapDosPath(form, &found);
  bool finds = mapped.ok() || (writing && mapped.code == kFileNotFound);
  if (!finds) return "Linux paths are exact, and none differs from this one only in case";
  if (writing) {
    return "Linux paths are exact; without regard to case its directory is " + directoryOf(found) +
           ", where the DOS path " + form + " writes";
  }
  return "Linux paths are exact; without regard to case the file is " + found + ", which the DOS path " + form +
         " finds";
}

Status withHint(Status status, std::string_view path, bool writing) {
  status.cause = exactPathHint(path, status, writing);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  setUpProcess();
  Options options;
  int status = parseOptions(argc, argv, &options);
  if (status >= 0) return status;

  const TerminalCharsets charsets = TerminalCharsets::atStart();
  std::string text;
  Status read = readTextFile(options.file, &text, nullptr, styleOfArgument(options.file));
  if (!read.ok()) {
    showError(charsets, withHint(read, options.file, false).message("varnoview"));
    return read.code;
  }
  std::string page = render(options, layoutBulletin(text), charsets);
  if (!options.output.empty()) {
    Status wrote = replaceFile(options.output, page, styleOfArgument(options.output));
    if (!wrote.ok()) showError(charsets, withHint(wrote, options.output, true).message("varnoview"));
    return wrote.code;
  }
  std::cout << page;
  std::cout.flush();
  if (std::cout) return 0;
  // A full disk or /dev/full: named like the error of a file.
  showError(charsets, Status{kDiskWriteError, "", ""}.message("varnoview") + ": standard output");
  return kDiskWriteError;
}

// varnoview: shows a bulletin (or any CP437 text with pipe codes) the way
// the board's callers see it, on the terminal or as an HTML page.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "board/bulletin_view.h"
#include "cli/command_line.h"
#include "platform/text_file.h"

namespace {

const ProgramInfo kVarnoviewProgram = {
    "varnoview",
    "show a bulletin the way the board's callers see it",
    "varnoview [--html] [--color=auto|always|never] FILE",
    "Reads FILE (CP437 text with pipe codes, such as VARNO.ASC) and writes it\n"
    "to standard output as UTF-8. |00 to |15 set the text colour, |16 to |23\n"
    "the background; the board's display codes %CL and %PA are not shown.\n"
    "  --html          write one self-contained HTML page instead\n"
    "  --color=WHEN    colours on the terminal: auto (the default: only when\n"
    "                  standard output is a terminal, TERM is set and not\n"
    "                  dumb, and NO_COLOR is unset or empty), always or never\n"
    "FILE is found like the paths of VARNO.CFG, so C:\\BBS\\VARNO.ASC works too.\n",
    "Exit status:\n"
    "  0        shown\n"
    "  2        file not found, or a wrong argument\n"
    "  3        path not found\n"
    "  5        access denied (also a directory given as FILE)\n"
    "  100      read error\n"
    "  101      standard output could not be written\n",
};

enum class Colour { kAuto, kAlways, kNever };

struct Options {
  std::string_view file;
  bool html = false;
  Colour colour = Colour::kAuto;
};

bool colourTerminal() {
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(STDOUT_FILENO) && term && std::string_view(term) != "dumb" &&
         !(noColour && *noColour);
}

// Returns -1 when the options are complete, else the exit status.
int parseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string_view word = argv[i];
    if (word == "--help" || word == "--version") {
      if (word == "--help") printHelp(kVarnoviewProgram, std::cout);
      else printVersion(kVarnoviewProgram, std::cout);
      return 0;
    }
    if (word == "--html") options->html = true;
    else if (word == "--color=auto") options->colour = Colour::kAuto;
    else if (word == "--color=always") options->colour = Colour::kAlways;
    else if (word == "--color=never") options->colour = Colour::kNever;
    else if (word.starts_with("-") && word != "-") {
      std::cerr << "varnoview: unknown argument '" << word << "' (try 'varnoview --help')\n";
      return 2;
    } else if (options->file.empty()) options->file = word;
    else {
      std::cerr << "varnoview: one file at a time (try 'varnoview --help')\n";
      return 2;
    }
  }
  if (options->file.empty()) {
    std::cerr << "varnoview: no file given (try 'varnoview --help')\n";
    return 2;
  }
  return -1;
}

std::string_view baseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int status = parseOptions(argc, argv, &options);
  if (status >= 0) return status;

  std::string text;
  Status read = readTextFile(options.file, &text);
  if (!read.ok()) {
    std::cerr << read.message("varnoview") << "\n";
    return read.code;
  }
  std::vector<ViewLine> lines = layoutBulletin(text);
  bool colour = options.colour == Colour::kAlways ||
                (options.colour == Colour::kAuto && colourTerminal());
  std::cout << (options.html ? renderHtml(lines, baseName(options.file))
                             : renderTerminal(lines, colour));
  std::cout.flush();
  return std::cout ? 0 : 101;
}

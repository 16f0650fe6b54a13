// --help, --version and refused arguments of the two BBS programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

struct ArgumentCase {
  std::vector<const char*> arguments;  // after the program's name
  int status;                          // -1: the program runs
  const char* outContains;             // "" when nothing may be printed
  const char* errContains;
};

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
  const ArgumentCase cases[] = {
      {{}, -1, "", ""},
      {{"--help"}, 0, "Usage: ", ""},
      {{"--version"}, 0, "MIT licence", ""},
      {{"-h"}, 64, "", "unknown argument '-h'"},
      {{"--verbose"}, 64, "", "unknown argument '--verbose'"},
      {{"VARNO.CFG"}, 64, "", "unknown argument 'VARNO.CFG'"},
      {{""}, 64, "", "unknown argument ''"},
      {{"--help", "extra"}, 64, "", "unexpected argument 'extra'"},
      {{"--version", "--help"}, 64, "", "unexpected argument '--help'"},
  };
  for (const ProgramInfo* info : {&kVarnoProgram, &kVarnocfgProgram}) {
    for (const ArgumentCase& c : cases) {
      std::vector<const char*> argv{info->name.data()};
      argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
      std::ostringstream out, err;
      int status = handleCommandLine(static_cast<int>(argv.size()), argv.data(), *info, out, err);
      std::string label = std::string(info->name) + " " + (c.arguments.empty() ? "" : c.arguments[0]);
      EXPECT_EQ(status, c.status) << label;
      if (*c.outContains) {
        EXPECT_NE(out.str().find(c.outContains), std::string::npos) << label;
      } else {
        EXPECT_EQ(out.str(), "") << label;
      }
      if (*c.errContains) {
        EXPECT_NE(err.str().find(c.errContains), std::string::npos) << label << ": " << err.str();
        // One line, naming the program.
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << label;
        EXPECT_EQ(err.str().rfind(std::string(info->name) + ": ", 0), 0u) << label;
      } else {
        EXPECT_EQ(err.str(), "") << label;
      }
    }
  }
}

TEST(CommandLine, HelpNamesWhatASysopNeeds) {
  for (const ProgramInfo* info : {&kVarnoProgram, &kVarnocfgProgram}) {
    std::ostringstream out;
    printHelp(*info, out);
    std::string help = out.str();
    // The exit statuses come from the catalogue; the programs' own --help
    // is checked against it in tests/programs/documents_test.cc.
    for (const char* needed : {"VARNO.CFG", "FBASES.DAT", "VARNO_DRIVE_A", "VARNO_DRIVE_Z",
                               "--help", "--version"}) {
      EXPECT_NE(help.find(needed), std::string::npos) << info->name << " lacks " << needed;
    }
    // Fits an 80-column terminal.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79u) << info->name << ": " << line;
    }
  }
}

}  // namespace

namespace {

// The installed manual pages: groff's warnings show broken macros and
// escapes that man would print as garbage.
TEST(ManualPages, RenderWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
  for (const char* page : {"varno.1", "varnocfg.1", "varnoview.1", "varno.cfg.5"}) {
    std::string path = std::string(VARNO_SOURCE_DIR) + "/docs/man/" + page;
    std::string command = "groff -man -ww -z -Tutf8 '" + path + "' 2>&1 && test -s '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string warnings;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) warnings.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << page;
    EXPECT_EQ(warnings, "") << page;
  }
}

}  // namespace

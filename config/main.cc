// varnocfg: the operator's menu for VARNO.CFG.
#include <iostream>

#include "cli/command_line.h"
#include "platform/process_setup.h"
#include "terminal/terminal.h"
#include "config/program.h"

int main(int argc, char** argv) {
  setUpProcess();
  int answered = handleCommandLine(argc, argv, kVarnocfgProgram, std::cout, std::cerr);
  if (answered >= 0) return answered;
  std::unique_ptr<Terminal> terminal = Terminal::open(TerminalMode::kScreenAndKeys);
  Console console(terminal.get(), terminal.get());
  ConfigResult result = runConfigProgram(console);
  terminal->finish(console.screen(), result.error ? result.error->message("varnocfg") : "");
  return result.exitStatus;
}

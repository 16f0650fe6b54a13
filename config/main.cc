// varnocfg: the operator's menu for VARNO.CFG.
#include <iostream>
#include <string>

#include "cli/command_line.h"
#include "config/program.h"
#include "board/warnings.h"
#include "platform/exit_statuses.h"
#include "platform/lock_wait.h"
#include "platform/process_setup.h"
#include "terminal/terminal.h"

// Settles the command line first, then opens the terminal, gives it to the console, runs the menu
// and returns the status of its result. The lock-wait hooks go in before the menu runs, so a wait
// during a load or save can already be announced and stopped.
int main(int argc, char** argv) {
  setUpProcess();
  // Needs a named string: info.exitStatuses is only a view, so the text must outlive
  // handleCommandLine.
  const std::string statuses =
      exitStatusSection(Program::kVarnocfg,
                        {{0, "S saved, Q, or the end of keys from a pipe"},
                         {128, "kill -INT gives 130; Ctrl-C is a key here"}}) +
      "2 to 5 and 101 come from a save that failed (SAVE FAILED!), 100 and 106\n"
      "from D reading the area list; a missing FBASES.DAT is INVALID PATH!.\n";
  ProgramInfo info = kVarnocfgProgram;
  info.exitStatuses = statuses;
  int answered = handleCommandLine(argc, argv, info, std::cout, std::cerr);
  // Only -1 goes on; 0 after --help or 64 after a wrong argument returns before a terminal is
  // opened.
  if (answered >= 0) return answered;
  std::unique_ptr<Terminal> terminal = Terminal::open(TerminalMode::kScreenAndKeys);
  Console console(terminal.get(), terminal.get());
  // The stopSignal hook holds terminal by reference, so it must not be called once main has
  // returned.
  watchLockWaits({.stopSignal = [&terminal] { return terminal->pendingSignal(); },
                  .waiting = [](const std::string& hostPath) { std::cerr << lockWaitLine("varnocfg", hostPath) << std::endl; },
                  .pause = Terminal::pauseTakingSignals});
  ConfigResult result = runConfigProgram(console);
  terminal->finish(console.screen(), endingLines(result));
  return result.exitStatus;
}

// VARNO: ranks the most downloaded files of the selected file areas and
// writes the bulletin VARNO.ASC, showing its progress on the console.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "generator/run.h"
#include "platform/exit_statuses.h"
#include "platform/lock_wait.h"
#include "platform/process_setup.h"
#include "terminal/terminal.h"

int main(int argc, char** argv) {
  setUpProcess();
  const std::string statuses =
      exitStatusSection(Program::kVarno, {{0, "also when VARNO.CFG is missing; a warning says so"}});
  ProgramInfo info = kVarnoProgram;
  info.exitStatuses = statuses;
  int answered = handleCommandLine(argc, argv, info, std::cout, std::cerr);
  if (answered >= 0) return answered;
  std::unique_ptr<Terminal> terminal = Terminal::open(TerminalMode::kScreenOnly);
  Console console(nullptr, terminal.get());
  watchLockWaits({.stopSignal = [&terminal] { return terminal->pendingSignal(); },
                  .waiting = [](const std::string& hostPath) { std::cerr << lockWaitLine("varno", hostPath) << std::endl; },
                  .pause = Terminal::pauseTakingSignals});
  Warnings warnings;
  Status status = run(console, [&terminal] { return terminal->pendingSignal(); }, kConfigFileName, &warnings);
  warnings.recoveryNotes = takeRecoveryNotes();
  // On a terminal the screen already says that VARNO.CFG is missing.
  if (isatty(STDOUT_FILENO)) warnings.configMissingIn.reset();
  std::optional<Status> error;
  if (!status.ok()) error = status;
  terminal->finish(console.screen(), endingLines("varno", warnings, error));
  return status.code;
}

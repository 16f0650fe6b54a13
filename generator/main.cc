// VARNO: ranks the most downloaded files of the selected file areas and
// writes the bulletin VARNO.ASC, showing its progress on the console.
#include <iostream>
#include <memory>
#include <string>

#include "cli/command_line.h"
#include "platform/process_setup.h"
#include "terminal/terminal.h"
#include "generator/run.h"

int main(int argc, char** argv) {
  setUpProcess();
  int answered = handleCommandLine(argc, argv, kVarnoProgram, std::cout, std::cerr);
  if (answered >= 0) return answered;
  std::unique_ptr<Terminal> terminal = Terminal::open(TerminalMode::kScreenOnly);
  Console console(nullptr, terminal.get());
  Status status = run(console, [&terminal] { return terminal->pendingSignal(); });
  terminal->finish(console.screen(), status.ok() ? std::string() : status.message("varno"));
  return status.code;
}

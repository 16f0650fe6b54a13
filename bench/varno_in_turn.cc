// varno with every listing read in its turn on the scan's thread
// (generator/listings_in_turn.h), whatever the board: the bench times it
// beside varno, which reads ahead where it pays. The rest is
// generator/main.cc without the command line.
#include <unistd.h>

#include <memory>
#include <optional>

#include "generator/run.h"
#include "platform/process_setup.h"
#include "terminal/terminal.h"

int main() {
  setUpProcess();
  std::unique_ptr<Terminal> terminal = Terminal::open(TerminalMode::kScreenOnly);
  Console console(nullptr, terminal.get());
  Warnings warnings;
  Status status = run(console, [&terminal] { return terminal->pendingSignal(); }, kConfigFileName, &warnings,
                      ListingsReader::kInTurn);
  if (isatty(STDOUT_FILENO)) warnings.configMissingIn.reset();
  std::optional<Status> error;
  if (!status.ok()) error = status;
  terminal->finish(console.screen(), endingLines("varno", warnings, error));
  return status.code;
}

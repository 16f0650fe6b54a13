// The one terminal layer: renders the Screen model on the real terminal, or
// as plain text when standard output is no terminal, and gives the keys of
// standard input as PC keys.
#ifndef VARNO_TERMINAL_TERMINAL_H
#define VARNO_TERMINAL_TERMINAL_H

#include <memory>
#include <string>

#include "console/console.h"

// What a program asks of the terminal: the generator only shows its screen
// (keys typed at it are not echoed into it), the configuration program also
// reads keys (raw mode).
enum class TerminalMode { kScreenOnly, kScreenAndKeys };

class Terminal : public Display, public KeySource {
 public:
  // Decides once whether standard output and standard input are terminals,
  // installs the signal handlers and (for programs that read keys) raw mode.
  static std::unique_ptr<Terminal> open(TerminalMode mode);
  ~Terminal() override = default;

  // Brings the terminal up to date with the screen, restores every mode it
  // changed and, when standard output is no terminal, writes the screen's
  // rows as plain UTF-8 lines. A non-empty errorLine goes to standard error,
  // on a terminal below the last drawn row, its control codes shown as
  // their PC glyphs. Safe to call more than once; only the first call acts.
  virtual void finish(const Screen& screen, const std::string& errorLine) = 0;

  // The signal that asked the program to end (SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT), or 0.
  virtual int pendingSignal() const = 0;
};

#endif

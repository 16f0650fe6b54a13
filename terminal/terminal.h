// The one terminal layer: renders the Screen model on the real terminal, in
// the terminal's character set chosen once at start, or as plain text when
// standard output is no terminal, and gives the keys of standard input as
// PC keys.
//
// On a terminal the frames go out from a thread of the layer's own (the
// frame clock): changed() and flush() hand over a copy of the screen, and
// the clock sends it once the interval since the last frame is up. So what
// the program's screen shows is on the terminal within one frame interval
// (FrameClock::kFrameInterval), also while the program is blocked in the
// read of a slow listing, and in the order the program drew it; a fast run
// still costs one frame per interval. The program's thread never touches
// the terminal while the clock runs; the clock answers a size change or a
// continue with a whole new frame.
//
// A terminal smaller than 80 by 25 gets the cells that fit, nothing that
// could wrap or scroll, and, while something of the screen is cut off, on
// its last row a notice that 80x25 is needed, which goes at the end; grown
// back, it is drawn again whole.
#ifndef VARNO_TERMINAL_TERMINAL_H
#define VARNO_TERMINAL_TERMINAL_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
  // rows as plain text lines in its character set (terminal_charset.h). The
  // lines (warnings, then the one error line) go to standard error, on a
  // terminal below the last drawn row, their control codes shown as their
  // PC glyphs, in standard error's character set; after a hang-up too, when
  // standard error still takes them. A terminal drawn without knowing its
  // type adds its warning first. Safe to call more than once; only the
  // first call acts.
  virtual void finish(const Screen& screen, const std::vector<std::string>& lines) = 0;
  // The same with one error line, or none when it is empty.
  void finish(const Screen& screen, const std::string& errorLine) {
    finish(screen, errorLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{errorLine});
  }

  // The signal that asked the program to end (SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT), or 0.
  virtual int pendingSignal() const = 0;

  // Sleeps for interval with the stop signals open, on a thread that holds
  // them outside its waits as well: a stop signal that arrives before or
  // during the sleep ends it at once, and pendingSignal() then tells it.
  static void pauseTakingSignals(std::chrono::milliseconds interval);
};

#endif

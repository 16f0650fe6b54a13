// The frames on a terminal that takes control sequences: what it was sent
// last, its size and the bells so far. Each frame is the bytes that take
// the terminal from the last frame to the screen, in one write. One thread
// at a time uses it: the frame clock's while it runs, the program's after.
#ifndef VARNO_TERMINAL_TERMINAL_FRAMES_H
#define VARNO_TERMINAL_TERMINAL_FRAMES_H

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "console/screen.h"
#include "console/terminal_render.h"
#include "terminal/terminal_output.h"

class TerminalFrames {
 public:
  using Clock = std::chrono::steady_clock;

  // Each frame's glyphs go out in the terminal's set, chosen at start.
  TerminalFrames(int fd, const GlyphSet& glyphs) : fd_(fd), output_(fd), glyphs_(glyphs) {}

  // Brings the terminal to the screen: only what changed, or, afresh (after
  // a size change, a continue or a frame cut short), all of it. The size is
  // asked of the terminal for every frame drawn afresh.
  void update(const Screen& screen, bool afresh = false);
  // Draws what the terminal was sent last again, from nothing.
  void redrawShown();
  // The last frame, whole when a signal may have cut the one before; with
  // errorBelow the cursor then goes to the row below the last one drawn,
  // where the error line will stand.
  void finish(const Screen& screen, bool errorBelow);
  // After a hang-up even a write that could succeed is pointless. Safe from
  // any thread.
  void hangUp() { hungUp_ = true; }
  Clock::time_point lastFrame() const { return lastFrame_; }

 private:
  void send(const std::string& bytes);

  int fd_;
  TerminalOutput output_;
  GlyphSet glyphs_;
  std::optional<Screen> shown_;  // the last frame the terminal received
  TerminalSize size_;            // the terminal's, as of the last full frame
  int bellsSent_ = 0;
  Clock::time_point lastFrame_{};
  std::atomic<bool> hungUp_{false};
};

#endif

#include "terminal/terminal_frames.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "terminal/signal_watch.h"

namespace {

TerminalSize terminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {};
  return {size.ws_col, size.ws_row};
}

}  // namespace

void TerminalFrames::update(const Screen& screen, bool afresh) {
  if (output_.dead()) return;
  if (SignalWatch::takeRedraw() || afresh) shown_.reset();
  if (!shown_) size_ = terminalSize(fd_);
  bool same = shown_ && shown_->version() == screen.version() && shown_->column() == screen.column() &&
              shown_->row() == screen.row();
  std::string bytes;
  if (!same) bytes = renderScreen(shown_ ? &*shown_ : nullptr, screen, size_, glyphs_);
  if (screen.bellCount() > bellsSent_) bytes.push_back('\a');
  bellsSent_ = screen.bellCount();
  if (bytes.empty()) return;
  shown_ = screen;
  lastFrame_ = Clock::now();
  send(bytes);
}

void TerminalFrames::send(const std::string& bytes) {
  if (hungUp_) output_.markDead();
  // A frame cut short leaves the terminal showing something unknown.
  if (!output_.write(bytes)) shown_.reset();
}

void TerminalFrames::redrawShown() {
  if (!shown_) return;
  Screen screen = *shown_;
  size_ = terminalSize(fd_);
  send(renderScreen(nullptr, screen, size_, glyphs_));
  if (!output_.dead()) shown_ = screen;
}

void TerminalFrames::finish(const Screen& screen, bool errorBelow) {
  // Ctrl-C at a terminal in cooked mode drops the output still queued, so
  // after a signal the last frame may never have arrived whole.
  if (SignalWatch::stopSignal() != 0) shown_.reset();
  update(screen);
  if (!shown_ || !(shown_->version() == screen.version())) shown_.reset();
  if (!shown_) send(renderScreen(nullptr, screen, size_, glyphs_));
  // The notice is no output of the program's: it goes, so nothing of it is
  // left for the shell's output to run into.
  std::string end;
  if (size_.cutsOff(screen)) end = "\x1b[" + std::to_string(size_.rows) + ";1H\x1b[2K";
  int shownRows = size_.shownRows(screen);
  if (errorBelow) {
    // The error line goes on the row below the last one drawn; from the
    // terminal's last row the line feed scrolls the screen up to make room.
    // The move already went to column 1, so the feed needs no CR (the tty
    // adds one anyway).
    int last = std::min(screen.lastUsedRow(), shownRows);
    end += last == 0 ? std::string("\x1b[H") : "\x1b[" + std::to_string(last) + ";1H\n";
  } else if (!end.empty()) {
    // Back where the program left its cursor, as on a terminal that fits.
    end += "\x1b[" + std::to_string(std::clamp(screen.row(), 1, std::max(shownRows, 1))) + ";" +
           std::to_string(std::min(screen.column(), size_.shownColumns())) + "H";
  }
  if (!end.empty()) send(end);
}

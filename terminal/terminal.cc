#include "terminal/terminal.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "console/cp437.h"
#include "terminal/terminal_modes.h"
#include "terminal/signal_watch.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_output.h"
#include "console/terminal_render.h"
#include "terminal/terminal_terminfo.h"
#include "terminal/terminal_undo.h"

namespace {

using Clock = std::chrono::steady_clock;
// Screens change in bursts; one frame per burst is enough for the eye.
constexpr auto kFrameInterval = std::chrono::milliseconds(20);

// Decided once, as ninja's LinePrinter does: a terminal that can take
// control sequences, or plain output.
bool smartTerminal(int fd) {
  const char* type = getenv("TERM");
  return isatty(fd) && type != nullptr && *type != '\0' && strcmp(type, "dumb") != 0;
}

// The error line names files, and their names come from the BBS's data: a
// control code in one must not reach the terminal (or a mail) as such, so
// it shows as its PC glyph. Other bytes stay, so host paths keep their
// own characters.
std::string visibleLine(const std::string& line) {
  std::string shown;
  for (char c : line) {
    auto code = static_cast<uint8_t>(c);
    if (code < 32 || code == 127) shown += cp437ToUtf8(code);
    else shown.push_back(c);
  }
  return shown;
}

class TerminalLayer : public Terminal {
 public:
  explicit TerminalLayer(bool readsKeys);

  void changed(const Screen& screen) override;
  void flush(const Screen& screen) override;
  void finish(const Screen& screen, const std::string& errorLine) override;
  int pendingSignal() const override { return SignalWatch::stopSignal(); }
  int nextKey() override;
  int stopStatus() const override { return input_.stopStatus(); }

 private:
  void setUp(bool readsKeys);
  void update(const Screen& screen);
  void resume();
  void redrawShown();
  void send(const std::string& bytes);
  void finishOnTerminal(const Screen& screen, bool errorBelow);
  void dumpRows(const Screen& screen);

  const bool smart_;
  const bool keysFromTerminal_;
  TerminalOutput output_{STDOUT_FILENO};
  TerminalOutput errors_{STDERR_FILENO};
  TerminalInput input_;
  SignalWatch signals_;
  TerminalModes modes_;
  UndoStack undo_;
  std::optional<Screen> shown_;  // the last frame the terminal received
  int bellsSent_ = 0;
  Clock::time_point lastFrame_;
  bool finished_ = false;
};

TerminalLayer::TerminalLayer(bool readsKeys)
    : smart_(smartTerminal(STDOUT_FILENO)),
      keysFromTerminal_(readsKeys && isatty(STDIN_FILENO)),
      input_(STDIN_FILENO, keysFromTerminal_,
             keysFromTerminal_ ? terminfoKeySequences(getenv("TERM")) : std::vector<KeySequence>{}) {
  setUp(readsKeys);
}

void TerminalLayer::setUp(bool readsKeys) {
  signals_.install();
  undo_.push([this] { signals_.uninstall(); });
  // Keys typed at the generator would echo into its screen, so its
  // terminal loses the echo too; a failed tcgetattr changes nothing.
  bool wantModes = keysFromTerminal_ || (smart_ && isatty(STDIN_FILENO));
  // Started in the background (`varno &`), the generator must run on, not
  // be stopped by SIGTTOU for a terminal that is the shell's now.
  if (wantModes && !readsKeys && !TerminalModes::inForeground(STDIN_FILENO)) return;
  if (!wantModes || !modes_.save(STDIN_FILENO)) return;
  SignalWatch::setEmergencyModes(STDIN_FILENO, &modes_.savedModes());
  undo_.push([this] {
    SignalWatch::setEmergencyModes(-1, nullptr);
    modes_.restore();
  });
  if (readsKeys) {
    modes_.enterRaw();
  } else {
    modes_.enterNoEcho();
  }
}

void TerminalLayer::changed(const Screen& screen) {
  if (Clock::now() - lastFrame_ >= kFrameInterval) update(screen);
}

void TerminalLayer::flush(const Screen& screen) { update(screen); }

// After a stop and continue the terminal holds whatever modes the shell
// left; the program's own go back before it reads or draws again.
void TerminalLayer::resume() {
  if (!finished_ && SignalWatch::takeContinued()) modes_.reenter();
}

void TerminalLayer::update(const Screen& screen) {
  resume();
  if (!smart_ || finished_ || output_.dead()) return;
  if (SignalWatch::takeRedraw()) shown_.reset();
  bool same = shown_ && shown_->version() == screen.version() && shown_->column() == screen.column() &&
              shown_->row() == screen.row();
  std::string bytes;
  if (!same) bytes = renderScreen(shown_ ? &*shown_ : nullptr, screen);
  if (screen.bellCount() > bellsSent_) bytes.push_back('\a');
  bellsSent_ = screen.bellCount();
  if (bytes.empty()) return;
  shown_ = screen;
  lastFrame_ = Clock::now();
  send(bytes);
}

void TerminalLayer::send(const std::string& bytes) {
  if (input_.hungUp()) output_.markDead();
  // A frame cut short leaves the terminal showing something unknown.
  if (!output_.write(bytes)) shown_.reset();
}

void TerminalLayer::redrawShown() {
  if (!smart_ || !shown_) return;
  Screen screen = *shown_;
  send(renderScreen(nullptr, screen));
  if (!output_.dead()) shown_ = screen;
}

int TerminalLayer::nextKey() {
  return input_.next([this] {
    resume();
    redrawShown();
  });
}

void TerminalLayer::finish(const Screen& screen, const std::string& errorLine) {
  if (finished_) return;
  if (smart_) {
    finishOnTerminal(screen, !errorLine.empty());
  } else {
    dumpRows(screen);
  }
  finished_ = true;
  if (!errorLine.empty()) errors_.write(visibleLine(errorLine) + "\n");
  undo_.undoAll();
}

void TerminalLayer::finishOnTerminal(const Screen& screen, bool errorBelow) {
  // Ctrl-C at a terminal in cooked mode drops the output still queued, so
  // after a signal the last frame may never have arrived whole.
  if (SignalWatch::stopSignal() != 0) shown_.reset();
  update(screen);
  if (!shown_ || !(shown_->version() == screen.version())) shown_.reset();
  if (!shown_) send(renderScreen(nullptr, screen));
  if (!errorBelow) return;
  // The error line goes on the row below the last one drawn; from row 25
  // the line feed scrolls the screen up to make room. The move already went
  // to column 1, so the feed needs no CR (the tty adds one anyway).
  int last = screen.lastUsedRow();
  send(last == 0 ? std::string("\x1b[H") : "\x1b[" + std::to_string(last) + ";1H\n");
}

void TerminalLayer::dumpRows(const Screen& screen) {
  std::string text;
  int last = screen.lastUsedRow();
  for (int row = 1; row <= last; ++row) text += screen.rowText(row) + "\n";
  output_.write(text);
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(TerminalMode mode) {
  return std::make_unique<TerminalLayer>(mode == TerminalMode::kScreenAndKeys);
}

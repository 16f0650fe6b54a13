#include "terminal/terminal.h"

#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "console/glyph_set.h"
#include "terminal/frame_clock.h"
#include "terminal/signal_watch.h"
#include "terminal/terminal_charset.h"
#include "terminal/terminal_frames.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_modes.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_undo.h"

namespace {

using Clock = std::chrono::steady_clock;

// Decided once, as ninja's LinePrinter does: a terminal that can take
// control sequences, or plain output.
bool knownTerminalType() {
  const char* type = getenv("TERM");
  return type != nullptr && *type != '\0' && strcmp(type, "dumb") != 0;
}

// The generator prints plain lines on a terminal of unknown type; the menu
// cannot work that way (the sysop would type at nothing), so it draws for
// an ANSI terminal, which nearly every terminal is, and says so once.
bool smartTerminal(int fd, bool readsKeys) {
  return isatty(fd) && (knownTerminalType() || readsKeys);
}

// What less says in the same case.
constexpr const char* kUnknownTerminalWarning =
    "WARNING: terminal is not fully functional (TERM unset or dumb; drawn as ANSI)";

// Frames go out from the frame clock's thread (see frame_clock.h): the
// program's thread only leaves a copy of its screen in latest_ and goes on.
// The clock's thread alone touches frames_ and the modes until finish() has
// stopped it; without a clock (no terminal that takes control sequences, or
// no thread to be had) the program's thread sends its frames itself, at
// most one per interval and at every flush.

class TerminalLayer : public Terminal {
 public:
  explicit TerminalLayer(bool readsKeys);
  // The undo steps use members declared after the stack (the clock), so
  // they run here, while every member still stands.
  ~TerminalLayer() override { undo_.undoAll(); }

  void changed(const Screen& screen) override;
  void flush(const Screen& screen) override;
  void finish(const Screen& screen, const std::vector<std::string>& lines) override;
  int pendingSignal() const override { return SignalWatch::stopSignal(); }
  int nextKey() override;
  int stopSignal() const override { return input_.stopSignal(); }

 private:
  void setUp(bool readsKeys);
  void keep(const Screen& screen);
  void sendLatest(bool afresh);
  void update(const Screen& screen, bool afresh = false);
  void resume();
  int lookOut();
  void dumpRows(const Screen& screen);

  const TerminalCharsets charsets_;  // decided once, before anything is drawn
  const bool smart_;
  const bool guessedType_;  // smart_ without a known TERM
  const bool keysFromTerminal_;
  TerminalFrames frames_{STDOUT_FILENO, charsets_.screenGlyphs()};
  TerminalOutput plain_{STDOUT_FILENO};
  // Standard error may well outlive a terminal that hung up (a log, a mail).
  TerminalOutput errors_{STDERR_FILENO};
  TerminalInput input_;
  SignalWatch signals_;
  TerminalModes modes_;
  UndoStack undo_;
  bool finished_ = false;
  std::mutex latestMutex_;
  Screen latest_;  // the screen as the program last handed it over
  FrameClock clock_{[this](bool afresh) { sendLatest(afresh); }, [this] { return lookOut(); }};
};

TerminalLayer::TerminalLayer(bool readsKeys)
    : charsets_(TerminalCharsets::atStart()),
      smart_(smartTerminal(STDOUT_FILENO, readsKeys)),
      guessedType_(smart_ && !knownTerminalType()),
      keysFromTerminal_(readsKeys && isatty(STDIN_FILENO)),
      input_(STDIN_FILENO, keysFromTerminal_,
             keysFromTerminal_ ? charsets_.entry().keys : std::vector<KeySequence>{}) {
  setUp(readsKeys);
  // Only a terminal that takes control sequences is drawn on while the
  // program works; the stop comes before the modes go back.
  if (smart_ && clock_.start()) undo_.push([this] { clock_.stop(); });
}

void TerminalLayer::setUp(bool readsKeys) {
  // The program's thread takes its signals only while it waits for a key.
  signals_.install(readsKeys);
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
  if (clock_.running()) {
    keep(screen);
    clock_.post();
  } else if (Clock::now() - frames_.lastFrame() >= FrameClock::kFrameInterval) {
    update(screen);
  }
}

void TerminalLayer::flush(const Screen& screen) {
  if (!clock_.running()) return update(screen);
  keep(screen);
  clock_.sendNow();
}

void TerminalLayer::keep(const Screen& screen) {
  std::lock_guard lock(latestMutex_);
  latest_ = screen;
}

// On the clock's thread.
void TerminalLayer::sendLatest(bool afresh) {
  Screen screen;
  {
    std::lock_guard lock(latestMutex_);
    screen = latest_;
  }
  update(screen, afresh);
}

// After a stop and continue the terminal holds whatever modes the shell
// left; the program's own go back before it reads or draws again.
void TerminalLayer::resume() {
  if (!finished_ && SignalWatch::takeContinued()) modes_.reenter();
}

// Continued in the background, the program owes its modes to the terminal
// until it is in the foreground again; then it goes on as after a continue
// there: its modes back, the screen drawn again over what the shell wrote.
// On whichever thread sends the frames.
int TerminalLayer::lookOut() {
  if (finished_ || !modes_.owed()) return -1;
  if (!TerminalModes::inForeground(STDIN_FILENO)) return TerminalModes::kForegroundCheckMs;
  SignalWatch::noteBackInForeground();
  return -1;
}

void TerminalLayer::update(const Screen& screen, bool afresh) {
  resume();
  if (smart_ && !finished_) frames_.update(screen, afresh);
}

int TerminalLayer::nextKey() {
  // With a clock its thread answers a continue, a size change or the
  // return to the foreground itself. In the background the wait for a key
  // wakes often enough for lookOut to see that return.
  std::function<void()> awake;
  if (!clock_.running()) {
    awake = [this] {
      lookOut();
      resume();
      if (smart_ && SignalWatch::takeRedraw()) frames_.redrawShown();
    };
  }
  int key = input_.next(awake);
  if (input_.hungUp()) frames_.hangUp();
  return key;
}

void TerminalLayer::finish(const Screen& screen, const std::vector<std::string>& lines) {
  if (finished_) return;
  clock_.stop();
  // The last writes may meet a terminal that takes nothing; a stop signal
  // must reach them.
  signals_.release();
  std::vector<std::string> all;
  if (guessedType_) all.push_back(kUnknownTerminalWarning);
  all.insert(all.end(), lines.begin(), lines.end());
  if (smart_) {
    resume();
    if (SignalWatch::stopSignal() != 0) TerminalModes::restartOutput(STDOUT_FILENO);
    frames_.finish(screen, !all.empty());
  } else {
    dumpRows(screen);
  }
  finished_ = true;
  std::string text;
  Charset charset = charsets_.forOutput(STDERR_FILENO);
  for (const std::string& line : all) text += visibleLine(line, charset) + "\n";
  if (!text.empty()) errors_.write(text);
  undo_.undoAll();
}

void TerminalLayer::dumpRows(const Screen& screen) {
  std::string text;
  int last = screen.lastUsedRow();
  Charset charset = charsets_.forOutput(STDOUT_FILENO);
  for (int row = 1; row <= last; ++row) {
    appendCp437AsText(charset, screen.rowBytes(row, true), &text);
    text += "\n";
  }
  plain_.write(text);
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(TerminalMode mode) {
  return std::make_unique<TerminalLayer>(mode == TerminalMode::kScreenAndKeys);
}

void Terminal::pauseTakingSignals(std::chrono::milliseconds interval) {
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(interval).count();
  timespec pause{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
  ppoll(nullptr, 0, &pause, SignalWatch::waitMask());
}

#include "terminal/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "console/console.h"
#include "terminal/signal_watch.h"
#include "terminal/terminal_modes.h"

namespace {

// poll(), but on a thread that holds the noted signals it is here alone
// that they arrive (see SignalWatch::install).
int waitForInput(pollfd* waits, nfds_t count, int timeoutMs) {
  if (timeoutMs < 0) return ppoll(waits, count, nullptr, SignalWatch::waitMask());
  timespec timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  return ppoll(waits, count, &timeout, SignalWatch::waitMask());
}

}  // namespace

TerminalInput::TerminalInput(int fd, bool terminal, std::vector<KeySequence> sequences)
    : fd_(fd), terminal_(terminal), decoder_(std::move(sequences)) {}

int TerminalInput::stop(int signal) {
  end_ = kKeyStop;
  stopSignal_ = signal;
  return kKeyStop;
}

int TerminalInput::hangUp() {
  hungUp_ = true;
  return stop(SIGHUP);
}

int TerminalInput::next(const std::function<void()>& awake) {
  for (;;) {
    if (end_ == kKeyStop) return kKeyStop;
    if (int signal = SignalWatch::stopSignal()) return stop(signal);
    if (awake) awake();
    if (!keys_.empty()) {
      int key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (end_) return end_;
    // In the background (after bg) a read of the terminal would stop the
    // program (SIGTTIN) and take keys typed at the shell: the keys wait
    // until the program is in the foreground again, which no signal tells.
    bool background = terminal_ && !TerminalModes::inForeground(fd_);
    pollfd waits[2] = {{background ? -1 : fd_, POLLIN, 0}, {SignalWatch::wakeDescriptor(), POLLIN, 0}};
    int timeout = decoder_.waiting() ? KeyDecoder::kEscapeTimeoutMs : -1;
    if (background && timeout < 0) timeout = TerminalModes::kForegroundCheckMs;
    int ready = waitForInput(waits, waits[1].fd >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return terminal_ ? hangUp() : (end_ = kKeyEndOfInput);
    }
    if (waits[1].revents) SignalWatch::drainWake();
    if (ready == 0) {
      std::string keys;
      decoder_.expire(&keys);
      keys_.insert(keys_.end(), keys.begin(), keys.end());
      continue;
    }
    if (waits[0].revents && !readSome()) {
      if (terminal_) return hangUp();
      end_ = kKeyEndOfInput;
    }
  }
}

bool TerminalInput::readSome() {
  char buffer[256];
  ssize_t n = read(fd_, buffer, sizeof buffer);
  // An interrupted or empty read is no end of input; true with no keys added sends next() back to
  // poll().
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (n <= 0) return false;
  if (!terminal_) {
    keys_.insert(keys_.end(), buffer, buffer + n);
    return true;
  }
  std::string keys;
  decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), &keys);
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  return true;
}

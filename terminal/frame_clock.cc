#include "terminal/frame_clock.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "terminal/signal_watch.h"

namespace {

// A stop signal's handler cannot wake a condition variable, so whoever waits
// for the frame thread looks at the stop this often. Not the frame period:
// the answer to a stop must stay prompt whatever the period.
constexpr std::chrono::milliseconds kStopSignalCheck{20};

// The earlier of two poll() timeouts, -1 being none.
int earlier(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

void drain(int fd) {
  char buffer[64];
  while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

bool FrameClock::start() {
  if (running()) return true;
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe_[0] = wakePipe_[1] = -1;
    return false;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    wakePipe_[0] = wakePipe_[1] = -1;
    return false;
  }
  return true;
}

void FrameClock::wake() {
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(wakePipe_[1], &byte, 1);
}

void FrameClock::post() {
  if (!running()) return;
  std::lock_guard lock(mutex_);
  if (pending_) return;  // the frame already due takes this change along
  pending_ = true;
  wake();
}

void FrameClock::sendNow() {
  if (!running()) return;
  std::unique_lock lock(mutex_);
  pending_ = sendAtOnce_ = true;
  uint64_t ticket = ++wanted_;
  wake();
  while (done_ < ticket && SignalWatch::stopSignal() == 0) sent_.wait_for(lock, kStopSignalCheck);
}

int FrameClock::waitMilliseconds() const {
  if (!pending_) return -1;
  if (sendAtOnce_) return 0;
  auto left = lastFrame_ + kFrameInterval - now_();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void FrameClock::run() {
  // The noted signals reach this thread in its wait and while it sends a
  // frame, where a stop cuts short a write to a terminal that takes
  // nothing, and never in between (see SignalWatch::install).
  const sigset_t open = SignalWatch::holdOnThisThread();
  std::unique_lock lock(mutex_);
  while (!quit_) {
    int timeout = waitMilliseconds();
    lock.unlock();
    if (lookout_) timeout = earlier(timeout, lookout_());
    pollfd waits[2] = {{wakePipe_[0], POLLIN, 0}, {SignalWatch::frameWakeDescriptor(), POLLIN, 0}};
    timespec wait = {timeout / 1000, (timeout % 1000) * 1000000L};
    ppoll(waits, waits[1].fd >= 0 ? 2 : 1, timeout < 0 ? nullptr : &wait, &open);
    drain(wakePipe_[0]);
    SignalWatch::drainFrameWake();
    bool afresh = SignalWatch::takeRedraw();
    lock.lock();
    if (quit_) break;
    if (!afresh && waitMilliseconds() != 0) continue;
    uint64_t serving = wanted_;
    pending_ = sendAtOnce_ = false;
    sending_ = true;
    lock.unlock();
    SignalWatch::acceptOnThisThread();
    send_(afresh);
    SignalWatch::holdOnThisThread();
    lock.lock();
    sending_ = false;
    lastFrame_ = now_();
    done_ = serving;
    sent_.notify_all();
  }
}

void FrameClock::stop() {
  if (!running()) return;
  {
    std::unique_lock lock(mutex_);
    quit_ = true;
    wake();
    // A frame blocked on a terminal that takes nothing (Ctrl-S, a stalled
    // line): after a stop signal a signal of our own makes its write
    // return, and the terminal output, seeing the stop, gives the frame up.
    // The handlers do not restart system calls, and a size change is
    // harmless at the end.
    while (sending_) {
      if (SignalWatch::stopSignal() != 0) pthread_kill(thread_.native_handle(), SIGWINCH);
      sent_.wait_for(lock, kStopSignalCheck);
    }
  }
  thread_.join();
  close(wakePipe_[0]);
  close(wakePipe_[1]);
  wakePipe_[0] = wakePipe_[1] = -1;
}

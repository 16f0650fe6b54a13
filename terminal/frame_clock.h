// When the terminal layer sends a frame, on a thread of its own. The program
// posts a frame whenever its screen changes and goes on; the clock sends it
// once the frame interval since the last frame is up, whatever the program's
// thread is doing by then: ranking records, or blocked in the read of a
// listing on a slow disk. So every change is on the terminal within one
// interval, and the thousands of changes of a fast run on a large board
// still cost one frame per interval.
//
// The clock also wakes on the signals that ask for a fresh frame (a change
// of the terminal's size, a continue after a stop) through the signal
// watch's frame pipe, so a terminal grown back is drawn again at once.
#ifndef VARNO_TERMINAL_FRAME_CLOCK_H
#define VARNO_TERMINAL_FRAME_CLOCK_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class FrameClock {
 public:
  using Clock = std::chrono::steady_clock;
  // The frame period: the most a change waits for the terminal.
  static constexpr std::chrono::milliseconds kFrameInterval{20};

  // send runs on the clock's thread, one call at a time; afresh is true when
  // the terminal must be drawn again from nothing. lookout, when given, runs
  // there too, before every wait, for what no signal announces: it returns
  // how many milliseconds the clock may sleep before it looks again without
  // a frame due, or -1 for as long as it likes. now tells the time the
  // intervals are measured by; a test gives a clock of its own.
  explicit FrameClock(std::function<void(bool afresh)> send, std::function<int()> lookout = {},
                      std::function<Clock::time_point()> now = Clock::now)
      : send_(std::move(send)), lookout_(std::move(lookout)), now_(std::move(now)) {}
  ~FrameClock() { stop(); }
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  // False when no thread could be made; the caller then sends its frames
  // itself.
  bool start();
  bool running() const { return thread_.joinable(); }

  // A frame is due one interval after the last one.
  void post();
  // A frame is due at once; returns when it is on its way out to the
  // terminal, or at once after a stop signal (a terminal held by Ctrl-S
  // must not hold up the end).
  void sendNow();
  // Ends the thread once its current frame is out. After a stop signal a
  // frame held up by a terminal that takes nothing is cut short.
  void stop();

 private:
  void run();
  int waitMilliseconds() const;  // -1: no frame pending
  void wake();

  std::function<void(bool)> send_;
  std::function<int()> lookout_;
  std::function<Clock::time_point()> now_;
  std::thread thread_;
  int wakePipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::condition_variable sent_;
  bool pending_ = false;
  bool sendAtOnce_ = false;
  bool quit_ = false;
  bool sending_ = false;
  uint64_t wanted_ = 0;  // the frames asked for by sendNow
  uint64_t done_ = 0;    // of those, the ones sent
  Clock::time_point lastFrame_{};
};

#endif

// The frame clock: a posted frame goes out when its time is up, with no
// later change to push it; a burst of changes makes few frames; sendNow
// returns after a frame that carries its change; a size change asks for a
// frame drawn afresh; the interval between two frames, on a clock the
// test moves. Orders and counts, never milliseconds of its own.
#include "terminal/frame_clock.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "terminal/signal_watch.h"

namespace {

using namespace std::chrono_literals;

// Frames the clock sent, as the terminal layer would count them.
struct Frames {
  std::atomic<int> sent{0};
  std::atomic<int> afresh{0};
  std::atomic<int> changes{0};       // bumped by the test before it posts
  std::atomic<int> carried{0};       // the changes the last frame took along
  void send(bool fresh) {
    carried = changes.load();
    ++sent;
    if (fresh) ++afresh;
  }
};

// Waits for a condition that the clock's thread makes true; false after
// ten seconds, which only a clock that never sends reaches.
template <typename Done>
bool eventually(Done done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

TEST(FrameClock, APostedFrameGoesOutWithoutALaterChange) {
  Frames frames;
  FrameClock clock([&](bool fresh) { frames.send(fresh); });
  ASSERT_TRUE(clock.start());
  frames.changes = 1;
  clock.post();
  EXPECT_TRUE(eventually([&] { return frames.sent == 1; }));
  EXPECT_EQ(frames.carried, 1);
  // Nothing posted, nothing sent.
  std::this_thread::sleep_for(3 * FrameClock::kFrameInterval);
  EXPECT_EQ(frames.sent, 1);
}

TEST(FrameClock, ABurstOfChangesMakesFewFramesAndTheLastOneCarriesAll) {
  Frames frames;
  FrameClock clock([&](bool fresh) { frames.send(fresh); });
  ASSERT_TRUE(clock.start());
  for (int i = 1; i <= 5000; ++i) {
    frames.changes = i;
    clock.post();
  }
  EXPECT_TRUE(eventually([&] { return frames.carried == 5000; }));
  EXPECT_LT(frames.sent, 100) << "one frame per interval, not per change";
}

TEST(FrameClock, SendNowReturnsAfterAFrameThatCarriesTheChange) {
  Frames frames;
  FrameClock clock([&](bool) {
    int seen = frames.changes;  // what the frame takes along
    std::this_thread::sleep_for(2ms);  // a terminal that takes its time
    frames.carried = seen;
    ++frames.sent;
  });
  ASSERT_TRUE(clock.start());
  for (int i = 1; i <= 20; ++i) {
    frames.changes = i;
    clock.post();
    if (i % 5 == 0) {
      clock.sendNow();
      EXPECT_GE(frames.carried, i);
    }
  }
}

// A clock that stands still until the test moves it, counting the clock
// thread's looks at it.
struct StillClock {
  std::atomic<int64_t> millis{1000};
  std::atomic<int> looks{0};
  FrameClock::Clock::time_point now() {
    ++looks;
    return FrameClock::Clock::time_point(std::chrono::milliseconds(millis.load()));
  }
  // Moves the time to millis and waits until the clock's thread has looked
  // at it twice since (each look decides whether a frame is due), or has
  // sent a frame more than sent.
  bool moveTo(int64_t to, const Frames& frames, int sent) {
    millis = to;
    int from = looks;
    return eventually([&] { return looks >= from + 2 || frames.sent > sent; });
  }
};

// A frame posted right after one goes out one frame interval after it, on
// the clock's time, and not a moment before.
TEST(FrameClock, AFrameAfterAnotherWaitsForTheInterval) {
  Frames frames;
  StillClock time;
  FrameClock clock([&](bool fresh) { frames.send(fresh); }, {}, [&] { return time.now(); });
  ASSERT_TRUE(clock.start());
  clock.post();
  ASSERT_TRUE(eventually([&] { return frames.sent == 1; }));  // none before it: due at once
  clock.post();
  const int64_t interval = FrameClock::kFrameInterval.count();
  ASSERT_TRUE(time.moveTo(1000, frames, 1));
  ASSERT_TRUE(time.moveTo(1000 + interval - 1, frames, 1));
  EXPECT_EQ(frames.sent, 1) << "a frame went out before the interval was up";
  ASSERT_TRUE(time.moveTo(1000 + interval, frames, 1));
  EXPECT_TRUE(eventually([&] { return frames.sent == 2; }));
}

// The program goes on while a frame is out: a change it posts then is not
// in that frame (the frame took its copy before), so it needs one more.
TEST(FrameClock, AChangePostedWhileAFrameIsSentGoesOutInTheNextOne) {
  Frames frames;
  std::atomic<bool> sending{false}, letGo{false};
  FrameClock clock([&](bool) {
    int seen = frames.changes;
    if (frames.sent == 0) {  // the first frame waits for the test's change
      sending = true;
      while (!letGo) std::this_thread::sleep_for(1ms);
    }
    frames.carried = seen;
    ++frames.sent;
  });
  ASSERT_TRUE(clock.start());
  frames.changes = 1;
  clock.post();
  ASSERT_TRUE(eventually([&] { return sending.load(); }));
  frames.changes = 2;
  clock.post();
  letGo = true;
  EXPECT_TRUE(eventually([&] { return frames.carried == 2; })) << "the change posted during the frame was lost";
  EXPECT_EQ(frames.sent, 2);
}

TEST(FrameClock, ASizeChangeAsksForAFrameDrawnAfresh) {
  Frames frames;
  SignalWatch signals;
  signals.install();
  FrameClock clock([&](bool fresh) { frames.send(fresh); });
  ASSERT_TRUE(clock.start());
  raise(SIGWINCH);
  EXPECT_TRUE(eventually([&] { return frames.afresh == 1; }));
  clock.stop();
  signals.uninstall();
}

}  // namespace

// The signals of a program on a terminal. The handlers only note what
// arrived and wake a waiting poll() through a pipe; the program looks at
// the notes between its steps and ends or redraws itself. The thread that
// waits for keys, and the frame thread, hold the noted signals outside their
// waits and take them in ppoll(), so none lands between a look at the notes
// and the wait: the thread sanitizer's runtime defers a signal that lands
// in the program's own code, and one still deferred when the thread goes
// into poll() now and then never reaches its handler.
#ifndef VARNO_TERMINAL_SIGNAL_WATCH_H
#define VARNO_TERMINAL_SIGNAL_WATCH_H

#include <signal.h>
#include <termios.h>

class SignalWatch {
 public:
  SignalWatch() = default;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch() { uninstall(); }

  // SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl-\) note a stop; SIGWINCH
  // and SIGCONT note that the terminal must be drawn afresh; SIGTSTP puts the terminal's saved
  // modes back before the program stops; SIGPIPE is ignored, so a write to a
  // dead terminal fails instead of killing the program. A crash (SIGSEGV,
  // SIGBUS, SIGFPE, SIGABRT) puts the terminal's saved modes back and then
  // takes its course. System calls are not restarted after a stop signal, so
  // a blocked read or write returns. With heldOutsideWaits the noted
  // signals are blocked on the calling thread from before the first handler
  // is set; that thread takes them only in a wait given waitMask().
  void install(bool heldOutsideWaits = false);
  // Puts back the actions found by install() and the calling thread's
  // signal mask. Harmless when not installed.
  void uninstall();
  // Ends the hold on the calling thread: a signal held so far runs its
  // handler now. For the program's last steps, whose writes a stop signal
  // must be able to cut short.
  void release();

  // The mask for a ppoll() on the holding thread, with the noted signals
  // open; nullptr when nothing is held (ppoll then keeps the mask as poll
  // does).
  static const sigset_t* waitMask();
  // The same hold for another thread that waits in ppoll(): blocks the
  // noted signals on the calling thread and gives the mask that opens them.
  static sigset_t holdOnThisThread();
  // Opens the noted signals on the calling thread until its next hold.
  static void acceptOnThisThread();

  // The first of SIGINT, SIGTERM, SIGHUP and SIGQUIT that arrived, or 0.
  static int stopSignal();
  // True once after each change of the terminal's size or a continue. Only
  // the one that sends the frames takes it.
  static bool takeRedraw();
  // True once after each continue (SIGCONT): the terminal's modes may have
  // been changed while the program was stopped.
  static bool takeContinued();
  // Notes a continue that no signal announced: a program continued in the
  // background (bg) and then brought to the foreground (fg) gets no second
  // SIGCONT from bash, yet must take its modes back and draw itself again.
  static void noteBackInForeground();
  // Readable after any of the noted signals (-1 without the pipe); poll it
  // beside the input, then drain it.
  static int wakeDescriptor();
  static void drainWake();
  // The same for the thread that sends the terminal its frames: a pipe of
  // its own, so that neither waiter drains the other's wake-up.
  static int frameWakeDescriptor();
  static void drainFrameWake();
  // The modes a crash puts back on the terminal fd; nullptr forgets them.
  static void setEmergencyModes(int fd, const termios* modes);

 private:
  bool installed_ = false;
  bool held_ = false;
  sigset_t maskBefore_;
};

#endif

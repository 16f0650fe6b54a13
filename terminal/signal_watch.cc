#include "terminal/signal_watch.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace {

// A signal handler can reach nothing but these: the notes, the wake pipe
// and the modes for an emergency restore. They are the only process-wide
// state of the terminal layer. The notes are written by a handler on
// whichever thread the signal lands and read by the frame thread and the
// program's, so they are atomics; only lock-free ones are safe in a handler.
std::atomic<int> gStop{0};
std::atomic<bool> gRedraw{false};
std::atomic<bool> gContinued{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
int gWake[2] = {-1, -1};
int gFrameWake[2] = {-1, -1};  // the terminal layer's frame clock has its own
// Set after gEmergencyModes is written, so a handler that sees the fd sees
// the modes whole.
std::atomic<int> gEmergencyFd{-1};
termios gEmergencyModes;

constexpr std::array<int, 6> kNoted = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGCONT};
constexpr std::array<int, 4> kCrash = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
struct sigaction gPreviousNoted[kNoted.size()];
struct sigaction gPreviousCrash[kCrash.size()];
struct sigaction gPreviousPipe;
struct sigaction gPreviousSuspend;
// The holding thread's mask with the noted signals open, and whether there
// is a hold. Read only by the holding thread.
sigset_t gWaitMask;
bool gHeld = false;

sigset_t notedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kNoted) sigaddset(&set, sig);
  return set;
}

void wake() {
  int saved = errno;
  char byte = 1;
  for (int fd : {gWake[1], gFrameWake[1]}) {
    if (fd < 0) continue;
    [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  }
  errno = saved;
}

void onNoted(int sig) {
  if (sig == SIGWINCH || sig == SIGCONT) {
    gRedraw = true;
    if (sig == SIGCONT) gContinued = true;
  } else {
    int none = 0;
    gStop.compare_exchange_strong(none, sig);  // the first one stands
  }
  wake();
}

void noteContinued() {
  gContinued = true;
  gRedraw = true;
  wake();
}

void onCrash(int sig, siginfo_t* info, void*) {
  if (int fd = gEmergencyFd; fd >= 0) tcsetattr(fd, TCSANOW, &gEmergencyModes);
  for (size_t i = 0; i < kCrash.size(); ++i) {
    if (kCrash[i] == sig) sigaction(sig, &gPreviousCrash[i], nullptr);
  }
  // A fault comes again when the instruction is retried, now reaching the
  // previous handler (a sanitizer's report, or the core dump); a signal
  // sent by someone must be raised again.
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) raise(sig);
}

// Ctrl-Z (or kill -TSTP): the shell that takes over must find the
// terminal's own modes, not raw mode without echo, so they go back before
// the stop, as on a crash. The stop itself is the default action, taken
// here; SIGCONT then notes that the program's modes must be set again.
void onSuspend(int sig) {
  int saved = errno;
  // From the background (kill -TSTP after bg) the terminal is not ours.
  int fd = gEmergencyFd;
  pid_t group = fd >= 0 ? tcgetpgrp(fd) : 0;
  if (fd >= 0 && (group == -1 || group == getpgrp())) tcsetattr(fd, TCSANOW, &gEmergencyModes);
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction mine;
  sigaction(sig, &stop, &mine);
  sigset_t suspend;
  sigemptyset(&suspend);
  sigaddset(&suspend, sig);
  raise(sig);  // pending while blocked in this handler; the unblock stops us
  sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
  sigaction(sig, &mine, nullptr);
  // In an orphaned process group the kernel drops the stop, and no SIGCONT
  // follows: the program's modes must come back all the same.
  noteContinued();
  errno = saved;
}

// The process that opened the wake pipes: a child forked after them shares
// them with its parent, whose threads could take its wake-ups, so it opens
// its own. (It leaves the shared ones alone: their numbers may have been
// given to other files of the child's since.)
pid_t gWakeOwner = 0;

void openWakePipe(int ends[2]) {
  if (ends[0] >= 0 && gWakeOwner == getpid()) return;
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
}

void drainPipe(int fd) {
  char buffer[64];
  while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void SignalWatch::install(bool heldOutsideWaits) {
  if (installed_) return;
  installed_ = true;
  if (heldOutsideWaits) {
    sigset_t noted = notedSet();
    held_ = pthread_sigmask(SIG_BLOCK, &noted, &maskBefore_) == 0;
    if (held_) {
      gWaitMask = maskBefore_;
      for (int sig : kNoted) sigdelset(&gWaitMask, sig);
      gHeld = true;
    }
  }
  openWakePipe(gWake);
  openWakePipe(gFrameWake);
  gWakeOwner = getpid();
  struct sigaction noted = {};
  noted.sa_handler = onNoted;
  sigemptyset(&noted.sa_mask);
  for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &noted, &gPreviousNoted[i]);
  struct sigaction crash = {};
  crash.sa_sigaction = onCrash;
  crash.sa_flags = SA_SIGINFO;
  sigemptyset(&crash.sa_mask);
  for (size_t i = 0; i < kCrash.size(); ++i) sigaction(kCrash[i], &crash, &gPreviousCrash[i]);
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &gPreviousPipe);
  struct sigaction suspend = {};
  suspend.sa_handler = onSuspend;
  sigemptyset(&suspend.sa_mask);
  // A program started with the stop ignored has no shell to continue it.
  if (sigaction(SIGTSTP, &suspend, &gPreviousSuspend) == 0 && gPreviousSuspend.sa_handler == SIG_IGN) {
    sigaction(SIGTSTP, &gPreviousSuspend, nullptr);
  }
}

void SignalWatch::uninstall() {
  if (!installed_) return;
  installed_ = false;
  release();  // a signal still held is noted before the actions go back
  for (size_t i = 0; i < kNoted.size(); ++i) sigaction(kNoted[i], &gPreviousNoted[i], nullptr);
  for (size_t i = 0; i < kCrash.size(); ++i) sigaction(kCrash[i], &gPreviousCrash[i], nullptr);
  sigaction(SIGPIPE, &gPreviousPipe, nullptr);
  sigaction(SIGTSTP, &gPreviousSuspend, nullptr);
  setEmergencyModes(-1, nullptr);
}

void SignalWatch::release() {
  if (!held_) return;
  held_ = false;
  gHeld = false;
  pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
}

const sigset_t* SignalWatch::waitMask() { return gHeld ? &gWaitMask : nullptr; }

sigset_t SignalWatch::holdOnThisThread() {
  sigset_t noted = notedSet();
  sigset_t open;
  if (pthread_sigmask(SIG_BLOCK, &noted, &open) != 0) pthread_sigmask(SIG_SETMASK, nullptr, &open);
  for (int sig : kNoted) sigdelset(&open, sig);
  return open;
}

void SignalWatch::acceptOnThisThread() {
  sigset_t noted = notedSet();
  pthread_sigmask(SIG_UNBLOCK, &noted, nullptr);
}

int SignalWatch::stopSignal() { return gStop; }

bool SignalWatch::takeRedraw() { return gRedraw.exchange(false); }

bool SignalWatch::takeContinued() { return gContinued.exchange(false); }

void SignalWatch::noteBackInForeground() { noteContinued(); }

int SignalWatch::wakeDescriptor() { return gWake[0]; }

void SignalWatch::drainWake() { drainPipe(gWake[0]); }

int SignalWatch::frameWakeDescriptor() { return gFrameWake[0]; }

void SignalWatch::drainFrameWake() { drainPipe(gFrameWake[0]); }

void SignalWatch::setEmergencyModes(int fd, const termios* modes) {
  gEmergencyFd = -1;
  if (fd < 0 || modes == nullptr) return;
  gEmergencyModes = *modes;
  gEmergencyFd = fd;
}

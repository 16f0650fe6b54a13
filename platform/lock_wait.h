// The wait for the exclusive lock of a file that is rewritten in place, or
// whose journal is looked at: never longer than a limit, never through a
// stop signal. The lock is asked without blocking, again after each
// interval; a run that finds it held says so once (through the watch the
// program set), and one that still finds it held at the limit ends with 33
// (lock violation). A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends
// the wait at once with 128 + its number, so that the program can put its
// terminal's modes back and end as it does for a signal anywhere else. The
// platform layer does not know the terminal: the program hands it the two
// questions as functions.
#ifndef VARNO_PLATFORM_LOCK_WAIT_H
#define VARNO_PLATFORM_LOCK_WAIT_H

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

struct LockWaitWatch {
  // The stop signal that arrived, or 0.
  std::function<int()> stopSignal;
  // Called once per wait, when the lock is first found held, with the host
  // path of the file; the program writes its warning line.
  std::function<void(const std::string& hostPath)> waiting;
  std::chrono::milliseconds limit{60000};
  std::chrono::milliseconds interval{100};
  // Sleeps for one interval between tries; a stop signal must cut it short.
  // Unset: nanosleep(), which a signal the thread does not block cuts short.
  std::function<void(std::chrono::milliseconds interval)> pause = nullptr;
};

// Sets the watch for every later wait; set once, before the run's files are
// touched (tests set shorter limits).
void watchLockWaits(LockWaitWatch watch);

// Takes the exclusive lock of the open file handle, the file being
// dosPath (hostPath). A failure is 33 after the limit, 128 + n on a stop
// signal (no path named), or the DOS number of the lock's own error.
Status waitForLock(int handle, std::string_view dosPath, const std::string& hostPath);

#endif

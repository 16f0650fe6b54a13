/*
 * Polls for a lock without blocking, taking its limit, pauses and callbacks from one process-wide
 * watch that has to be set before the first wait.
 */
#include "platform/lock_wait.h"

#include <cerrno>
#include <ctime>

#include "platform/file_system.h"

namespace {

LockWaitWatch& theWatch() {
  static LockWaitWatch watch;
  return watch;
}

Status stopped(int signal) { return Status{signalStatus(signal), "", ""}; }

}  // namespace

void watchLockWaits(LockWaitWatch watch) { theWatch() = std::move(watch); }

Status waitForLock(int handle, std::string_view dosPath, const std::string& hostPath) {
  const LockWaitWatch& watch = theWatch();
  auto signalled = [&] { return watch.stopSignal ? watch.stopSignal() : 0; };
  auto deadline = std::chrono::steady_clock::now() + watch.limit;
  for (bool told = false;;) {
    // Asked before each try, so a signal that came during the pause wins even if the lock is now
    // free.
    if (int signal = signalled()) return stopped(signal);
    int err = fileSystem().tryLock(handle);
    if (err == 0) return Status::success();
    if (err != EWOULDBLOCK && err != EINTR) return Status::error(dosErrorFromErrno(err, false), dosPath, hostPath);
    // Checked after the try, so even a zero limit gets one attempt.
    if (std::chrono::steady_clock::now() >= deadline) return Status::error(kLockViolation, dosPath, hostPath);
    if (!told && watch.waiting) watch.waiting(hostPath);
    told = true;
    // A stop signal cuts the sleep short (EINTR), and is seen at once.
    if (watch.pause) {
      watch.pause(watch.interval);
      continue;
    }
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(watch.interval).count();
    // tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec pause{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    nanosleep(&pause, nullptr);
  }
}

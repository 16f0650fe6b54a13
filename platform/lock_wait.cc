#include "platform/lock_wait.h"

#include <cerrno>
#include <thread>

#include "platform/file_system.h"

namespace {

LockWaitWatch& theWatch() {
  static LockWaitWatch watch;
  return watch;
}

Status stopped(int signal) { return Status{128 + signal, "", ""}; }

}  // namespace

void watchLockWaits(LockWaitWatch watch) { theWatch() = std::move(watch); }

Status waitForLock(int handle, std::string_view dosPath, const std::string& hostPath) {
  const LockWaitWatch& watch = theWatch();
  auto signalled = [&] { return watch.stopSignal ? watch.stopSignal() : 0; };
  auto deadline = std::chrono::steady_clock::now() + watch.limit;
  for (bool told = false;;) {
    if (int signal = signalled()) return stopped(signal);
    int err = fileSystem().tryLock(handle);
    if (err == 0) return Status::success();
    if (err != EWOULDBLOCK && err != EINTR) return Status::error(dosErrorFromErrno(err, false), dosPath, hostPath);
    if (std::chrono::steady_clock::now() >= deadline) return Status::error(kLockViolation, dosPath, hostPath);
    if (!told && watch.waiting) watch.waiting(hostPath);
    told = true;
    // A stop signal cuts the sleep short: the handlers are installed
    // without SA_RESTART.
    std::this_thread::sleep_for(watch.interval);
  }
}

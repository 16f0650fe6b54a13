/*
 * Runs one work function on a helper thread; stopping_ is never reset, so once joined the object
 * cannot start again.
 */
#include "platform/worker_thread.h"

#include <signal.h>

#include <utility>

void WorkerThread::start(std::function<void()> work) {
  if (thread_.joinable() || stopping()) return;
  thread_ = std::thread([work = std::move(work)] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    work();
  });
}

void WorkerThread::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> held(lock_);
    // Set under the lock so that a worker between its check and its wait cannot miss the wake-up.
    stopping_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
  thread_.join();
}

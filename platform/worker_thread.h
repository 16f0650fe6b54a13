// A helper thread of the program that its owner starts at the first work
// it hands over, and stops and joins when it is destroyed. The thread
// blocks every signal (the program's own threads note them), and its work
// function runs until it sees stopping() and has nothing left to do. The
// owner and the work share lock() and wake(): whatever the work waits
// for is changed under lock(), then wake() is notified. The owner declares
// its WorkerThread last, so that the thread is joined before the members
// its work uses are destroyed.
#ifndef VARNO_PLATFORM_WORKER_THREAD_H
#define VARNO_PLATFORM_WORKER_THREAD_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class WorkerThread {
 public:
  WorkerThread() = default;
  // Stops the thread: see stop().
  ~WorkerThread() { stop(); }
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the thread running work at the first call; later calls do
  // nothing.
  void start(std::function<void()> work);
  // Sets stopping() under lock(), wakes the thread and waits for its work
  // to return. A thread never started is left alone.
  void stop();
  bool stopping() const { return stopping_.load(std::memory_order_acquire); }

  std::mutex& lock() { return lock_; }
  std::condition_variable& wake() { return wake_; }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

#endif

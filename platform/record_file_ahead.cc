#include "platform/record_file_ahead.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/file_system.h"
#include "platform/name_lookup.h"
#include "platform/path_walk.h"

namespace {

// How long a wait looks before it sleeps: longer than a listing of a few
// hundred kilobytes takes to read, far shorter than a run.
constexpr auto kLookingFor = std::chrono::microseconds(400);

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

RecordFileAhead::~RecordFileAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> held(lock_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

bool RecordFileAhead::available() { return fileSystem().servesThreads(); }

void RecordFileAhead::start(std::string_view name, std::string_view dosPath, size_t recordSize, size_t bytes) {
  // The directory's kept names are the caller's thread's only: the
  // spelling, and the host path it makes, are found here.
  std::string spelling = firstSpelling(directory_.handle(), name);
  Job job{spelling, std::string(dosPath), PathWalk::placeHostPath(directory_.handle(), spelling), recordSize,
          bytes};
  {
    std::lock_guard<std::mutex> held(lock_);
    job_ = std::move(job);
    started_ = true;
    done_ = false;
  }
  wake_.notify_one();
  if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
}

void RecordFileAhead::await(const std::atomic<bool>& flag) {
  auto until = std::chrono::steady_clock::now() + kLookingFor;
  while (!flag.load(std::memory_order_acquire) && !stopping_.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 64; ++i) spinPause();
    if (std::chrono::steady_clock::now() >= until) break;
  }
}

RecordFile* RecordFileAhead::take() {
  await(done_);
  std::unique_lock<std::mutex> held(lock_);
  wake_.wait(held, [this] { return done_.load(); });
  return opened_ ? &file_ : nullptr;
}

// The program's signals are noted by its own threads; this one takes none.
void RecordFileAhead::work() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  int directory = directory_.handle().handle();
  bool followLinks = !directory_.checksLinks();
  for (;;) {
    Job job;
    await(started_);
    {
      std::unique_lock<std::mutex> held(lock_);
      wake_.wait(held, [this] { return stopping_ || started_; });
      if (!started_) return;
      started_ = false;
      job = std::move(job_);
    }
    bool opened = file_.openExactly(directory, job.spelling, followLinks, job.dosPath, std::move(job.hostPath),
                                    job.recordSize);
    if (opened) file_.readAhead(static_cast<size_t>(std::min<uint64_t>(file_.length(), job.bytes)));
    {
      std::lock_guard<std::mutex> held(lock_);
      opened_ = opened;
      done_ = true;
    }
    wake_.notify_all();
  }
}

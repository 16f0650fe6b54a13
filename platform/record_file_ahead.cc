#include "platform/record_file_ahead.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <utility>

#include "platform/file_system.h"
#include "platform/name_lookup.h"
#include "platform/path_walk.h"

namespace {

// How long a wait looks before it sleeps: longer than a listing of a few
// hundred kilobytes takes to read, even with every call traced, and far
// shorter than a run.
constexpr auto kLookingFor = std::chrono::microseconds(2000);

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// On one core the thread would only take turns with the caller, which waits
// for it while looking.
bool RecordFileAhead::available() {
  if (!fileSystem().servesThreads()) return false;
  cpu_set_t cores;
  return sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) >= 2;
}

template <typename Ready>
void RecordFileAhead::await(Ready ready) {
  auto until = std::chrono::steady_clock::now() + kLookingFor;
  while (!ready()) {
    for (int i = 0; i < 64; ++i) spinPause();
    if (std::chrono::steady_clock::now() >= until) break;
  }
  std::unique_lock<std::mutex> held(thread_.lock());
  thread_.wake().wait(held, ready);
}

void RecordFileAhead::start(std::string_view name, std::string_view dosPath, size_t recordSize, size_t bytes,
                            RecordFile::Sift sift, const void* context) {
  Slot& slot = slots_[started_ % kFiles];
  // The directory's kept names are the caller's thread's only: the
  // spelling, and the host path it makes, are found here.
  std::string spelling = firstSpelling(directory_.handle(), name);
  std::string hostPath = PathWalk::placeHostPath(directory_.handle(), spelling);
  slot.job = Job{std::move(spelling), std::string(dosPath), std::move(hostPath), recordSize, bytes, sift, context};
  slot.done = false;
  {
    std::lock_guard<std::mutex> held(thread_.lock());
    ++started_;
  }
  thread_.wake().notify_all();
  thread_.start([this] { work(); });
}

RecordFile* RecordFileAhead::take() {
  Slot& slot = slots_[taken_++ % kFiles];
  await([&] { return slot.done.load(std::memory_order_acquire); });
  return slot.opened ? &slot.file : nullptr;
}

void RecordFileAhead::work() {
  for (;;) {
    await([&] { return thread_.stopping() || started_.load(std::memory_order_acquire) != worked_; });
    if (started_ == worked_) return;
    Slot& slot = slots_[worked_++ % kFiles];
    read(slot);
    {
      std::lock_guard<std::mutex> held(thread_.lock());
      slot.done.store(true, std::memory_order_release);
    }
    thread_.wake().notify_all();
  }
}

void RecordFileAhead::read(Slot& slot) {
  Job& job = slot.job;
  slot.opened = slot.file.openExactly(directory_, job.spelling, job.dosPath, std::move(job.hostPath), job.recordSize);
  if (!slot.opened) return;
  slot.file.readAhead(static_cast<size_t>(std::min<uint64_t>(slot.file.length(), job.bytes)), job.sift, job.context);
}

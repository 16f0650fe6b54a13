#include "terminal/terminal_output.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "terminal/signal_watch.h"

namespace {

// Once a stop signal came the program must end at once, also on a terminal
// that takes no more output (held by Ctrl-S, a stalled connection): a
// blocking write would wait for it forever. So the last frames are written
// without blocking, and waitWritable gives up soon. A frame that was under
// way when the stop came goes on without blocking too. The descriptor's
// flags are shared with the shell, so they are put back after each write.
class NoBlockingAfterStop {
 public:
  explicit NoBlockingAfterStop(int fd) : fd_(fd) { engage(); }
  ~NoBlockingAfterStop() {
    if (flags_ != -1) fcntl(fd_, F_SETFL, flags_);
  }
  void engage() {
    if (engaged_ || SignalWatch::stopSignal() == 0) return;
    engaged_ = true;
    flags_ = fcntl(fd_, F_GETFL);
    if (flags_ == -1 || (flags_ & O_NONBLOCK) || fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == -1) flags_ = -1;
  }
  NoBlockingAfterStop(const NoBlockingAfterStop&) = delete;
  NoBlockingAfterStop& operator=(const NoBlockingAfterStop&) = delete;

 private:
  int fd_;
  int flags_ = -1;
  bool engaged_ = false;
};

}  // namespace

bool TerminalOutput::write(std::string_view bytes) {
  NoBlockingAfterStop noBlocking(fd_);
  while (!bytes.empty()) {
    noBlocking.engage();
    if (dead_) return false;
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // A terminal held by Ctrl-S blocks the write; a stop signal frees it.
      if (SignalWatch::stopSignal() != 0) return false;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitWritable()) return false;
      continue;
    }
    dead_ = true;  // EIO, EPIPE, ENXIO, or a write of nothing
    return false;
  }
  return true;
}

// For a standard output that is non-blocking (someone else's choice, or
// ours after a stop signal). After a stop a terminal that drains goes on
// taking the last frame; one that takes nothing for a while is given up.
bool TerminalOutput::waitWritable() {
  for (;;) {
    pollfd p = {fd_, POLLOUT, 0};
    int ready = poll(&p, 1, 100);
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      dead_ = true;
      return false;
    }
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      dead_ = true;
      return false;
    }
    if (SignalWatch::stopSignal() != 0) return false;
  }
}

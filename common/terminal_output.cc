#include "common/terminal_output.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "common/signals.h"

bool TerminalOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (dead_) return false;
    if (SignalWatch::stopSignal() == SIGHUP) {
      dead_ = true;
      return false;
    }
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

// For a standard output that someone else made non-blocking.
bool TerminalOutput::waitWritable() {
  for (;;) {
    pollfd p = {fd_, POLLOUT, 0};
    int ready = poll(&p, 1, 100);
    if (SignalWatch::stopSignal() != 0) return false;
    if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      dead_ = true;
      return false;
    }
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      dead_ = true;
      return false;
    }
  }
}

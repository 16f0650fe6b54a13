#include "platform/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host_file.h"

namespace {

// Opens /dev/null on a standard descriptor that is closed; open() takes the
// lowest free number, which is this one while the lower ones are open.
void fillStandardDescriptor(int fd) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  int opened = ::open(host_file::kNullDevice, fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace

void setUpProcess() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) fillStandardDescriptor(fd);
  std::signal(SIGXFSZ, SIG_IGN);
}

// A test body run in a forked child: for limits, another user, or a death
// by a signal that the test process must survive.
//
//   int status = bbs::inChild([] { return bbs::becomeUnprivileged() ? 0 : 90; });
//
// The C library is used directly: these are fixtures, not the programs' own
// file operations.
#ifndef VARNO_TESTS_HELPERS_CHILD_H
#define VARNO_TESTS_HELPERS_CHILD_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tests/helpers/process.h"

namespace bbs {

// Runs body in a forked child and gives its exit status, or 128 + the signal
// that ended it. A child that hangs is killed after 20 s.
template <typename Body>
int inChild(Body body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Makes the calling (child) process another, unprivileged user; false when
// it cannot.
inline bool becomeUnprivileged() {
  uid_t user = unprivilegedUser();
  return user != static_cast<uid_t>(-1) && setgid(user) == 0 && setuid(user) == 0;
}

}  // namespace bbs

#endif

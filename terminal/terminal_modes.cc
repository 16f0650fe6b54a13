#include "terminal/terminal_modes.h"

#include <errno.h>
#include <unistd.h>

bool TerminalModes::inForeground(int fd) {
  pid_t group = tcgetpgrp(fd);
  return group == -1 || group == getpgrp();
}

void TerminalModes::restartOutput(int fd) {
  // From the background tcflow would stop the program (SIGTTOU). Linux
  // lets TCOON undo only a TCOOFF; undoing one of ours then undoes a
  // Ctrl-S too.
  if (!isatty(fd) || !inForeground(fd)) return;
  tcflow(fd, TCOOFF);
  tcflow(fd, TCOON);
}

bool TerminalModes::save(int fd) {
  termios modes;
  if (tcgetattr(fd, &modes) != 0) return false;
  saved_ = modes;
  fd_ = fd;
  return true;
}

bool TerminalModes::enterRaw() {
  if (!saved()) return false;
  termios raw = saved_;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return apply(raw);
}

bool TerminalModes::enterNoEcho() {
  if (!saved()) return false;
  termios quiet = saved_;
  quiet.c_lflag &= ~(ECHO | ECHONL);
  return apply(quiet);
}

void TerminalModes::reenter() {
  if (!entered_) return;
  // Continued in the background (bg), the terminal is the shell's: setting
  // modes would stop the program (SIGTTOU), and the shell's modes are not
  // ours to put back. The next fg continues it again.
  if (!inForeground(fd_)) {
    changed_ = false;
    owed_ = true;
    return;
  }
  owed_ = false;
  apply(enteredModes_);
}

void TerminalModes::restore() {
  entered_ = false;
  owed_ = false;
  if (!changed_) return;
  changed_ = false;
  // TCSANOW: the output modes never changed, and waiting for a stopped
  // terminal to drain would hang the end of the program.
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
}

bool TerminalModes::apply(const termios& modes) {
  // A call that fails may still have changed some modes; the saved ones are
  // real modes of this terminal, so putting them back is always safe.
  changed_ = true;
  entered_ = true;
  enteredModes_ = modes;
  int result;
  while ((result = tcsetattr(fd_, TCSANOW, &modes)) != 0 && errno == EINTR) {
  }
  return result == 0;
}

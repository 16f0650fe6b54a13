// A terminal's line modes, changed for the programs and put back exactly as
// they were found.
#ifndef VARNO_TERMINAL_TERMINAL_MODES_H
#define VARNO_TERMINAL_TERMINAL_MODES_H

#include <termios.h>

class TerminalModes {
 public:
  // How often a program in the background looks whether it is in the
  // foreground again: bash's fg of a job that runs sends no signal.
  static constexpr int kForegroundCheckMs = 50;

  // Reads the modes of a terminal fd. False when that fails: then nothing is
  // changed, and restore() does nothing.
  bool save(int fd);
  // Keys one by one as they are typed: no echo, no line editing, Ctrl-C,
  // Ctrl-Z and Ctrl-\ arrive as keys instead of signals, Ctrl-S and Ctrl-Q
  // as keys instead of flow control, CR stays CR. Output is left as it was.
  bool enterRaw();
  // Only the echo off: typed keys must not spoil a screen that reads none.
  bool enterNoEcho();
  // Sets again the modes last entered. While the program was stopped
  // (Ctrl-Z, SIGSTOP) its own stop or the shell put the terminal's modes
  // back, and after `fg` it must not go on with cooked, echoed keys. Does
  // nothing once restored or when nothing was entered. In the background
  // the modes are owed instead, until a later call finds the program in
  // the foreground.
  void reenter();
  // True while reenter() found the terminal another process group's.
  bool owed() const { return owed_; }
  // Puts back the saved modes. Harmless twice, or on a terminal that is gone.
  void restore();

  bool saved() const { return fd_ >= 0; }
  // False only when fd is the controlling terminal and another process
  // group (the shell, after bg or `varno &`) is in its foreground.
  static bool inForeground(int fd);
  // Lets output held by Ctrl-S (or a stop character of the line) go again.
  // Only at the end after a stop signal, which does not wait for Ctrl-Q:
  // the last frame and the error line would be lost otherwise.
  static void restartOutput(int fd);
  const termios& savedModes() const { return saved_; }

 private:
  bool apply(const termios& modes);

  int fd_ = -1;
  bool changed_ = false;
  termios saved_ = {};
  bool entered_ = false;
  bool owed_ = false;
  termios enteredModes_ = {};
};

#endif

// The keys of standard input. From a terminal the bytes go through the key
// decoder; from a file or a pipe they are the PC key bytes as they are.
// Waiting is a poll() that the signal pipe wakes, so a stop signal ends the
// wait at once and a dead terminal never spins.
#ifndef VARNO_TERMINAL_TERMINAL_INPUT_H
#define VARNO_TERMINAL_TERMINAL_INPUT_H

#include <signal.h>

#include <deque>
#include <functional>
#include <vector>

#include "console/console.h"
#include "console/keys.h"

class TerminalInput {
 public:
  TerminalInput(int fd, bool terminal, std::vector<KeySequence> sequences);

  // One PC key byte; kKeyEndOfInput when a file or pipe has ended; kKeyStop
  // after SIGINT, SIGTERM, SIGHUP or SIGQUIT, or when a terminal hung up or
  // failed (then as SIGHUP). Both answers stay once given. awake, when given,
  // runs before the wait and after each wake-up by a signal, so the caller
  // can put its terminal modes back after a continue or draw after a size
  // change.
  int next(const std::function<void()>& awake);
  // The signal's number after kKeyStop (SIGHUP after a hang-up), else 0.
  int stopSignal() const { return stopSignal_; }
  // True once the terminal hung up (or its input failed as a hang-up does);
  // a SIGHUP alone (kill -HUP) leaves the terminal there.
  bool hungUp() const { return hungUp_; }

 private:
  // Reads what is there into keys_; false when the input ended or failed.
  bool readSome();
  int stop(int signal);
  int hangUp();

  int fd_;
  bool terminal_;
  KeyDecoder decoder_;
  std::deque<unsigned char> keys_;
  int end_ = 0;  // kKeyEndOfInput or kKeyStop once the input is over
  int stopSignal_ = 0;
  bool hungUp_ = false;
};

#endif

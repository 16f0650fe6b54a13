// Writing to the terminal (or the pipe) that standard output is. A terminal
// that is gone (hang-up, EIO, EPIPE) is written to no more: no loop and no
// crash on a dead line.
#ifndef VARNO_TERMINAL_TERMINAL_OUTPUT_H
#define VARNO_TERMINAL_TERMINAL_OUTPUT_H

#include <string_view>

class TerminalOutput {
 public:
  // A SIGHUP alone (kill -HUP) leaves the terminal there, so it is written
  // as after any stop signal; one that really hung up fails the write at
  // once (EIO), and only then is it given up.
  explicit TerminalOutput(int fd) : fd_(fd) {}

  // Writes all of bytes. False when not all of them went out: the line is
  // dead, or a stop signal cut the write short (the caller then redraws
  // everything next time, since the terminal shows an unknown mixture).
  // After a stop signal it never blocks: a terminal that takes nothing for
  // a tenth of a second gets no more.
  bool write(std::string_view bytes);
  bool dead() const { return dead_; }
  // After a hang-up even a write that could succeed is pointless.
  void markDead() { dead_ = true; }

 private:
  bool waitWritable();

  int fd_;
  bool dead_ = false;
};

#endif

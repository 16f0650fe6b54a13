// A built program running on a pseudo-terminal of 80 by 25 that the test
// holds: everything the program sent to the terminal is kept as raw bytes,
// standard error comes through a pipe of its own, the test may type keys,
// signal the process and look at the terminal's modes afterwards.
//
//   PtyChild child;
//   ASSERT_TRUE(child.start(bbs::programPath("varno"), dir.path()));
//   int status = child.wait(20);
//   EXPECT_TRUE(child.modesAsAtStart());
#ifndef VARNO_TESTS_HELPERS_PTY_CHILD_H
#define VARNO_TESTS_HELPERS_PTY_CHILD_H

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class PtyChild {
 public:
  PtyChild() = default;
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  // Starts program (no arguments) in directory with TERM=terminalType
  // (nullptr: TERM unset) on a new terminal; its standard input and output
  // are the terminal. A program started stopped runs only in the slices
  // that runUntil gives it.
  bool start(const std::string& program, const std::string& directory, bool stopped = false,
             const char* terminalType = "xterm");
  // A variable the program started next gets, such as LC_ALL=C.
  void setVariable(std::string name, std::string value) { variables_.emplace_back(std::move(name), std::move(value)); }

  // Lets a stopped program run in short slices, stopping it after each,
  // until done() holds while it stands still (true) or it ends or time runs
  // out (false). So a test can catch a fast program in the middle of its
  // work however busy the machine is.
  bool runUntil(const std::function<bool()>& done, int seconds);

  // Reads what the program wrote for up to milliseconds.
  void pump(int milliseconds);
  void type(std::string_view keys);
  void signal(int number);
  // Closes the terminal's master side, as a dropped connection does: the
  // program's terminal is hung up.
  void hangUp();
  // True when the process holds an open file whose path ends with suffix.
  bool holdsOpen(std::string_view suffix) const;
  // True when it holds one for which chosen(path) is true.
  bool holdsOpenWhere(const std::function<bool(std::string_view)>& chosen) const;
  // Waits for the end, reading all the while; the exit status, or 128 plus
  // the signal that ended it, or -1 after the timeout (the child is killed).
  int wait(int seconds);

  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }
  const termios& modesAtStart() const { return modesAtStart_; }
  // The terminal's modes now, as the program left them.
  termios modes() const;
  // True when the program left the terminal's modes as it found them.
  bool modesAsAtStart() const;
  pid_t pid() const { return pid_; }

 private:
  void drain(int fd, std::string* into);

  pid_t pid_ = -1;
  int endStatus_ = -1;  // the raw wait status once the child ended in runUntil
  int master_ = -1;
  int slave_ = -1;  // kept open, so the modes can be read after the end
  int errorsFd_ = -1;
  std::vector<std::pair<std::string, std::string>> variables_;
  std::string output_;
  std::string errors_;
  termios modesAtStart_{};
};

#endif

// End-to-end runs in a real terminal: a command in a detached tmux session
// of its own (its own server socket, -L with a unique name), 80 by 25 unless
// the test asks for another size, no status line, TERM=xterm-256color.
//
//   TmuxSession tmux;                       // GTEST_SKIP when !tmux.available()
//   ASSERT_TRUE(tmux.start(varnocfgPath, bbs.path(), {"VARNO_DRIVE_C=/srv"}));
//   ASSERT_TRUE(tmux.waitForText("Configuration"));
//   tmux.sendKeys({"D"});                   // named keys, one tmux key each
//   tmux.sendKeys({"Down", "Down", "IC", "PPage", "Escape"});
//   tmux.sendText("C:\\BBS\\DATA");         // literal text, as typed
//   tmux.sendKeys({"Enter"});
//   ASSERT_TRUE(tmux.waitForExit());
//   EXPECT_EQ(tmux.exitStatus(), 0);
//   EXPECT_EQ(tmux.rows()[0], "VARNO.CFG Not Found!");
//
// Named keys are tmux's: Up Down Left Right Home End PPage NPage IC DC
// Escape Enter BSpace Tab F1..F10, C-c, and any single character. Escape is
// told from the start of a sequence by a short pause, so wait for the screen
// to answer (waitForText) before the key after an Escape.
//
// The command runs as `sh -c` text under a wrapper that keeps the pane alive
// after it ends (so the final screen can be captured as the program left
// it) and records its exit status (128 + n when a signal ended it). The
// wrapper ignores SIGHUP, so a hang-up (hangUp(): the tmux server goes)
// still records the command's status; the command itself starts with
// SIGHUP ignored and must install its own handler to see a hang-up.
#ifndef VARNO_TESTS_HELPERS_TMUX_H
#define VARNO_TESTS_HELPERS_TMUX_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();  // ends the server and everything in it, removes its files
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // True when tmux can be run here.
  static bool available();

  // Starts `command` (sh -c text; quote paths with quote()) in `directory`,
  // with extra "NAME=value" environment entries. False when tmux failed.
  bool start(const std::string& command, const std::string& directory,
             const std::vector<std::string>& environment = {}, int columns = 80, int rows = 25);
  // Makes the terminal another size; the command gets SIGWINCH.
  void resize(int columns, int rows);

  // Sends tmux key names, in order.
  void sendKeys(const std::vector<std::string>& keys);
  // Sends text literally, byte for byte, as if typed.
  void sendText(const std::string& text);

  // Waits until the pane shows `text` somewhere; false after the timeout.
  bool waitForText(const std::string& text, int timeoutMs = 5000);
  // Waits until the command has ended; false after the timeout.
  bool waitForExit(int timeoutMs = 5000);
  bool exited() const;
  // The command's exit status once it ended.
  std::optional<int> exitStatus() const;
  // The command's process id (0 until it started).
  pid_t commandPid() const;

  // The pane's rows (at least 25, empty beyond the pane), trailing blanks removed; with colours, each row
  // keeps tmux's SGR sequences (capture-pane -e).
  std::vector<std::string> rows(bool colours = false) const;
  // All rows joined by "\n", for messages of failed checks.
  std::string screenText() const;
  // The pane's cursor as (column, row), counted from 1.
  std::pair<int, int> cursor() const;

  // Hangs up the terminal: the tmux server goes, the pane's master side
  // closes, the command gets SIGHUP and EIO. The exit status is still kept.
  void hangUp();

  // A text quoted for sh.
  static std::string quote(const std::string& text);
  // The command that runs program with the library that holds the reads of
  // heldFile (tests/preload/held_read.cc) preloaded, until letGo exists.
  static std::string heldReadCommand(const std::string& program, const std::string& library,
                                     const std::string& heldFile, const std::string& letGo);

 private:
  std::string tmux(const std::vector<std::string>& arguments, int* status = nullptr) const;
  std::string file(const char* name) const { return directory_ + "/" + name; }

  std::string socket_;
  std::string directory_;  // the harness's own files: config, status, pid
  bool running_ = false;
};

#endif

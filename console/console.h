// The console the programs use: the screen model, where their keys come from,
// and the display that shows the screen. Programs draw only through the
// Screen and read keys only through readKey and readLine.
#ifndef VARNO_CONSOLE_CONSOLE_H
#define VARNO_CONSOLE_CONSOLE_H

#include <string>

#include "console/screen.h"

// readKey's answers beyond the bytes 0-255: the program must stop waiting.
constexpr int kKeyEndOfInput = -1;  // the input ended; the program quits as Q does
constexpr int kKeyStop = -2;        // hang-up or a signal; the program ends at once

// Where the keys come from: a terminal, a pipe, or a test's script.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // One byte as a PC keyboard gives it (an extended key as 0, then its scan
  // code on the next call), or kKeyEndOfInput / kKeyStop.
  virtual int nextKey() = 0;
  // The signal that ended the keys with kKeyStop (a hang-up counts as
  // SIGHUP), else 0.
  virtual int stopSignal() const { return 0; }
};

// What shows the screen: the terminal layer, or nothing in tests.
class Display {
 public:
  virtual ~Display() = default;
  // The screen changed. The display takes a copy and brings the terminal up
  // to date within one frame interval (the terminal layer's frame clock),
  // whatever the program does meanwhile: many changes within one interval
  // make one frame.
  virtual void changed(const Screen& screen) = 0;
  // Bring the terminal up to date now (before waiting for a key, before
  // file work the operator must see announced, at the end); returns once
  // the frame is on its way.
  virtual void flush(const Screen& screen) = 0;
};

class Console {
 public:
  explicit Console(KeySource* keys = nullptr, Display* display = nullptr)
      : keys_(keys), display_(display) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // Tells the display that the screen changed.
  void changed() {
    if (display_) display_->changed(screen_);
  }
  void flush() {
    if (display_) display_->flush(screen_);
  }

  // Waits for one key, no echo; the screen is brought up to date first.
  int readKey();
  // Line input with echo: characters from 32 up are echoed and stored (at
  // most 126); 8 or 19 erase the last one, 27 or 1 erase all, 4 brings back
  // the next character of the previous line and 6 the rest of it; 13 ends
  // the line and moves to the next row. Returns false when readKey gave
  // kKeyEndOfInput or kKeyStop (the last answer is in lastKey()).
  bool readLine(std::string* line);
  int lastKey() const { return lastKey_; }
  int stopSignal() const { return keys_ ? keys_->stopSignal() : 0; }

 private:
  Screen screen_;
  KeySource* keys_;
  Display* display_;
  std::string previousLine_;
  int lastKey_ = 0;
};

#endif

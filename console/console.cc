/*
 * Turns single keys into console input, bringing the display up to date before each wait. readLine
 * builds its line from readKey, echoes its edits to the screen, and keeps a line ended by Enter so
 * the next call can recall it.
 */
#include "console/console.h"

#include "console/keys.h"

int Console::readKey() {
  flush();
  lastKey_ = keys_ ? keys_->nextKey() : kKeyEndOfInput;
  return lastKey_;
}

bool Console::readLine(std::string* line) {
  constexpr size_t kMaxLine = 126;
  line->clear();
  auto eraseLast = [&] {
    line->pop_back();
    screen_.write("\b \b");
  };
  for (;;) {
    int key = readKey();
    if (key < 0) return false;
    if (key == pc::kEnter) {
      screen_.write("\r\n");
      changed();
      previousLine_ = *line;
      return true;
    }
    if (key >= 32) {
      if (line->size() < kMaxLine) {
        line->push_back(static_cast<char>(key));
        screen_.write(static_cast<char>(key));
      }
    } else if (key == pc::kBackspace || key == 19) {
      if (!line->empty()) eraseLast();
    } else if (key == pc::kEsc || key == 1) {
      while (!line->empty()) eraseLast();
    } else if (key == 4 || key == 6) {
      // Key 4 runs this once, key 6 until a limit is reached: after a previous line "123", typing
      // 9 and then key 6 gives "923".
      do {
        if (line->size() >= previousLine_.size() || line->size() >= kMaxLine) break;
        char c = previousLine_[line->size()];
        line->push_back(c);
        screen_.write(c);
      } while (key == 6);
    }
    changed();
  }
}

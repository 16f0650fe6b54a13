// The key decoder: turns the bytes a terminal sends into the keys a PC
// keyboard gives. It does no I/O: bytes go in through feed(), the PC key
// bytes come out, and the caller tells it when the short wait for the rest
// of an escape sequence is over (expire).
//
// PC keys: an ordinary key is its character; an extended key is 0 and then
// its scan code. Backspace (127 or 8) gives 8, Enter (13, or 10 alone)
// gives 13. Characters typed as UTF-8 give their CP437 code when it has one
// from 128 up; others are dropped, so a typed character never arrives as a
// control key.
#ifndef VARNO_CONSOLE_KEYS_H
#define VARNO_CONSOLE_KEYS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The PC scan codes of the extended keys the programs know.
namespace scan {
constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77;
constexpr uint8_t kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
constexpr uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
}  // namespace scan

// The PC key bytes of the ordinary keys the programs compare keys with.
// Esc is also the byte that starts a terminal's escape sequences.
namespace pc {
constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;
}  // namespace pc

// A terminal's own sequence for an extended key (from its terminfo entry).
struct KeySequence {
  std::string bytes;
  uint8_t scanCode = 0;
};

class KeyDecoder {
 public:
  // How long a lone Esc may wait for the rest of a sequence.
  static constexpr int kEscapeTimeoutMs = 50;

  // Sequences that do not start with Esc are ignored: a terminal whose
  // cursor keys send control codes would turn Backspace and Enter into them.
  explicit KeyDecoder(std::vector<KeySequence> sequences = {});

  // Takes bytes from the terminal and appends the PC key bytes they make.
  void feed(std::string_view bytes, std::string* keys);
  // True while the bytes so far may be the start of a longer sequence or
  // character; the caller waits at most kEscapeTimeoutMs for more.
  bool waiting() const { return !pending_.empty(); }
  // The wait is over: a lone Esc is the Esc key, Esc and one byte are those
  // two keys, a longer cut-off sequence or character is dropped.
  void expire(std::string* keys);

 private:
  // What the escape sequence held so far is: the start of one, a whole
  // known one (its keys), a whole unknown one, or cut off by its last byte.
  enum class Match { kPartial, kKey, kUnknown, kBroken };
  struct Escape {
    Match match;
    std::string keys;
  };
  void take(uint8_t byte, std::string* keys);
  void plainByte(uint8_t byte, std::string* keys);
  void utf8Byte(uint8_t byte, std::string* keys);
  Escape matchEscape() const;
  Escape linuxFunctionKey() const;
  Escape controlSequence(bool ss3) const;

  std::vector<KeySequence> sequences_;
  std::string pending_;  // an escape sequence or UTF-8 character so far
  bool overlong_ = false;  // pending_ lost bytes of a runaway sequence
};

#endif

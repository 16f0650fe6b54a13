#include "console/keys.h"

#include <utility>

#include "console/cp437.h"

namespace {

// Longer than any key sequence: a runaway sequence is not kept whole.
constexpr size_t kMaxSequence = 32;

// The final letter of CSI and SS3 cursor and function keys (xterm, VT220).
int letterScan(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': case 'Q': case 'R': case 'S': return scan::kF1 + (final - 'P');
    default: return -1;
  }
}

// CSI n ~ (VT220, Linux console, rxvt): editing keys and F1 to F10.
int tildeScan(int n) {
  switch (n) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    default: break;
  }
  if (n >= 11 && n <= 15) return scan::kF1 + (n - 11);
  if (n >= 17 && n <= 21) return scan::kF1 + 5 + (n - 17);
  return -1;
}

// A complete CSI sequence: parameters (digits and ';') and its final byte.
// Modifiers (CSI 1;5A, CSI 5;3~) are ignored: Ctrl-Up is Up.
int csiScan(std::string_view parameters, char final) {
  int first = 0;
  bool inFirst = true;
  for (char c : parameters) {
    if (c == ';') {
      inFirst = false;
    } else if (c < '0' || c > '9') {
      return -1;  // private sequences: mouse, focus, replies
    } else if (inFirst && first < 1000) {
      first = first * 10 + (c - '0');
    }
  }
  if (final == '~') return tildeScan(first);
  return letterScan(final);
}

bool isParameterOrIntermediate(uint8_t c) { return c >= 0x20 && c <= 0x3F; }
bool isFinal(uint8_t c) { return c >= 0x40 && c <= 0x7E; }

// Codes 128 to 255 only, so a typed glyph never turns into a control key.
int cp437FromUnicode(char32_t codePoint) {
  for (int code = 128; code < 256; ++code) {
    if (cp437ToUnicode(static_cast<uint8_t>(code)) == codePoint) return code;
  }
  return -1;
}

size_t utf8Length(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

std::string extendedKey(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> sequences) {
  for (KeySequence& s : sequences) {
    if (s.bytes.size() >= 2 && s.bytes[0] == pc::kEsc) sequences_.push_back(std::move(s));
  }
}

void KeyDecoder::feed(std::string_view bytes, std::string* keys) {
  for (char c : bytes) take(static_cast<uint8_t>(c), keys);
}

void KeyDecoder::expire(std::string* keys) {
  if (!pending_.empty() && pending_[0] == pc::kEsc && pending_.size() <= 2) {
    std::string held = std::exchange(pending_, {});
    keys->push_back(pc::kEsc);
    if (held.size() == 2) plainByte(static_cast<uint8_t>(held[1]), keys);
  }
  pending_.clear();
  overlong_ = false;
}

void KeyDecoder::take(uint8_t byte, std::string* keys) {
  if (!pending_.empty() && pending_[0] != pc::kEsc) return utf8Byte(byte, keys);
  if (pending_.empty() && byte != pc::kEsc) {
    if (byte >= 0x80) return utf8Byte(byte, keys);
    return plainByte(byte, keys);
  }
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() == 1) return;
  if (pending_.size() > kMaxSequence) {
    // A runaway sequence: keep its start and its newest byte, and drop it
    // whole once it ends.
    pending_.erase(2, 1);
    overlong_ = true;
  }
  Escape found = matchEscape();
  if (overlong_ && found.match == Match::kKey) found.match = Match::kUnknown;
  if (found.match != Match::kPartial) overlong_ = false;
  switch (found.match) {
    case Match::kPartial:
      return;
    case Match::kKey:
      pending_.clear();
      keys->append(found.keys);
      return;
    case Match::kUnknown:
      pending_.clear();
      return;
    case Match::kBroken: {
      // The last byte cannot go on: what came before is dropped (or was a
      // lone Esc) and the byte starts afresh.
      bool loneEsc = pending_.size() == 2;
      pending_.clear();
      if (loneEsc) keys->push_back(pc::kEsc);
      return take(byte, keys);
    }
  }
}

void KeyDecoder::plainByte(uint8_t byte, std::string* keys) {
  switch (byte) {
    case 127: keys->push_back(pc::kBackspace); break;  // Backspace on most terminals
    case 10: keys->push_back(pc::kEnter); break;       // Enter as LF (Ctrl-J)
    case 0: keys->append("\0\3", 2); break;  // Ctrl-@, as the PC gives it
    default: keys->push_back(static_cast<char>(byte)); break;
  }
}

KeyDecoder::Escape KeyDecoder::matchEscape() const {
  bool prefix = false;
  for (const KeySequence& s : sequences_) {
    if (s.bytes == pending_) return {Match::kKey, extendedKey(s.scanCode)};
    if (s.bytes.compare(0, pending_.size(), pending_) == 0) prefix = true;
  }
  if (prefix) return {Match::kPartial, {}};
  char introducer = pending_[1];
  if (introducer == '[' && pending_.size() >= 3 && pending_[2] == '[') return linuxFunctionKey();
  if (introducer == '[') return controlSequence(false);
  if (introducer == 'O') return controlSequence(true);
  return {Match::kBroken, {}};
}

// ESC [ [ A to ESC [ [ E: F1 to F5 on the Linux console.
KeyDecoder::Escape KeyDecoder::linuxFunctionKey() const {
  if (pending_.size() == 3) return {Match::kPartial, {}};
  char final = pending_[3];
  if (final >= 'A' && final <= 'E') return {Match::kKey, extendedKey(static_cast<uint8_t>(scan::kF1 + (final - 'A')))};
  return {Match::kUnknown, {}};
}

// CSI (ESC [) or SS3 (ESC O): parameters, then one final byte.
KeyDecoder::Escape KeyDecoder::controlSequence(bool ss3) const {
  if (pending_.size() == 2) return {Match::kPartial, {}};
  auto last = static_cast<uint8_t>(pending_.back());
  if (isParameterOrIntermediate(last)) return {Match::kPartial, {}};
  if (!isFinal(last)) return {Match::kBroken, {}};
  std::string_view parameters(pending_.data() + 2, pending_.size() - 3);
  if (ss3 && last == 'M') return {Match::kKey, "\r"};  // keypad Enter
  int scanCode = ss3 ? (parameters.find_first_not_of("0123456789;") == std::string_view::npos
                            ? letterScan(static_cast<char>(last))
                            : -1)
                     : csiScan(parameters, static_cast<char>(last));
  if (scanCode < 0) return {Match::kUnknown, {}};
  return {Match::kKey, extendedKey(static_cast<uint8_t>(scanCode))};
}

void KeyDecoder::utf8Byte(uint8_t byte, std::string* keys) {
  if (pending_.empty()) {
    if (byte >= 0xC2 && byte <= 0xF4) pending_.push_back(static_cast<char>(byte));
    return;  // a stray byte is no character
  }
  if ((byte & 0xC0) != 0x80) {
    pending_.clear();  // a cut-off character is dropped
    return take(byte, keys);
  }
  pending_.push_back(static_cast<char>(byte));
  auto lead = static_cast<uint8_t>(pending_[0]);
  if (pending_.size() < utf8Length(lead)) return;
  char32_t codePoint = lead & (0x7F >> pending_.size());
  for (size_t i = 1; i < pending_.size(); ++i) codePoint = (codePoint << 6) | (pending_[i] & 0x3F);
  pending_.clear();
  int code = cp437FromUnicode(codePoint);
  if (code >= 0) keys->push_back(static_cast<char>(code));
}

// The key decoder on any bytes a terminal (or a line noise) can send, cut
// into reads at any points. The keys must not depend on where the reads
// were cut, an extended key always arrives whole (0 and a known scan code),
// plain text comes through unchanged, and the wait for the rest of a
// sequence always ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "fuzz/fuzz_support.h"

namespace {

// Sequences as a terminfo entry gives them, some of them prefixes of the
// built-in forms.
std::vector<KeySequence> terminfoSequences() {
  return {{"\x1bOA", scan::kUp},       {"\x1bOB", scan::kDown},    {"\x1b[2~", scan::kInsert},
          {"\x1b[3~", scan::kDelete},  {"\x1bOP", scan::kF1},      {"\x1b[[A", scan::kF1},
          {"\x1b[5~", scan::kPageUp},  {"\x1b[6~", scan::kPageDown}, {"\x1b[H", scan::kHome},
          {"\x1b[4h", scan::kInsert}};
}

bool knownScanCode(uint8_t code) {
  if (code == 3) return true;  // Ctrl-@
  if (code >= scan::kF1 && code <= scan::kF1 + 9) return true;
  for (uint8_t known : {scan::kHome, scan::kUp, scan::kPageUp, scan::kLeft, scan::kRight, scan::kEnd,
                        scan::kDown, scan::kPageDown, scan::kInsert, scan::kDelete}) {
    if (code == known) return true;
  }
  return false;
}

void checkKeys(std::string_view keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    check(i + 1 < keys.size() && knownScanCode(static_cast<uint8_t>(keys[i + 1])));
    ++i;
  }
}

bool plainText(std::string_view bytes) {
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte seeds where the reads are cut; the rest is the input.
  uint32_t cuts = data[0] * 2654435761u;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  KeyDecoder whole(terminfoSequences());
  std::string wholeKeys;
  whole.feed(bytes, &wholeKeys);
  std::string beforeExpiry = wholeKeys;
  whole.expire(&wholeKeys);
  check(!whole.waiting());

  KeyDecoder pieces(terminfoSequences());
  std::string pieceKeys;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = 1 + (cuts >> (at % 29)) % 7;
    pieces.feed(bytes.substr(at, length), &pieceKeys);
    at += length;
  }
  check(pieceKeys == beforeExpiry);
  pieces.expire(&pieceKeys);
  check(pieceKeys == wholeKeys);

  checkKeys(wholeKeys);
  if (plainText(bytes)) check(wholeKeys == bytes);
  return 0;
}

// A text of fixed capacity, held the way the BBS's files hold it: one length
// byte, then the capacity in character bytes. Bytes past the length are not
// part of the value.
#ifndef VARNO_BOARD_COUNTED_H
#define VARNO_BOARD_COUNTED_H

#include <cstdint>
#include <cstring>
#include <string_view>

template <int Capacity>
struct CountedString {
  static constexpr int kCapacity = Capacity;

  uint8_t length = 0;
  char chars[Capacity] = {};

  std::string_view view() const { return std::string_view(chars, length); }
  bool empty() const { return length == 0; }

  // Stores the first Capacity characters of text.
  void assign(std::string_view text) {
    length = static_cast<uint8_t>(text.size() < Capacity ? text.size() : Capacity);
    std::memcpy(chars, text.data(), length);
  }

  // Appends one character when it fits; returns whether it did.
  bool append(char c) {
    if (length >= Capacity) return false;
    chars[length++] = c;
    return true;
  }

  bool endsWith(char c) const { return length > 0 && chars[length - 1] == c; }

  // Same length and the same bytes; case matters.
  bool operator==(std::string_view other) const { return view() == other; }
  template <int Other>
  bool operator==(const CountedString<Other>& other) const {
    return view() == other.view();
  }
};

using PathString = CountedString<40>;      // paths and area names
using AreaNameString = CountedString<40>;
using NameString = CountedString<12>;      // file, listing and selected names

#endif

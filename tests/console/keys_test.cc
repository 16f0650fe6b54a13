/*
 * Feeds terminal input to a KeyDecoder and compares the PC key codes it appends. Most input runs
 * through two tables, one of escape sequences from several terminals and one of plain keys, broken
 * sequences and UTF-8. A case may arrive in several chunks and may end with expire, which settles
 * what an unfinished sequence means. The last tests look at waiting and at sequences handed to the
 * constructor.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// An extended key is two characters, a zero and its scan code. The braces build the string from
// single characters, so the leading zero does not end it.
std::string ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

struct DecodeCase {
  const char* name;
  std::vector<std::string> chunks;  // fed one after another
  // Needed where the input could still go on: a lone Esc gives no key until the wait runs out.
  bool expire;                      // the escape wait ran out at the end
  std::string keys;
};

// Without this a failing case would be printed as raw bytes instead of its name.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

// Keys from all chunks gather in one string, so a sequence cut between two reads must give the
// same result as an uncut one. The decoder keeps the unfinished part between the calls.
std::string decode(KeyDecoder& decoder, const DecodeCase& c) {
  std::string keys;
  for (const std::string& chunk : c.chunks) decoder.feed(chunk, &keys);
  if (c.expire) decoder.expire(&keys);
  return keys;
}

// Different terminals send different bytes for one key, and they all have to end in the same scan
// code: F1 comes as SS3 P, as CSI 11 ~ and as CSI [ A, and is 59 each time. A parameter for a
// modifier, like the 5 in CSI 1;5 A, changes nothing.
const DecodeCase kTerminalForms[] = {
    // xterm: CSI and SS3 cursor keys, SS3 F1-F4, CSI n ~ for the rest.
    {"xterm Up", {"\x1b[A"}, false, ext(72)},
    {"xterm Down", {"\x1b[B"}, false, ext(80)},
    {"xterm Right", {"\x1b[C"}, false, ext(77)},
    {"xterm Left", {"\x1b[D"}, false, ext(75)},
    {"xterm Home", {"\x1b[H"}, false, ext(71)},
    {"xterm End", {"\x1b[F"}, false, ext(79)},
    {"xterm application Up", {"\x1bOA"}, false, ext(72)},
    {"xterm application Down", {"\x1bOB"}, false, ext(80)},
    {"xterm application Right", {"\x1bOC"}, false, ext(77)},
    {"xterm application Left", {"\x1bOD"}, false, ext(75)},
    {"xterm application Home", {"\x1bOH"}, false, ext(71)},
    {"xterm application End", {"\x1bOF"}, false, ext(79)},
    {"xterm Insert", {"\x1b[2~"}, false, ext(82)},
    {"xterm Delete", {"\x1b[3~"}, false, ext(83)},
    {"xterm Page Up", {"\x1b[5~"}, false, ext(73)},
    {"xterm Page Down", {"\x1b[6~"}, false, ext(81)},
    {"xterm F1", {"\x1bOP"}, false, ext(59)},
    {"xterm F2", {"\x1bOQ"}, false, ext(60)},
    {"xterm F3", {"\x1bOR"}, false, ext(61)},
    {"xterm F4", {"\x1bOS"}, false, ext(62)},
    {"xterm F5", {"\x1b[15~"}, false, ext(63)},
    {"xterm F6", {"\x1b[17~"}, false, ext(64)},
    {"xterm F7", {"\x1b[18~"}, false, ext(65)},
    {"xterm F8", {"\x1b[19~"}, false, ext(66)},
    {"xterm F9", {"\x1b[20~"}, false, ext(67)},
    {"xterm F10", {"\x1b[21~"}, false, ext(68)},
    // Modifiers are ignored: Ctrl-Up is Up, Shift-F1 is F1.
    {"xterm Ctrl-Up", {"\x1b[1;5A"}, false, ext(72)},
    {"xterm Shift-End", {"\x1b[1;2F"}, false, ext(79)},
    {"xterm Ctrl-Delete", {"\x1b[3;5~"}, false, ext(83)},
    {"xterm Alt-Page Down", {"\x1b[6;3~"}, false, ext(81)},
    {"xterm Shift-F1", {"\x1b[1;2P"}, false, ext(59)},
    // VT220 and rxvt: Find and Select for Home and End, CSI 11-15 ~ for F1-F5.
    {"VT220 Home", {"\x1b[1~"}, false, ext(71)},
    {"VT220 End", {"\x1b[4~"}, false, ext(79)},
    {"rxvt Home", {"\x1b[7~"}, false, ext(71)},
    {"rxvt End", {"\x1b[8~"}, false, ext(79)},
    {"VT220 F1", {"\x1b[11~"}, false, ext(59)},
    {"VT220 F2", {"\x1b[12~"}, false, ext(60)},
    {"VT220 F3", {"\x1b[13~"}, false, ext(61)},
    {"VT220 F4", {"\x1b[14~"}, false, ext(62)},
    // The Linux console: CSI [ A-E for F1-F5.
    {"Linux F1", {"\x1b[[A"}, false, ext(59)},
    {"Linux F2", {"\x1b[[B"}, false, ext(60)},
    {"Linux F3", {"\x1b[[C"}, false, ext(61)},
    {"Linux F4", {"\x1b[[D"}, false, ext(62)},
    {"Linux F5", {"\x1b[[E"}, false, ext(63)},
    {"keypad Enter", {"\x1bOM"}, false, "\r"},
};

// A cut-off Esc [ becomes two keys when the wait ends, but a longer piece such as Esc [ 1;5 is
// dropped, as nobody types that by hand. Unknown sequences are swallowed up to their final byte so
// that their tails do not turn into typed letters. Text is UTF-8: C3 A9 is U+00E9 and becomes byte
// 130, while U+263A, the glyph of code 1, gives nothing, since it would act as a control key.
const DecodeCase kPlainAndTiming[] = {
    {"plain letters", {"abc"}, false, "abc"},
    {"Enter as CR", {"\r"}, false, "\r"},
    {"Enter as LF alone", {"\n"}, false, "\r"},
    {"Backspace as DEL", {"\x7f"}, false, "\b"},
    {"Backspace as BS", {"\b"}, false, "\b"},
    {"Ctrl-C is a key", {"\x03"}, false, "\x03"},
    {"Ctrl-@ as the PC gives it", {std::string(1, '\0')}, false, ext(3)},
    {"lone Esc waits", {"\x1b"}, false, ""},
    {"lone Esc after the timeout", {"\x1b"}, true, "\x1b"},
    {"Esc then a letter is two keys", {"\x1bq"}, false, "\x1bq"},
    {"Esc Esc is two Escs", {"\x1b\x1b"}, true, "\x1b\x1b"},
    {"Esc then Up", {"\x1b\x1b[A"}, false, std::string("\x1b") + ext(72)},
    {"Esc and [ cut off by the timeout", {"\x1b["}, true, "\x1b["},
    {"a sequence split byte by byte", {"\x1b", "[", "6", "~"}, false, ext(81)},
    {"a sequence split after Esc", {"\x1b", "OP"}, false, ext(59)},
    {"a split Linux F-key", {"\x1b[", "[", "B"}, false, ext(60)},
    {"keys around a sequence", {"a\x1b[Bb"}, false, "a" + ext(80) + "b"},
    {"two sequences in one read", {"\x1b[A\x1b[3~"}, false, ext(72) + ext(83)},
    {"a long sequence cut off is dropped", {"\x1b[1;5"}, true, ""},
    {"unknown CSI is swallowed whole", {"\x1b[99~x"}, false, "x"},
    {"unknown final is swallowed", {"\x1b[Zx"}, false, "x"},
    {"F11 is no key of ours", {"\x1b[23~"}, false, ""},
    {"a mouse report is swallowed", {"\x1b[<0;10;5Mz"}, false, "z"},
    {"a focus report is swallowed", {"\x1b[I"}, false, ""},
    {"unknown SS3 is swallowed", {"\x1bOx!"}, false, "!"},
    {"unknown Linux form is swallowed", {"\x1b[[Zy"}, false, "y"},
    {"a control byte breaks a sequence", {"\x1b[1\x03"}, false, "\x03"},
    {"a runaway sequence is dropped", {"\x1b[" + std::string(40, '1') + "~q"}, false, "q"},
    {"UTF-8 e acute is CP437 130", {"\xc3\xa9"}, false, "\x82"},
    {"UTF-8 split between reads", {"\xe2\x96", "\x91"}, false, "\xb0"},
    {"UTF-8 without a CP437 code is dropped", {"\xe2\x82\xac!"}, false, "!"},
    {"a glyph of a control code stays no control", {"\xe2\x98\xba"}, false, ""},
    {"a stray continuation byte is dropped", {"\x80" "a"}, false, "a"},
    {"a cut-off character is dropped", {"\xc3" "a"}, false, "a"},
    {"a cut-off character at the timeout", {"\xc3"}, true, ""},
};

class KeyDecoderTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTest, Decodes) {
  // Each case gets its own decoder, so no half-read sequence is left over from another.
  KeyDecoder decoder;
  const DecodeCase& c = GetParam();
  EXPECT_EQ(decode(decoder, c), c.keys);
  // Once the wait has run out, nothing may be pending, whether the rest was given out as keys or
  // dropped.
  EXPECT_FALSE(decoder.waiting() && c.expire);
}

// Test names may hold only letters, digits and underscores, so "xterm Ctrl-Up" becomes
// xterm_Ctrl_Up. Names within one table must still differ after this, because duplicates are
// refused. The cast is needed because isalnum is undefined for negative values.
std::string caseName(const ::testing::TestParamInfo<DecodeCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(TerminalForms, KeyDecoderTest, ::testing::ValuesIn(kTerminalForms), caseName);
INSTANTIATE_TEST_SUITE_P(PlainAndTiming, KeyDecoderTest, ::testing::ValuesIn(kPlainAndTiming), caseName);

TEST(KeyDecoder, WaitsOnlyWhileASequenceMayGoOn) {
  KeyDecoder decoder;
  std::string keys;
  decoder.feed("a", &keys);
  EXPECT_FALSE(decoder.waiting());
  // Esc [ could be the start of many keys, so the decoder holds it back and says so. The caller
  // can tell from waiting whether a timeout is due; the A completes Up and ends the wait.
  decoder.feed("\x1b[", &keys);
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("A", &keys);
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(keys, "a" + ext(72));
}

TEST(KeyDecoder, TerminfoSequencesComeFirst) {
  // A terminal whose own forms are no xterm form, and one that is another
  // key there than in xterm.
  KeyDecoder decoder({{"\x1b!u", 72}, {"\x1b[H", 73}, {"\x08", 75}});
  std::string keys;
  // The sequence Esc [ H would be Home, 71, by the built-in forms, but the given list says 73 and
  // wins. Byte 8 stays Backspace although the list claims it for 75.
  decoder.feed("\x1b!u\x1b[H\x08", &keys);
  EXPECT_EQ(keys, ext(72) + ext(73) + "\b");  // a sequence without Esc is not taken
}

TEST(KeyDecoder, TerminfoPrefixWaitsForTheRest) {
  KeyDecoder decoder({{"\x1bxy", 80}});
  std::string keys;
  // Without the given sequence, Esc and x would be two keys at once. As the start of a known
  // sequence they are held until the y decides.
  decoder.feed("\x1bx", &keys);
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("y", &keys);
  EXPECT_EQ(keys, ext(80));
}

}  // namespace

/*
 * Checks the conversion of CP437 codes to Unicode and UTF-8. A small strict decoder turns the
 * UTF-8 of each code back into a number, which is compared with the direct Unicode lookup; known
 * glyphs and whole strings follow.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Decodes one UTF-8 sequence that must fill all of bytes; -1 when it does not.
long decodeOne(std::string_view bytes) {
  if (bytes.empty()) return -1;
  unsigned char lead = static_cast<unsigned char>(bytes[0]);
  // The lead byte gives the length, up to three bytes. The bytes E2 98 BA give 2, then 0x98, then
  // 0x263A.
  size_t size = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 0;
  if (size == 0 || size != bytes.size()) return -1;
  long cp = size == 1 ? lead : size == 2 ? (lead & 0x1F) : (lead & 0x0F);
  for (size_t i = 1; i < size; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

TEST(Cp437, EveryCodeIsOnePrintableGlyph) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    std::string_view utf8 = cp437ToUtf8(static_cast<uint8_t>(code));
    long cp = decodeOne(utf8);
    ASSERT_GE(cp, 0) << "code " << code;
    EXPECT_EQ(cp, static_cast<long>(cp437ToUnicode(static_cast<uint8_t>(code)))) << "code " << code;
    // A control code sent to the terminal would act on it instead of showing a glyph.
    EXPECT_FALSE(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) << "code " << code << " is a control";
    // Codes 0, 32 and 255 show as blanks and are left out, so 256 - 3 = 253 different glyphs
    // remain.
    if (code != 0 && code != 32 && code != 255) seen.insert(static_cast<char32_t>(cp));
  }
  EXPECT_EQ(seen.size(), 253u) << "two codes share a glyph";
}

TEST(Cp437, KnownGlyphs) {
  const struct {
    uint8_t code;
    const char* glyph;
  } cases[] = {{1, "☺"},   {7, "•"},   {13, "♪"},  {26, "→"},  {27, "←"},  {65, "A"},
               {124, "|"}, {127, "⌂"}, {128, "Ç"}, {176, "░"}, {179, "│"}, {196, "─"},
               {201, "╔"}, {219, "█"}, {224, "α"}, {254, "■"}, {32, " "},  {0, " "}};
  for (const auto& c : cases) EXPECT_EQ(cp437ToUtf8(c.code), c.glyph) << "code " << int(c.code);
}

TEST(Cp437, TextConvertsByteByByte) {
  EXPECT_EQ(cp437ToUtf8(std::string_view("\x01 Hi \xdb\xb0\x7f")), "☺ Hi █░⌂");
  std::string out = "x";
  // The length is given because the text starts with a zero byte.
  appendCp437AsUtf8(std::string_view("\0\x1b", 2), &out);
  EXPECT_EQ(out, "x ←");
}

}  // namespace

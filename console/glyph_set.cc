/*
 * Picks how CP437 codes reach a terminal or a plain text line, from the locale's codeset and the
 * terminal's type. The character set is chosen first; a GlyphSet built from it then holds the
 * bytes for all 256 codes, so drawing a cell is a table lookup. Text outside the screen skips that
 * table and is converted byte by byte, without the alternate character set.
 */
#include "console/glyph_set.h"

#include <algorithm>

#include "console/cp437.h"

namespace {

// Row by row, 16 codes a row. The box-drawing codes 0xB3-0xDA are '|' for
// vertical lines, '-' and '=' for horizontal ones and '+' for the rest.
constexpr char kFallbacks[] =
    " oo****.#o#oodd*"
    "><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ".:%|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_[]\""
    "asGpSsutFOOd8fen"
    "=+><||/~o..vn2* ";
// 256 characters and the closing NUL: a dropped or extra character stops the build, so any uint8_t
// is a valid index.
static_assert(sizeof kFallbacks == 257);

// The VT100 line-drawing character of each code from 0xB0 (the light
// shade) to 0xDB (the full block).
constexpr uint8_t kFirstLineDrawing = 0xB0;
constexpr char kLineDrawingKeys[] =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl0";
// 0xB0 to 0xDB is 44 codes, plus the NUL makes 45. Code 0xDA, for example, reads index 42, 'l'.
static_assert(sizeof kLineDrawingKeys == 0xDB - 0xB0 + 2);

// BBS terminal programs that show CP437, for a TERM that has no terminfo
// entry on this machine.
constexpr std::string_view kPcTerminalNames[] = {"ansi", "ansi-bbs", "ansi.sys", "ansi.sysk",
                                                  "pcansi", "syncterm"};

bool isControl(uint8_t code) { return code < 32 || code == 127; }

bool isPrintableAscii(uint8_t byte) { return byte >= 32 && byte < 127; }

// The byte acsc gives for each VT100 character, 0 where it gives none.
std::array<uint8_t, 128> acscBytes(std::string_view acsc) {
  std::array<uint8_t, 128> bytes{};
  // Bytes go in pairs, so an odd last byte is ignored; of two pairs with the same key the later
  // one wins.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    auto key = static_cast<uint8_t>(acsc[i]);
    if (key < 128) bytes[key] = static_cast<uint8_t>(acsc[i + 1]);
  }
  return bytes;
}

bool isUtf8(std::string_view codeset) {
  auto same = [](std::string_view a, std::string_view b) {
    // Setting bit 0x20 folds letter case and leaves '-' and '8' as they are, so "utf-8" matches
    // too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return (x | 0x20) == (y | 0x20); });
  };
  return same(codeset, "UTF-8") || same(codeset, "UTF8");
}

}  // namespace

char asciiFallback(uint8_t code) { return kFallbacks[code]; }

char lineDrawingKey(uint8_t code) {
  if (code < kFirstLineDrawing || code > 0xDB) return 0;
  return kLineDrawingKeys[code - kFirstLineDrawing];
}

bool isPcTerminal(const TerminalType& type) {
  // The name counts only without a terminfo entry, and must match exactly, case included.
  if (!type.hasEntry) {
    return std::find(std::begin(kPcTerminalNames), std::end(kPcTerminalNames), type.name) !=
           std::end(kPcTerminalNames);
  }
  std::array<uint8_t, 128> bytes = acscBytes(type.lineDrawing.acsc);
  return bytes['l'] == 0xDA && bytes['q'] == 0xC4 && bytes['x'] == 0xB3;
}

Charset terminalCharset(std::string_view codeset, const TerminalType& type) {
  // Asked before the codeset, so a PC terminal gets CP437 bytes even in a UTF-8 locale.
  if (isPcTerminal(type)) return Charset::kCp437;
  return textCharset(codeset);
}

Charset textCharset(std::string_view codeset) { return isUtf8(codeset) ? Charset::kUtf8 : Charset::kAscii; }

GlyphSet::GlyphSet(Charset charset, const LineDrawing& lineDrawing) : charset_(charset) {
  // enacs may be empty. When this is false lineDrawing_ stays empty, so enterAlternate and
  // leaveAlternate give "".
  const bool drawsLines = charset == Charset::kAscii && !lineDrawing.acsc.empty() &&
                          !lineDrawing.smacs.empty() && !lineDrawing.rmacs.empty();
  if (drawsLines) lineDrawing_ = lineDrawing;
  const std::array<uint8_t, 128> acs = acscBytes(lineDrawing_.acsc);
  // An int counter, because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int i = 0; i < 256; ++i) {
    auto code = static_cast<uint8_t>(i);
    std::string_view shown(&kFallbacks[code], 1);
    if (charset == Charset::kUtf8) {
      shown = cp437ToUtf8(code);
    } else if (charset == Charset::kCp437 && !isControl(code)) {
      // This view points at the loop's own variable, so its byte must be copied into bytes_ before
      // the iteration ends.
      shown = std::string_view(reinterpret_cast<const char*>(&code), 1);
    } else if (char key = lineDrawingKey(code); drawsLines && key && isPrintableAscii(acs[key])) {
      shown = std::string_view(reinterpret_cast<const char*>(&acs[key]), 1);
      alternate_[code] = true;
    }
    std::copy(shown.begin(), shown.end(), bytes_[code].begin());
    sizes_[code] = static_cast<uint8_t>(shown.size());
  }
}

const GlyphSet& GlyphSet::utf8() {
  static const GlyphSet set;
  return set;
}

void appendCp437AsPcText(std::string_view text, std::string* out) {
  for (unsigned char c : text) out->push_back(isControl(c) ? asciiFallback(c) : static_cast<char>(c));
}

void appendCp437AsAscii(std::string_view text, std::string* out) {
  for (unsigned char c : text) out->push_back(asciiFallback(c));
}

void appendCp437AsText(Charset charset, std::string_view text, std::string* out) {
  switch (charset) {
    case Charset::kUtf8: return appendCp437AsUtf8(text, out);
    case Charset::kCp437: return appendCp437AsPcText(text, out);
    case Charset::kAscii: return appendCp437AsAscii(text, out);
  }
}

std::string visibleLine(std::string_view line, Charset charset) {
  std::string shown;
  for (char c : line) {
    auto code = static_cast<uint8_t>(c);
    // A UTF-8 path's bytes C3 A9 pass unchanged under kUtf8 and kCp437, but become "+-" under
    // kAscii, one fallback for each byte.
    if (isControl(code) || (code >= 0x80 && charset == Charset::kAscii)) {
      appendCp437AsText(charset, std::string_view(&c, 1), &shown);
    } else {
      shown.push_back(c);
    }
  }
  return shown;
}

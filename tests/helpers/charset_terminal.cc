/*
 * Emulates an 80 by 25 screen so that output bytes can be checked cell by cell. apply() walks the
 * bytes and sends them to the escape parser, the cursor moves or glyphAt(), which decodes one
 * character by the charset and passes it to show(). Cursor, pen colours, alternate-set state and
 * the first problem carry over between apply() calls, but an escape sequence or a UTF-8 character
 * must be whole within one call. expectedGlyph() gives the other side of a comparison, worked out
 * from a CP437 code without going through the terminal.
 */
#include "tests/helpers/charset_terminal.h"

#include <algorithm>
#include <utility>

#include "console/cp437.h"

namespace {

int utf8Length(unsigned char lead) { return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2; }

// Covers code points up to U+FFFF: U+250C becomes E2 94 8C.
void appendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// ANSI numbers red 1 and blue 4, the PC the other way round.
int pcColour(int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); }

}  // namespace

char32_t vt100Glyph(char key) {
  switch (key) {
    case 'l': return U'┌';
    case 'k': return U'┐';
    case 'm': return U'└';
    case 'j': return U'┘';
    case 't': return U'├';
    case 'u': return U'┤';
    case 'v': return U'┴';
    case 'w': return U'┬';
    case 'n': return U'┼';
    case 'q': return U'─';
    case 'x': return U'│';
    case 'a': return U'▒';
    case '0': return U'█';
    default: return 0;
  }
}

uint8_t singleLineShape(uint8_t code) {
  // From 0xB0 on: the shades, then each box glyph's single-line twin.
  static const uint8_t kTwins[] = {
      0xB1, 0xB1, 0xB1, 0xB3, 0xB4, 0xB4, 0xB4, 0xBF, 0xBF, 0xB4, 0xB3, 0xBF, 0xD9, 0xD9, 0xD9, 0xBF,
      0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC3, 0xC3, 0xC0, 0xDA, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC1,
      0xC1, 0xC2, 0xC2, 0xC0, 0xC0, 0xDA, 0xDA, 0xC5, 0xC5, 0xD9, 0xDA, 0xDB};
  // The table has 44 entries, one for each code from 0xB0 to 0xDB, so this range test also keeps
  // the index inside it. For example 0xBA (║) reads entry 10 and gives 0xB3 (│).
  if (code < 0xB0 || code > 0xDB) return code;
  return kTwins[code - 0xB0];
}

char32_t expectedGlyph(Charset charset, uint8_t code, bool alternate) {
  bool control = code < 32 || code == 127;
  switch (charset) {
    case Charset::kUtf8: return cp437ToUnicode(code);
    case Charset::kCp437: return control ? static_cast<char32_t>(asciiFallback(code)) : cp437ToUnicode(code);
    case Charset::kAscii:
      return alternate ? cp437ToUnicode(singleLineShape(code)) : static_cast<char32_t>(asciiFallback(code));
  }
  return 0;
}

// An entry without enacs needs no enabling step, so smacs is then accepted from the start.
CharsetTerminal::CharsetTerminal(Charset charset, LineDrawing lineDrawing)
    : charset_(charset), lineDrawing_(std::move(lineDrawing)), enabled_(lineDrawing_.enacs.empty()) {
  const std::string& acsc = lineDrawing_.acsc;
  // acsc is a list of pairs, the VT100 character first and the byte to send second, so the table
  // is indexed by the second. An odd last character is ignored, and bytes without a pair keep 0,
  // which vt100Glyph() does not know.
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) acscKey_[static_cast<unsigned char>(acsc[i + 1])] = acsc[i];
}

void CharsetTerminal::fail(std::string why, size_t at) {
  // Only the first problem is kept, since later ones may just follow from it. `at` counts within
  // the current apply() call; offset_ turns it into a position in the whole stream.
  if (problem_.empty()) problem_ = why + " at byte " + std::to_string(offset_ + at);
}

void CharsetTerminal::apply(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    std::string_view rest = bytes.substr(i);
    auto starts = [&](const std::string& s) { return !s.empty() && rest.starts_with(s); };
    auto c = static_cast<unsigned char>(bytes[i]);
    // The terminfo strings are tried before the general cases because they may begin with ESC or
    // be a single control byte, which the branches below would report as a problem. An empty
    // string never matches.
    if (charset_ == Charset::kAscii && starts(lineDrawing_.enacs)) {
      enabled_ = true;
      i += lineDrawing_.enacs.size();
    } else if (charset_ == Charset::kAscii && starts(lineDrawing_.smacs)) {
      if (!enabled_) fail("smacs before enacs", i);
      alternate_ = true;
      i += lineDrawing_.smacs.size();
    } else if (charset_ == Charset::kAscii && starts(lineDrawing_.rmacs)) {
      alternate_ = false;
      i += lineDrawing_.rmacs.size();
    } else if (c == 0x1b) {
      i = escape(bytes, i);
    } else if (c == '\r') {
      column_ = 1, pendingWrap_ = false, ++i;
    } else if (c == '\n') {
      // A line feed keeps the column, so a new line at the left edge needs CR as well.
      lineFeed();
      pendingWrap_ = false, ++i;
    } else if (c == '\a') {
      ++i;
    } else if (c < 32 || c == 127) {
      fail("control byte " + std::to_string(c), i);
      ++i;
    } else {
      i = glyphAt(bytes, i);
    }
  }
  offset_ += bytes.size();
}

size_t CharsetTerminal::escape(std::string_view bytes, size_t at) {
  if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
    fail("ESC without [", at);
    return at + 1;
  }
  size_t j = at + 2;
  // Starting with one zero means control() can always read p[0]: "12;5H" gives {12, 5}, and a bare
  // "m" gives {0}, the colour reset.
  std::vector<int> parameters{0};
  while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
    if (bytes[j] == ';') parameters.push_back(0);
    else parameters.back() = parameters.back() * 10 + (bytes[j] - '0');
    ++j;
  }
  if (j >= bytes.size()) {
    fail("cut-off sequence", at);
    return j;
  }
  control(bytes[j], parameters, at);
  return j + 1;
}

void CharsetTerminal::control(char final, const std::vector<int>& p, size_t at) {
  // A missing or zero cursor position means 1.
  auto or1 = [](int v) { return v == 0 ? 1 : v; };
  pendingWrap_ = false;
  switch (final) {
    case 'H': row_ = or1(p[0]), column_ = p.size() > 1 ? or1(p[1]) : 1; break;
    case 'G': column_ = or1(p[0]); break;
    case 'J':
      // Erased cells take the pen's background, and the cursor stays where it is.
      for (ShownCell& cell : cells_) cell = ShownCell{U' ', -1, pen_.background, false, false};
      break;
    case 'K':
      for (int c = 1; c <= 80; ++c) cells_[(row_ - 1) * 80 + c - 1] = ShownCell{U' ', -1, pen_.background};
      break;
    case 'm': for (int v : p) sgr(v, at); break;
    default: fail(std::string("unknown sequence ending in ") + final, at);
  }
  // Clamping here keeps the cursor on the screen, which the unchecked cell indexing in show()
  // relies on.
  column_ = std::clamp(column_, 1, 80);
  row_ = std::clamp(row_, 1, 25);
}

void CharsetTerminal::sgr(int v, size_t at) {
  if (v == 0) pen_.foreground = pen_.background = -1, pen_.blink = false;
  else if (v >= 30 && v <= 37) pen_.foreground = pcColour(v - 30);
  else if (v >= 90 && v <= 97) pen_.foreground = pcColour(v - 90) + 8;
  else if (v == 39) pen_.foreground = -1;
  else if (v >= 40 && v <= 47) pen_.background = pcColour(v - 40);
  else if (v == 49) pen_.background = -1;
  else if (v == 5 || v == 25) pen_.blink = v == 5;
  else if (v != 7 && v != 27) fail("unknown SGR " + std::to_string(v), at);
}

size_t CharsetTerminal::glyphAt(std::string_view bytes, size_t at) {
  auto c = static_cast<unsigned char>(bytes[at]);
  if (charset_ == Charset::kCp437) {
    show(cp437ToUnicode(c));
    return at + 1;
  }
  if (charset_ == Charset::kAscii) {
    if (c >= 0x80) fail("byte above 0x7F", at);
    char32_t glyph = c;
    if (alternate_ && c != ' ') {
      // A space is exempt from the lookup; any other byte sent in the alternate set must have a
      // pair in acsc.
      glyph = vt100Glyph(acscKey_[c]);
      if (glyph == 0) fail(std::string("'") + static_cast<char>(c) + "' in the alternate set", at);
    }
    show(glyph);
    return at + 1;
  }
  size_t length = utf8Length(c);
  // The lead byte's payload bits come first, then six from each continuation byte: E2 94 8C gives
  // 0x2, 0x14 and 0x0C, which make U+250C.
  char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < length; ++k) {
    auto b = at + k < bytes.size() ? static_cast<unsigned char>(bytes[at + k]) : 0;
    if ((b & 0xC0) != 0x80) {
      fail("broken UTF-8", at);
      // Resumes at the byte that broke the character, so that it is read afresh instead of being
      // swallowed.
      return at + k;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  show(cp);
  return at + length;
}

void CharsetTerminal::show(char32_t glyph) {
  // The wrap is put off until another glyph arrives. Filling column 80 of the last row therefore
  // does not scroll the screen, and a CR or cursor move in between cancels the wrap.
  if (pendingWrap_) {
    column_ = 1, pendingWrap_ = false;
    lineFeed();
  }
  ShownCell cell = pen_;
  cell.glyph = glyph;
  cell.alternate = alternate_ && glyph != U' ';
  cells_[(row_ - 1) * 80 + (column_ - 1)] = cell;
  if (column_ == 80) pendingWrap_ = true;
  else ++column_;
}

void CharsetTerminal::lineFeed() {
  if (row_ < 25) {
    ++row_;
    return;
  }
  // On the bottom row the screen scrolls: the top 80 cells go, and resize() appends a blank row in
  // the pen's background.
  cells_.erase(cells_.begin(), cells_.begin() + 80);
  cells_.resize(80 * 25, ShownCell{U' ', -1, pen_.background});
}

std::string CharsetTerminal::rowText(int row) const {
  std::string text;
  int last = 80;
  while (last > 0 && at(last, row).glyph == U' ') --last;
  for (int c = 1; c <= last; ++c) appendUtf8(at(c, row).glyph, &text);
  return text;
}

std::string CharsetTerminal::picture() const {
  std::string text;
  for (int r = 1; r <= 25; ++r) text += rowText(r) + "\n";
  return text;
}

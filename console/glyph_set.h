// How a terminal shows the PC's glyphs. The screen model holds CP437 codes;
// what goes out for each depends on the terminal's character set, chosen
// once at start:
//
//   kUtf8   each glyph as its Unicode character in UTF-8;
//   kCp437  each glyph as its own CP437 byte (a PC ANSI terminal);
//   kAscii  lines, corners, tees, shades and the full block through the
//           terminal's alternate character set where its terminfo entry has
//           them (acsc, smacs, rmacs, enacs), every other glyph as the ASCII
//           character of one fallback table; no byte above 0x7F.
//
// In every set the codes 0-31 and 127 go out as something a terminal shows,
// never as control codes.
#ifndef VARNO_CONSOLE_GLYPH_SET_H
#define VARNO_CONSOLE_GLYPH_SET_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class Charset { kUtf8, kCp437, kAscii };

// The terminfo strings of a terminal's alternate character set: acsc pairs
// a VT100 line-drawing character with the byte the terminal takes for it,
// smacs and rmacs enter and leave the set, enacs (when the terminal needs
// it) makes it available once. Empty when the entry does not have them.
struct LineDrawing {
  std::string acsc;
  std::string smacs;
  std::string rmacs;
  std::string enacs;
};

// What the programs know of the terminal at start: TERM ("" when unset),
// whether terminfo has an entry for it, and that entry's line drawing.
struct TerminalType {
  std::string name;
  bool hasEntry = false;
  LineDrawing lineDrawing;
};

// The printable ASCII character (32-126) that stands for a code's glyph
// where the terminal cannot show it: the letter without its accent, '+' for
// a corner, '#' for a full block. Codes 32-126 stand for themselves.
char asciiFallback(uint8_t code);
// The VT100 line-drawing character ('l' for a top left corner, 'q' for a
// horizontal line, 'a' for a shade, '0' for the full block) whose shape the
// glyph has, double lines as single ones; 0 for every other glyph.
char lineDrawingKey(uint8_t code);

// A PC ANSI terminal, whatever the locale says: its acsc draws the top left
// corner, the horizontal and the vertical line (l, q, x) with their CP437
// bytes, or, without a terminfo entry, its name is one of a written list of
// BBS terminal programs.
bool isPcTerminal(const TerminalType& type);
// The character set of a terminal of this type in a locale of this codeset
// (nl_langinfo's CODESET, such as "UTF-8" or "ANSI_X3.4-1968").
Charset terminalCharset(std::string_view codeset, const TerminalType& type);
// The character set of text that goes to no terminal (a pipe, a file, a
// mail): UTF-8 in a UTF-8 locale, else ASCII.
Charset textCharset(std::string_view codeset);

// The bytes of every glyph in one character set, worked out once.
class GlyphSet {
 public:
  GlyphSet() : GlyphSet(Charset::kUtf8) {}
  // The line drawing counts only for kAscii, and only when acsc, smacs and
  // rmacs are all there; a glyph whose acsc byte is not printable ASCII
  // gets its fallback.
  explicit GlyphSet(Charset charset, const LineDrawing& lineDrawing = {});
  // The UTF-8 set, made once.
  static const GlyphSet& utf8();

  Charset charset() const { return charset_; }
  // The bytes that show a cell's glyph; with alternate(code) they are meant
  // for the alternate character set, between enterAlternate and
  // leaveAlternate.
  std::string_view glyph(uint8_t code) const {
    return std::string_view(bytes_[code].data(), sizes_[code]);
  }
  bool alternate(uint8_t code) const { return alternate_[code]; }
  const std::string& enterAlternate() const { return lineDrawing_.smacs; }
  const std::string& leaveAlternate() const { return lineDrawing_.rmacs; }
  // Sent before a whole frame; "" when the terminal needs none.
  const std::string& enableAlternate() const { return lineDrawing_.enacs; }

 private:
  Charset charset_;
  LineDrawing lineDrawing_;
  std::array<std::array<char, 4>, 256> bytes_{};
  std::array<uint8_t, 256> sizes_{};
  std::array<bool, 256> alternate_{};
};

// Text of CP437 codes as plain text in a character set, without the
// alternate set: UTF-8, the CP437 bytes, or the ASCII fallbacks; the codes
// 0-31 and 127 as their glyphs in that set.
void appendCp437AsPcText(std::string_view text, std::string* out);
void appendCp437AsAscii(std::string_view text, std::string* out);
void appendCp437AsText(Charset charset, std::string_view text, std::string* out);

// An error or warning line for a terminal or a mail. Its names come from
// the board's data, so a control code among them shows as its glyph (the
// line stays one line and moves no cursor); its other bytes stay as they
// are, so host paths keep their own characters, except in ASCII, where
// every byte above 0x7F is taken as a CP437 code and shown as its fallback.
std::string visibleLine(std::string_view line, Charset charset);

#endif

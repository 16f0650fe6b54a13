/*
 * Turns the bytes of a bulletin into lines of coloured spans and renders those as terminal text or
 * as a complete HTML page. layoutBulletin scans the text and feeds a Layout, which keeps the
 * current colours and collects the lines; renderTerminal, renderHtml and bulletinTitle work from
 * the result. Span text stays in CP437 until a renderer converts it, and a colour of -1 means that
 * none has been set.
 */
#include "common/bulletin_view.h"

#include "common/cp437.h"

namespace {

// The DOS end-of-file mark (Ctrl-Z): layoutBulletin stops there, so bytes behind it are not shown.
constexpr char kEndOfFile = 26;

// PC colour number to the ANSI colour of the same hue: the PC puts blue at
// bit 0 and red at bit 2, ANSI the other way round.
constexpr int kAnsiHue[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Indexed by PC colour number; backgrounds use only the first eight entries.
constexpr const char* kPcPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

// Compares directly because CP437 bytes above 127 may be negative as char, which std::isdigit does
// not accept.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Layout {
 public:
  void character(char c) {
    std::vector<ViewSpan>& spans = line_.spans;
    // A span starts only when a character arrives in new colours, so colour codes in a row leave
    // no empty spans: "|07|15A" gives one span in colour 15.
    if (spans.empty() || spans.back().foreground != foreground_ ||
        spans.back().background != background_) {
      spans.push_back(ViewSpan{foreground_, background_, std::string()});
    }
    spans.back().text += c;
  }
  void colourCode(int value) {
    // 0 to 15 set the foreground and 16 to 23 the background, so 20 gives background 4. Values
    // from 24 to 99 change nothing, though layoutBulletin has consumed their code.
    if (value <= 15) foreground_ = value;
    else if (value <= 23) background_ = value - 16;
  }
  void displayCode() { heldDisplayCode_ = true; }
  void endLine() {
    // A line that held nothing but display codes is dropped, while a truly empty line is kept as a
    // blank one.
    if (!line_.spans.empty() || !heldDisplayCode_) lines_.push_back(std::move(line_));
    // The old line has been moved from, so a fresh one is needed. The colours are left alone and
    // carry over into the next line.
    line_ = ViewLine();
    heldDisplayCode_ = false;
  }
  std::vector<ViewLine> finish() {
    // Keeps a last line that has no line break; text that ends in a break gains no extra blank
    // line.
    if (!line_.spans.empty()) lines_.push_back(std::move(line_));
    return std::move(lines_);
  }

 private:
  std::vector<ViewLine> lines_;
  ViewLine line_;
  int foreground_ = -1;
  int background_ = -1;
  bool heldDisplayCode_ = false;
};

std::string sgr(int foreground, int background) {
  // Starting with 0 resets everything, so a colour of -1 falls back to the terminal's default.
  // Foreground 12 on background 1 gives "0;91;44": 90 + kAnsiHue[4] and 40 + kAnsiHue[1].
  std::string sequence = "\x1b[0";
  if (foreground >= 0) {
    sequence += ';' + std::to_string((foreground >= 8 ? 90 : 30) + kAnsiHue[foreground & 7]);
  }
  if (background >= 0) sequence += ';' + std::to_string(40 + kAnsiHue[background & 7]);
  return sequence + "m";
}

// HTML-escapes text; its other bytes are CP437 codes shown as their glyphs,
// or, for UTF-8 text such as a file name, copied as they are.
void appendEscaped(std::string_view text, bool cp437, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"': *out += "&quot;"; break;
      default:
        if (cp437) *out += cp437ToUtf8(static_cast<uint8_t>(c));
        else *out += c;
    }
  }
}

// Box-drawing glyphs meet only when a line is exactly as high as the font's
// cells: line-height 1, and fonts whose box glyphs reach the top and bottom
// of their cell. The 80 columns shrink with a narrow window down to a
// legible size and scroll beyond it; a line never wraps.
void appendHtmlStyle(std::string* out) {
  *out +=
      "html, body { margin: 0; background: #000000; color: #aaaaaa; }\n"
      "body { padding: 8px; -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }\n"
      "pre { margin: 0; overflow-x: auto; white-space: pre; line-height: 1;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Noto Sans Mono\", \"Cascadia Mono\", Consolas, "
      "Menlo, monospace;\n"
      "  font-size: 16px; font-size: clamp(8px, calc((100vw - 16px) / 48.5), 16px); }\n";
  // The class names .f0 to .f15 and .b0 to .b7 must match those renderHtml writes.
  for (int colour = 0; colour < 16; ++colour) {
    *out += ".f" + std::to_string(colour) + " { color: " + kPcPalette[colour] + "; }\n";
  }
  for (int colour = 0; colour < 8; ++colour) {
    *out += ".b" + std::to_string(colour) + " { background: " + kPcPalette[colour] + "; }\n";
  }
}

}  // namespace

std::vector<ViewLine> layoutBulletin(std::string_view text) {
  Layout layout;
  size_t i = 0;
  while (i < text.size() && text[i] != kEndOfFile) {
    char c = text[i];
    std::string_view rest = text.substr(i);
    if (c == '\r' || c == '\n') {
      layout.endLine();
      // CR LF is one line break, and so is a CR or an LF alone.
      i += rest.starts_with("\r\n") ? 2 : 1;
    } else if (rest.starts_with("%CL") || rest.starts_with("%PA")) {
      layout.displayCode();
      i += 3;
    } else if (c == '|' && rest.size() >= 3 && isDigit(rest[1]) && isDigit(rest[2])) {
      // Two digits are required, so "|12" is a colour while the bar in "|A" is ordinary text.
      layout.colourCode((rest[1] - '0') * 10 + (rest[2] - '0'));
      i += 3;
    } else {
      layout.character(c);
      i += 1;
    }
  }
  return layout.finish();
}

std::string renderTerminal(const std::vector<ViewLine>& lines, bool colour) {
  std::string out;
  for (const ViewLine& line : lines) {
    // Each line starts from the default colours because the previous one ended with a reset.
    int foreground = -1, background = -1;
    for (const ViewSpan& span : line.spans) {
      if (colour && (span.foreground != foreground || span.background != background)) {
        out += sgr(span.foreground, span.background);
        foreground = span.foreground;
        background = span.background;
      }
      appendCp437AsUtf8(span.text, &out);
    }
    // Resetting before the line break keeps a background from spilling into the next line. Without
    // colour both values stay -1 and no escape sequence is written.
    if (foreground >= 0 || background >= 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

std::string bulletinTitle(const std::vector<ViewLine>& lines) {
  for (const ViewLine& line : lines) {
    std::string text;
    // The spans are joined first, as a title may change colour midway.
    for (const ViewSpan& span : line.spans) text += span.text;
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // The line has a character other than a space, so the search from the end succeeds too: "  AB
    // " has first 2 and last 3, length 2. The result is still CP437.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  return std::string();
}

std::string renderHtml(const std::vector<ViewLine>& lines, std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  // The title is taken as UTF-8 and only escaped, unlike the span text below.
  appendEscaped(title, false, &out);
  out += "</title>\n<style>\n";
  appendHtmlStyle(&out);
  // HTML parsers drop one line break right after the pre tag. This one takes that place, so a
  // blank first line of the bulletin survives.
  out += "</style>\n</head>\n<body>\n<pre>\n";
  for (const ViewLine& line : lines) {
    for (const ViewSpan& span : line.spans) {
      // Text without a colour gets no tag and inherits the page's own colours.
      bool plain = span.foreground < 0 && span.background < 0;
      if (!plain) {
        out += "<span class=\"";
        if (span.foreground >= 0) out += "f" + std::to_string(span.foreground);
        if (span.foreground >= 0 && span.background >= 0) out += ' ';
        if (span.background >= 0) out += "b" + std::to_string(span.background);
        out += "\">";
      }
      appendEscaped(span.text, true, &out);
      if (!plain) out += "</span>";
    }
    out += '\n';
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

// The callers' view as a web page for the board's site, drawn so that a
// browser shows it like the callers' screen.
#include "board/bulletin_view.h"

#include <algorithm>

#include "console/cp437.h"
#include "console/pc_colours.h"

namespace {

// The page's colours are the PC's own, from the one palette.
constexpr struct {
  const char* operator[](int colour) const { return kPcColours[colour].rgb; }
} kPcPalette{};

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

// The widest line in character cells, and at least the callers' 80: a
// board's rows pass 80 where a name is long or a count has five digits.
size_t widestLine(const std::vector<ViewLine>& lines) {
  size_t widest = 80;
  for (const ViewLine& line : lines) {
    size_t cells = 0;
    for (const ViewSpan& span : line.spans) cells += span.text.size();
    widest = std::max(widest, cells);
  }
  return widest;
}

// Box-drawing glyphs meet only when a line is exactly as high as the font's
// cells: line-height 1, and fonts whose box glyphs reach the top and bottom
// of their cell. A line never wraps and nothing scrolls (a box that may
// scroll gets a scrollbar in Chromium as soon as a glyph pokes a pixel out
// of it): the text is at most 16px and small enough for the widest line to
// fit. A cell of the fonts named is at most 0.61 of the font's size wide
// (DejaVu's is 0.602). The width is the body's content box (cqi), which no
// scrollbar of the page takes from; where container units are not known,
// 100vw less the padding.
void appendHtmlStyle(size_t columns, std::string* out) {
  size_t hundredths = columns * 61;
  std::string cells = std::to_string(hundredths / 100) + "." +
                      std::to_string(hundredths % 100 / 10) + std::to_string(hundredths % 10);
  *out +=
      "html, body { margin: 0; background: #000000; color: #aaaaaa; }\n"
      "body { padding: 8px; container-type: inline-size; -webkit-text-size-adjust: 100%; "
      "text-size-adjust: 100%; }\n"
      "pre { margin: 0; white-space: pre; line-height: 1;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Noto Sans Mono\", \"Cascadia Mono\", Consolas, "
      "Menlo, monospace;\n"
      "  font-size: 16px; font-size: min(16px, calc((100vw - 16px) / " + cells + "));\n"
      "  font-size: min(16px, calc(100cqi / " + cells + ")); }\n";
  for (int colour = 0; colour < 16; ++colour) {
    *out += ".f" + std::to_string(colour) + " { color: " + kPcPalette[colour] + "; }\n";
  }
  for (int colour = 0; colour < 8; ++colour) {
    *out += ".b" + std::to_string(colour) + " { background: " + kPcPalette[colour] + "; }\n";
  }
}

}  // namespace

std::string renderHtml(const std::vector<ViewLine>& lines, std::string_view title) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  appendEscaped(title, false, &out);
  out += "</title>\n<style>\n";
  appendHtmlStyle(widestLine(lines), &out);
  out += "</style>\n</head>\n<body>\n<pre>\n";
  for (const ViewLine& line : lines) {
    for (const ViewSpan& span : line.spans) {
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

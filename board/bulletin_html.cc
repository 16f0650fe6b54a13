// The callers' view as a web page for the board's site, drawn so that a
// browser shows it like the callers' screen.
#include "board/bulletin_view.h"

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
  appendHtmlStyle(&out);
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

/*
 * Turns a bulletin's bytes into lines of coloured spans, and those into terminal text or a title.
 * layoutBulletin reads the codes once and feeds Layout, so the renderers work from spans alone.
 * appendViewLine serves several output forms, since its caller passes in the colour sequences, the
 * text conversion and the line end.
 */
#include "board/bulletin_view.h"

#include "console/cp437.h"
#include "console/pc_colours.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Layout {
 public:
  void character(char c) {
    std::vector<ViewSpan>& spans = line_.spans;
    if (spans.empty() || spans.back().foreground != foreground_ ||
        spans.back().background != background_) {
      spans.push_back(ViewSpan{foreground_, background_, std::string()});
    }
    spans.back().text += c;
  }
  // Colours last across line ends until another code changes them. 16 to 23 set the background, so
  // |20 gives background 4; higher values change nothing.
  void colourCode(int value) {
    if (value <= 15) foreground_ = value;
    else if (value <= 23) background_ = value - 16;
  }
  void displayCode() { heldDisplayCode_ = true; }
  void endLine() {
    // An empty line is kept, but one that held only display codes is dropped, so a lone %CL leaves
    // no blank row.
    if (!line_.spans.empty() || !heldDisplayCode_) lines_.push_back(std::move(line_));
    line_ = ViewLine();
    heldDisplayCode_ = false;
  }
  std::vector<ViewLine> finish() {
    // Text after the last line end still makes a line.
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
  // After the reset, a colour of -1 needs no number to mean the default.
  std::string sequence = "\x1b[0";
  if (foreground >= 0) {
    sequence += ';' + std::to_string(sgrForeground(foreground));
  }
  if (background >= 0) sequence += ';' + std::to_string(sgrBackground(background));
  return sequence + "m";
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
      i += rest.starts_with("\r\n") ? 2 : 1;
    } else if (rest.starts_with("%CL") || rest.starts_with("%PA")) {
      layout.displayCode();
      i += 3;
    } else if (c == '|' && rest.size() >= 3 && isDigit(rest[1]) && isDigit(rest[2])) {
      // Without two digits, as in "|7x", the bar is shown as text.
      layout.colourCode((rest[1] - '0') * 10 + (rest[2] - '0'));
      i += 3;
    } else {
      layout.character(c);
      i += 1;
    }
  }
  return layout.finish();
}

void appendViewLine(const ViewLine& line, std::string (*colours)(int, int),
                    void (*text)(std::string_view, std::string*), std::string_view lineEnd,
                    std::string* out) {
  // Each line starts from default colours, as the closing reset leaves them. With colours null
  // these stay -1, so no reset is written either.
  int foreground = -1, background = -1;
  for (const ViewSpan& span : line.spans) {
    if (colours && (span.foreground != foreground || span.background != background)) {
      *out += colours(span.foreground, span.background);
      foreground = span.foreground;
      background = span.background;
    }
    text(span.text, out);
  }
  if (foreground >= 0 || background >= 0) *out += "\x1b[0m";
  *out += lineEnd;
}

std::string renderTerminal(const std::vector<ViewLine>& lines, bool colour, Charset charset) {
  void (*text)(std::string_view, std::string*) = charset == Charset::kCp437  ? appendCp437AsPcText
                                                 : charset == Charset::kAscii ? appendCp437AsAscii
                                                                              : appendCp437AsUtf8;
  std::string out;
  for (const ViewLine& line : lines) appendViewLine(line, colour ? sgr : nullptr, text, "\n", &out);
  return out;
}

std::string bulletinTitle(const std::vector<ViewLine>& lines) {
  for (const ViewLine& line : lines) {
    std::string text;
    // Spans are joined before trimming, as a title may change colour midway.
    for (const ViewSpan& span : line.spans) text += span.text;
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
  }
  return std::string();
}

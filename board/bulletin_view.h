// The bulletin as the board's callers see it: CP437 text whose pipe codes
// set colours and whose display codes the board acts on. This is the view of
// a caller's terminal, not the configuration program's rendering of area
// names: here |16 to |23 set the background, the other codes above 15 do
// nothing, and a "|" without two digits after it is shown as it stands.
#ifndef VARNO_BOARD_BULLETIN_VIEW_H
#define VARNO_BOARD_BULLETIN_VIEW_H

#include <string>
#include <string_view>
#include <vector>

#include "console/glyph_set.h"

// One run of characters in one pair of colours. A colour of -1 is the
// viewer's default (light grey on black, or the terminal's own colours).
struct ViewSpan {
  int foreground = -1;  // 0 to 15
  int background = -1;  // 0 to 7
  std::string text;     // CP437 bytes
};

struct ViewLine {
  std::vector<ViewSpan> spans;
};

// One line as the renderers write it: each change of colours is the
// sequence colours(foreground, background) gives (none without colours),
// each span's bytes go out through text, a line that ends in colour ends
// with a reset, so no colour runs on into the rest of the line or into the
// lines a scroll brings up, and then lineEnd follows.
void appendViewLine(const ViewLine& line, std::string (*colours)(int foreground, int background),
                    void (*text)(std::string_view bytes, std::string* out), std::string_view lineEnd,
                    std::string* out);

// Splits text into lines and colour runs. CR LF ends a line (a lone CR or LF
// too); character 26 ends the text, as DOS text files end; "%CL" and "%PA"
// are not shown, and a line that held nothing else is left out. Colours
// carry over from one line to the next, as on the caller's screen.
std::vector<ViewLine> layoutBulletin(std::string_view text);

// Lines ended by "\n", in the terminal's character set (UTF-8, CP437 or
// ASCII, console/glyph_set.h). With colour, each change of colours is one
// SGR sequence and a line that ends in colour ends with a reset.
std::string renderTerminal(const std::vector<ViewLine>& lines, bool colour, Charset charset = Charset::kUtf8);

// The bulletin's title line: the text of the first line that shows more
// than spaces, without its leading and trailing spaces; "" when there is none.
// CP437 bytes.
std::string bulletinTitle(const std::vector<ViewLine>& lines);

// One self-contained HTML page that looks like the callers' screen: the text
// in a <pre> on a black page, in the 16 PC colours, HTML-escaped, its lines
// touching so that box-drawing lines join, sized so that the widest line (80
// columns at least) fits the window without wrapping or scrolling, and a
// viewport for phones. title (UTF-8) names the page.
std::string renderHtml(const std::vector<ViewLine>& lines, std::string_view title);

// The callers' view as an ANSI file for other boards' viewers and ANSI
// editors: the CP437 bytes as stored, each change of colours one SGR
// sequence as BBS terminals take them (bright foregrounds as bold plus the
// colour), CR LF line ends, then character 26 and a SAUCE record naming the
// title (CP437, cut to 35 characters), the date ("CCYYMMDD"), 80 columns and
// the number of lines.
std::string renderAnsi(const std::vector<ViewLine>& lines, std::string_view title,
                       std::string_view date);

#endif

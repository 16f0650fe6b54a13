// varnoview's web page as a real browser draws it: a generator's bulletin,
// written with --html --output, in headless Chromium. At every window width
// from a small phone's to a wide desktop's, nothing scrolls and the whole
// frame shows: its borders join from row to row, its lines never wrap and
// reach no further than the window, also where rows pass 80 columns; and
// every colour falls on its own character cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"
#include "tests/helpers/browser.h"

namespace {

// worked.asc: the title on line 0, "Top 5" on 1, the top border on 2, five
// rows on 3 to 7, the bottom border on 8.
constexpr int kTopBorderLine = 2;

// Where the frame lies in a bulletin's text, in lines and columns.
struct Frame {
  int topLine = -1;             // the top border's line
  int lines = 0;                // from the top border down to the bottom one
  int rightCorner = 0;          // the top right corner's column (the left one is 0)
  std::vector<int> rightEdge;   // each line's last border glyph, from the top border down
};

// The frame in the plain text varnoview shows (UTF-8, a glyph a column).
Frame frameOf(const std::string& text) {
  Frame frame;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line); ++number) {
    int column = 0, last = -1;
    for (size_t at = 0; at < line.size(); ++at) {
      if ((line[at] & 0xc0) == 0x80) continue;
      for (const char* glyph : {"\u2502", "\u2510", "\u2518"}) {
        if (line.compare(at, 3, glyph) == 0) last = column;
      }
      ++column;
    }
    if (frame.topLine < 0 && line.find("\u250c") != std::string::npos) {
      frame.topLine = number, frame.rightCorner = last;
    }
    if (frame.topLine < 0 || last < 0) continue;
    frame.rightEdge.push_back(last);
    if (line.find("\u2514") != std::string::npos) break;
  }
  frame.lines = static_cast<int>(frame.rightEdge.size()) - 1;
  return frame;
}

const Rgb kBlack{0, 0, 0};
const Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
};
constexpr int kNoInk = -1;

// How much of the frame's green (|02) a pixel shows, 0 for none: a glyph's
// edge dims it, the light green of text, dimmed, keeps some red and blue.
int frameInk(Rgb p) { return p.r <= 8 && p.b <= 8 && p.g >= 0x20 ? p.g : 0; }

// A border's stroke at small sizes is thinner than a pixel and spreads over
// two or three: its ink at a pixel row is the frame green within two pixels
// of its column.
int strokeInk(const Picture& shot, int column, int y) {
  int ink = 0;
  for (int x = column - 2; x <= column + 2; ++x) ink += shot.inside(x, y) ? frameInk(shot.at(x, y)) : 0;
  return ink;
}

// A border is broken at the first pixel row where its stroke holds less
// than half of its usual ink (the median over its rows), or none: a stroke
// that stops short of its cell leaves a black row, a cut one nothing.
int firstWeakRow(const std::vector<int>& ink) {
  std::vector<int> sorted = ink;
  std::sort(sorted.begin(), sorted.end());
  int usual = sorted.empty() ? 0 : sorted[sorted.size() / 2];
  for (size_t row = 0; row < ink.size(); ++row) {
    if (ink[row] == 0 || 2 * ink[row] < usual) return static_cast<int>(row);
  }
  return -1;
}

// Where the table lies in the picture, measured on the frame itself.
struct Table {
  Frame frame;
  int top = -1, bottom = -1;  // pixel rows of the top and bottom borders
  int left = -1, right = -1;  // the left border's column, the top right corner's
  double cellWidth() const { return double(right - left) / frame.rightCorner; }
  double lineHeight() const { return double(bottom - top) / frame.lines; }
};

Table findTable(const Picture& shot, const Frame& frame) {
  Table table;
  table.frame = frame;
  // A border is a run of pixel rows a third green or more; its stroke's
  // middle is the run's row with the most ink.
  int run = -1, most = 0;
  for (int y = 0; y < shot.height; ++y) {
    int green = 0, ink = 0;
    for (int x = 0; x < shot.width; ++x) green += frameInk(shot.at(x, y)) > 0, ink += frameInk(shot.at(x, y));
    if (green < shot.width / 3) {
      run = -1;
      continue;
    }
    if (run < 0) run = y, most = 0;
    if (ink <= most) continue;
    most = ink;
    if (table.top < 0 || table.top >= run) table.top = y;
    table.bottom = y;
  }
  if (table.top < 0) return table;
  most = 0;
  for (int x = 0; x < shot.width / 4; ++x) {
    int green = 0;
    for (int y = table.top; y <= table.bottom; ++y) green += frameInk(shot.at(x, y));
    if (green > most) most = green, table.left = x;
  }
  for (int x = 0; x < shot.width; ++x) {
    if (frameInk(shot.at(x, table.top))) table.right = x;
  }
  return table;
}

// The first pixel row from corner to corner where the left border has no
// stroke at its column; -1 when it is unbroken.
int firstGap(const Picture& shot, const Table& table) {
  std::vector<int> ink;
  for (int y = table.top; y <= table.bottom; ++y) ink.push_back(strokeInk(shot, table.left, y));
  int row = firstWeakRow(ink);
  return row < 0 ? -1 : table.top + row;
}

// The same for the right border, which steps from line to line: at each
// pixel row, the stroke of the last border glyph of the line or lines that
// reach the row, where the line's text puts it (where two lines meet, their
// two glyphs may share the row).
int firstRightGap(const Picture& shot, const Table& table) {
  std::vector<int> ink;
  for (int y = table.top; y <= table.bottom; ++y) {
    std::vector<int> columns;
    for (int line = 0; line <= table.frame.lines; ++line) {
      double centre = table.top + line * table.lineHeight();
      if (std::abs(y - centre) > table.lineHeight() / 2 + 1) continue;
      int column = int(std::lround(table.left + table.frame.rightEdge[line] * table.cellWidth()));
      if (std::find(columns.begin(), columns.end(), column) == columns.end()) columns.push_back(column);
    }
    ink.push_back(0);
    for (int column : columns) ink.back() += strokeInk(shot, column, y);
  }
  int row = firstWeakRow(ink);
  return row < 0 ? -1 : table.top + row;
}

int brightness(Rgb p) { return std::max({p.r, p.g, p.b}); }

// The PC colour that a glyph's brightest pixel shows: on black, a glyph's
// edges are its colour scaled down, so the colour is the one that the pixel
// is a scaled copy of, the dimmest one that reaches its brightness (light
// grey text is no dimmed white). kNoInk where a cell is all black.
int inkColour(Rgb p) {
  int best = kNoInk;
  double bestError = 0, bestScale = 0;
  for (int colour = 1; colour < 16 && brightness(p) > 0; ++colour) {
    double scale = double(brightness(p)) / brightness(kPalette[colour]);
    if (scale > 1.05) continue;
    const Rgb& c = kPalette[colour];
    double error = std::abs(p.r - scale * c.r) + std::abs(p.g - scale * c.g) + std::abs(p.b - scale * c.b);
    if (best == kNoInk || error < bestError - 6 || (error < bestError + 6 && scale > bestScale)) {
      best = colour, bestError = error, bestScale = scale;
    }
  }
  return best;
}

// The colour of a character cell's glyph, from the brightest pixel inside
// the cell (a pixel short of its edges, where a neighbour's glyph may reach).
int cellColour(const Picture& shot, const Table& table, int line, int column) {
  double centreX = table.left + column * table.cellWidth();
  double centreY = table.top + (line - kTopBorderLine) * table.lineHeight();
  double halfWidth = table.cellWidth() / 2, halfHeight = table.lineHeight() / 2;
  Rgb brightest = kBlack;
  for (int y = int(centreY - halfHeight) + 1; y < int(centreY + halfHeight); ++y) {
    for (int x = int(centreX - halfWidth) + 1; x < int(centreX + halfWidth); ++x) {
      Rgb p = shot.inside(x, y) ? shot.at(x, y) : kBlack;
      if (brightness(p) > brightness(brightest)) brightest = p;
    }
  }
  return inkColour(brightest);
}

// Written into the page's copy that the browser opens: on every layout, one
// console line naming whatever scrolls (the page across or down, a window's
// scrollbar, any box that scrolls or shows a scrollbar) and the text's size.
// It only reads the page, so the picture is the page's own.
constexpr const char* kMeasure = R"(<script>
function varnoMeasure() {
  const page = document.documentElement, found = [];
  if (page.scrollWidth > page.clientWidth) found.push(`the page is ${page.scrollWidth}px wide in ${page.clientWidth}`);
  if (page.scrollHeight > page.clientHeight) found.push(`the page is ${page.scrollHeight}px high in ${page.clientHeight}`);
  if (innerWidth > page.clientWidth || innerHeight > page.clientHeight) found.push('the window shows a scrollbar');
  for (const box of [document.body, ...document.body.querySelectorAll('*')]) {
    const style = getComputedStyle(box);
    if (style.display === 'inline') continue;
    const across = box.offsetWidth - box.clientWidth - parseFloat(style.borderLeftWidth) - parseFloat(style.borderRightWidth);
    const down = box.offsetHeight - box.clientHeight - parseFloat(style.borderTopWidth) - parseFloat(style.borderBottomWidth);
    const scrolls = /auto|scroll/.test(style.overflowX + style.overflowY) &&
        (box.scrollWidth > box.clientWidth || box.scrollHeight > box.clientHeight);
    if (across > 0.5 || down > 0.5 || scrolls) found.push(`<${box.localName}> scrolls`);
  }
  const text = getComputedStyle(document.querySelector('pre')).fontSize;
  console.log(`varno-measure: ${found.join('; ') || 'nothing scrolls'}; text ${text}`);
}
varnoMeasure();
addEventListener('resize', varnoMeasure);
</script>
)";

// The page varnoview writes for a bulletin, with kMeasure in its copy
// probe.html, and the bulletin's frame from its plain text.
class BrowserPage {
 public:
  explicit BrowserPage(const std::string& bulletin) {
    dir.write("VARNO.ASC", bbs::readFile(bbs::goldenPath(bulletin)));
    bbs::ProcessOptions options;
    options.arguments = {"--html", "--output", dir / "top.html", dir / "VARNO.ASC"};
    bbs::ProcessResult run = bbs::runProgram("varnoview", options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string page = dir.read("top.html");
    size_t end = page.rfind("</body>");
    EXPECT_NE(end, std::string::npos) << page;
    if (end != std::string::npos) dir.write("probe.html", page.insert(end, kMeasure));
    options.arguments = {"--color=never", dir / "VARNO.ASC"};
    frame = frameOf(bbs::runProgram("varnoview", options).out);
  }

  // The picture at window, and the last measurement of the page's layout.
  Picture look(const std::string& chromium, const BrowserWindow& window, std::string* measured) {
    Picture shot;
    std::vector<std::string> logged;
    EXPECT_EQ(screenshot(chromium, dir / "probe.html", window, dir.path(), &shot, &logged), "");
    for (const std::string& line : logged) {
      if (line.rfind("varno-measure: ", 0) == 0) *measured = line.substr(15);
    }
    return shot;
  }

  bbs::TempDir dir;
  Frame frame;
};

#define SKIP_WITHOUT_CHROMIUM(chromium)                                                   \
  if ((chromium).empty())                                                                 \
  GTEST_SKIP() << "Chromium is not installed (Debian's chromium package; or set "         \
                  "VARNO_CHROMIUM): the web page is not checked in a browser"

struct WidthCase {
  const char* bulletin;
  BrowserWindow window;
};

void PrintTo(const WidthCase& c, std::ostream* out) {
  *out << c.bulletin << " at " << c.window.width << "x" << c.window.height << " x" << c.window.scale;
}

class VarnoviewBrowserWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(VarnoviewBrowserWidth, WholeFrameWithoutScrollbars) {
  const WidthCase& c = GetParam();
  std::string chromium = findChromium();
  SKIP_WITHOUT_CHROMIUM(chromium);
  BrowserPage page(c.bulletin);
  ASSERT_GT(page.frame.lines, 1) << c.bulletin << " has no frame";
  std::string measured;
  Picture shot = page.look(chromium, c.window, &measured);
  ASSERT_GT(shot.width, 0);
  EXPECT_EQ(measured.substr(0, measured.find(';')), "nothing scrolls") << measured;

  Table table = findTable(shot, page.frame);
  ASSERT_GE(table.top, 0) << "no table border found";
  ASSERT_GT(table.bottom - table.top, page.frame.lines * 4) << "one border found, not two";
  int left = firstGap(shot, table), right = firstRightGap(shot, table);
  EXPECT_EQ(left, -1) << "the left border at x " << table.left << " breaks at y " << left
                      << " (it runs from y " << table.top << " to " << table.bottom << ")";
  EXPECT_EQ(right, -1) << "the right border breaks at y " << right << " (corner at x "
                       << table.right << ", the picture " << shot.width << " wide)";
  // Whole lines: a row that wrapped would push the bottom border a line
  // further down per row, and a cut one would end at the edge.
  double linesPerCell = table.lineHeight() / table.cellWidth();
  EXPECT_GT(linesPerCell, 1.3);
  EXPECT_LT(linesPerCell, 2.2) << "the rows wrap";
  int widest = *std::max_element(page.frame.rightEdge.begin(), page.frame.rightEdge.end());
  int end = int(table.left + widest * table.cellWidth());
  EXPECT_LT(end, shot.width - 2) << "the frame runs off the window";
  EXPECT_EQ(shot.at(shot.width - 1, shot.height - 1), kBlack) << "the page is not black";
  std::cout << "[   page   ] " << c.bulletin << " at " << c.window.width << "x" << c.window.height
            << " x" << c.window.scale << ": " << measured << ", frame x " << table.left << "-"
            << end << " y " << table.top << "-" << table.bottom << " of " << shot.width << "x"
            << shot.height << ", left border " << (left < 0 ? "whole" : "broken") << ", right border "
            << (right < 0 ? "whole" : "broken") << "\n";
}

// Phones, tablets and desktop windows; 412 wide at 2.625 device pixels to
// the CSS pixel is a common phone's screen.
const BrowserWindow kWindows[] = {
    {320, 568}, {400, 700}, {412, 915, 2.625}, {600, 800}, {700, 500},
    {800, 600}, {1024, 768}, {1366, 768}, {1920, 1080},
};

std::vector<WidthCase> widthCases() {
  std::vector<WidthCase> cases;
  for (const char* bulletin : {"worked.asc", "wide_rows.asc"}) {
    for (const BrowserWindow& window : kWindows) cases.push_back({bulletin, window});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Windows, VarnoviewBrowserWidth, ::testing::ValuesIn(widthCases()),
                         [](const ::testing::TestParamInfo<WidthCase>& info) {
                           std::string name = info.param.bulletin;
                           name = name.substr(0, name.find('.'));
                           const BrowserWindow& w = info.param.window;
                           name += "_" + std::to_string(w.width) + "x" + std::to_string(w.height);
                           if (w.scale != 1) name += "_scaled";
                           return name;
                         });

TEST(VarnoviewBrowser, ColoursStandOnTheirCells) {
  std::string chromium = findChromium();
  SKIP_WITHOUT_CHROMIUM(chromium);
  BrowserPage page("worked.asc");
  std::string measured;
  Picture shot = page.look(chromium, {1000, 400}, &measured);
  ASSERT_GT(shot.width, 0);
  Table table = findTable(shot, page.frame);
  ASSERT_GE(table.top, 0) << "no table border found";
  struct Cell {
    int line, column;
    int colour;  // a PC colour, or kNoInk
    const char* what;
  };
  const Cell cells[] = {
      {0, 23, 10, "the title's V"},
      {1, 31, 11, "the T of Top"},
      {1, 35, 12, "the number 5"},
      {3, 0, 2, "the left border"},
      {3, 2, 9, "the M of Main Files"},
      {3, 27, kNoInk, "the space after the area name"},
      {3, 28, 2, "the border after the area name"},
      {3, 30, 10, "the D of DOOM2.ZIP"},
      {3, 42, 11, "the count 1234"},
      {4, 7, 12, "the L of Levels"},
      {7, 2, 2, "an area name in the frame's colour"},
      {8, 0, 2, "the bottom left corner"},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(cellColour(shot, table, c.line, c.column), c.colour)
        << c.what << " (line " << c.line << ", column " << c.column << ")";
  }
  // The first row's bar: 25 cells from column 49 in the seven bar colours.
  for (int k = 0; k < 25; ++k) {
    EXPECT_EQ(cellColour(shot, table, 3, 49 + k), 9 + k % 7)
        << "bar cell " << k;
  }
}

}  // namespace

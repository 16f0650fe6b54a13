// The callers' view of a bulletin: the layout rules as a table and the
// renderings against golden files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "board/bulletin_view.h"
#include "tests/helpers/golden.h"
#include "tests/helpers/temp_dir.h"

namespace {

// VARNO_UPDATE_GOLDEN=1 rewrites the golden file instead of comparing.
void expectGolden(const std::string& name, const std::string& actual) {
  EXPECT_EQ(actual, bbs::golden(name, actual)) << "golden file " << name;
}

// The layout as text: "{fg,bg}" before each span, "-" for the default.
std::string describe(const std::vector<ViewLine>& lines) {
  std::string out;
  for (const ViewLine& line : lines) {
    for (const ViewSpan& span : line.spans) {
      auto colour = [](int c) { return c < 0 ? std::string("-") : std::to_string(c); };
      out += "{" + colour(span.foreground) + "," + colour(span.background) + "}" + span.text;
    }
    out += "\n";
  }
  return out;
}

struct LayoutCase {
  const char* name;
  std::string text;
  std::string layout;
};

TEST(BulletinViewLayout, FollowsTheCallersTerminal) {
  const LayoutCase cases[] = {
      {"plain text keeps the default colours", "abc", "{-,-}abc\n"},
      {"foreground code", "a|12b", "{-,-}a{12,-}b\n"},
      {"foreground keeps the background", "|17|14x", "{14,1}x\n"},
      {"background keeps the foreground", "|14|17x", "{14,1}x\n"},
      {"|16 is black, |23 light grey", "|16a|23b", "{-,0}a{-,7}b\n"},
      {"codes from 24 to 99 are consumed", "|24a|50|99b", "{-,-}ab\n"},
      {"a pipe without two digits stands", "| |x |1x", "{-,-}| |x |1x\n"},
      {"a doubled pipe shows one", "||07x", "{-,-}|{7,-}x\n"},
      {"a code cut short by the line end", "a|1\r\nb", "{-,-}a|1\n{-,-}b\n"},
      {"a code cut short by the end", "a|0", "{-,-}a|0\n"},
      {"colours carry to the next line", "|10a\r\nb", "{10,-}a\n{10,-}b\n"},
      {"display codes are hidden", "%CLa%PAb", "{-,-}ab\n"},
      {"a line of display codes only is left out", "a\r\n%PA\r\nb", "{-,-}a\n{-,-}b\n"},
      {"an empty line stays", "a\r\n\r\nb", "{-,-}a\n\n{-,-}b\n"},
      {"a final line end adds no line", "a\r\n", "{-,-}a\n"},
      {"lone LF and lone CR end lines too", "a\nb\rc", "{-,-}a\n{-,-}b\n{-,-}c\n"},
      {"character 26 ends the text", std::string("a\x1a") + "b", "{-,-}a\n"},
      {"lower-case display codes are text", "%cl", "{-,-}%cl\n"},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(describe(layoutBulletin(c.text)), c.layout) << c.name;
  }
}

TEST(BulletinViewRender, TerminalColoursResetAtEveryLineEnd) {
  std::vector<ViewLine> lines = layoutBulletin("|12a|17b\r\nc\r\n|16|07d");
  EXPECT_EQ(renderTerminal(lines, true),
            "\x1b[0;91ma\x1b[0;91;44mb\x1b[0m\n"
            "\x1b[0;91;44mc\x1b[0m\n"
            "\x1b[0;37;40md\x1b[0m\n");
  EXPECT_EQ(renderTerminal(lines, false), "ab\nc\nd\n");
}

TEST(BulletinViewRender, ControlBytesShowAsGlyphs) {
  // No byte of the file reaches the terminal as a control code.
  std::string out = renderTerminal(layoutBulletin(std::string("\x1b[2J\x07", 5)), false);
  EXPECT_EQ(out, "\xe2\x86\x90[2J\xe2\x80\xa2\n");
}

class BulletinViewGolden : public ::testing::Test {
 protected:
  std::string sample = bbs::readFile(bbs::goldenPath("view_sample.asc"));
};

TEST_F(BulletinViewGolden, PlainText) {
  ASSERT_FALSE(sample.empty());
  expectGolden("view_sample.txt", renderTerminal(layoutBulletin(sample), false));
}

TEST_F(BulletinViewGolden, TerminalColours) {
  expectGolden("view_sample.ansi", renderTerminal(layoutBulletin(sample), true));
}

TEST_F(BulletinViewGolden, HtmlPage) {
  expectGolden("view_sample.html", renderHtml(layoutBulletin(sample), "VARNO.ASC & <co>"));
}

}  // namespace

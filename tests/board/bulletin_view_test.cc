// The callers' view of a bulletin: the layout rules as a table, the
// renderings against golden files, the ANSI file's colours and SAUCE record.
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
  // Spans are written one by one and not merged, so text split into the wrong spans fails the
  // comparison too. A line without spans gives a bare line feed.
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

// One row of a table: the name is shown on failure, the text is the bulletin. The title and ANSI
// tests use the same rows, and there layout holds the expected title or the expected file text.
struct LayoutCase {
  const char* name;
  std::string text;
  std::string layout;
};

TEST(BulletinViewLayout, FollowsTheCallersTerminal) {
  // Codes from 16 to 23 set the background to the code less 16: in "|17|14x" the 17 gives
  // background 1 and the 14 foreground 14, hence {14,1}. In the row for character 26 the literal
  // is split because \x takes every hex digit that follows, and the b would become part of the
  // escape.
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
  // The PC counts blue as 1 and red as 4, ANSI the other way round: foreground 12, which is bright
  // red, becomes 91 and background 1 becomes 44. Each span names its colours in full after a
  // reset, so the second line has to state again what it carries over from the first.
  EXPECT_EQ(renderTerminal(lines, true),
            "\x1b[0;91ma\x1b[0;91;44mb\x1b[0m\n"
            "\x1b[0;91;44mc\x1b[0m\n"
            "\x1b[0;37;40md\x1b[0m\n");
  EXPECT_EQ(renderTerminal(lines, false), "ab\nc\nd\n");
}

// The five bytes are ESC, [, 2, J and BEL. The expected text has the UTF-8 of the CP437 glyphs for
// 27 and 7, a left arrow and a bullet, while [2J is printable and stays.
TEST(BulletinViewRender, ControlBytesShowAsGlyphs) {
  // No byte of the file reaches the terminal as a control code.
  std::string out = renderTerminal(layoutBulletin(std::string("\x1b[2J\x07", 5)), false);
  EXPECT_EQ(out, "\xe2\x86\x90[2J\xe2\x80\xa2\n");
}

// The text is sized to the widest line as shown, its colour codes left
// out, and to no fewer than the callers' 80 columns (0.61 of the font's
// size a column).
TEST(BulletinViewHtml, TextFitsTheWidestLine) {
  // Three rows stay at the minimum, 80 * 0.61 = 48.80; the third has 79 x and one y, just 80
  // columns once its codes are gone. 91 columns give 55.51. In the last row |14 is a code but |B
  // is text, so A, the pipe, B, the space and 95 x make 99 columns, or 60.39.
  const struct {
    std::string text;
    const char* columns;
  } cases[] = {
      {"short\r\n", "48.80"},
      {std::string(80, 'x'), "48.80"},
      {"|02" + std::string(79, 'x') + "|11y|12\r\nz", "48.80"},
      {std::string(91, '\xc4') + "\r\n" + std::string(20, 'x'), "55.51"},
      {"|14A|B " + std::string(95, 'x'), "60.39"},
  };
  for (const auto& c : cases) {
    std::string page = renderHtml(layoutBulletin(c.text), "t");
    // Only the size expression is looked for, so other changes to the page do not fail this test.
    // A failure prints just the start of the page.
    EXPECT_NE(page.find(std::string("calc(100cqi / ") + c.columns + ")"), std::string::npos)
        << c.text << "\n" << page.substr(0, 700);
  }
}

TEST(BulletinViewTitle, IsTheFirstLineThatShowsText) {
  // Spaces go only at the two ends of the line: in the first row the one before |12 stays, and the
  // two spans join to "VARNO v1".
  const LayoutCase cases[] = {
      {"codes and spaces around it go", "%CL|10   VARNO |12v1  \r\nnext", "VARNO v1"},
      {"lines of spaces and display codes are passed over", "%CL\r\n   \r\n\r\n |11x", "x"},
      {"CP437 bytes stay as they are", "\xcd\xb5 Top \xc6\xcd", "\xcd\xb5 Top \xc6\xcd"},
      {"no text, no title", "%CL\r\n  \r\n%PA", ""},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(bulletinTitle(layoutBulletin(c.text)), c.layout) << c.name;
  }
}

// The text of an ANSI file, before the end-of-file byte and the record.
std::string ansiText(std::string_view bulletin) {
  std::string file = renderAnsi(layoutBulletin(bulletin), "", "19960501");
  return file.substr(0, file.rfind('\x1a'));
}

TEST(BulletinViewAnsi, ColoursAsBbsTerminalsTakeThem) {
  // Here a bright foreground is bold plus the dim colour, not a code from 90 up: 12 is 8 + 4, so
  // it becomes 1;31, and 8 alone becomes 1;30. Because every change starts with a reset, the bold
  // of 14 does not leak into the 6 after it, which is a plain 33. The last line gets its CR LF
  // even when the bulletin has none there.
  const LayoutCase cases[] = {
      {"plain text, CR LF", "abc\nd", "abc\r\nd\r\n"},
      {"a dim foreground", "|04a", "\x1b[0;31ma\x1b[0m\r\n"},
      {"a bright one is bold", "|12a", "\x1b[0;1;31ma\x1b[0m\r\n"},
      {"dark grey is bold black", "|08a", "\x1b[0;1;30ma\x1b[0m\r\n"},
      {"bold goes with the reset", "|14a|06b", "\x1b[0;1;33ma\x1b[0;33mb\x1b[0m\r\n"},
      {"a background", "|14|17x", "\x1b[0;1;33;44mx\x1b[0m\r\n"},
      {"a background alone", "|16a", "\x1b[0;40ma\x1b[0m\r\n"},
      {"back to the default colours", "|10a|16|07b", "\x1b[0;1;32ma\x1b[0;37;40mb\x1b[0m\r\n"},
      {"colours carry to the next line", "|10a\r\nb", "\x1b[0;1;32ma\x1b[0m\r\n\x1b[0;1;32mb\x1b[0m\r\n"},
      {"display codes and their lines go", "%CLa\r\n%PA\r\n", "a\r\n"},
      {"CP437 bytes as stored", "\xda\xc4\xbf\xfe", "\xda\xc4\xbf\xfe\r\n"},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(ansiText(c.text), c.layout) << c.name;
  }
}

// A field of the 128-byte SAUCE record at the end of an ANSI file.
struct SauceField {
  const char* name;
  // Counted from the first byte of the record, not of the file.
  size_t offset;
  // Its length also decides how many bytes of the record are compared, so padding has to be
  // written out.
  std::string bytes;
};

// Lowest byte first: 80 in two bytes is 0x50, 0x00. The size must not be above 4, as a shift by 32
// or more is undefined for a 32-bit value.
std::string littleEndian(uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

TEST(BulletinViewAnsi, EndsWithTheSauceRecordOfAnAnsiScreen) {
  std::string bulletin = bbs::readFile(bbs::goldenPath("worked.asc"));
  std::vector<ViewLine> lines = layoutBulletin(bulletin);
  std::string file = renderAnsi(lines, bulletinTitle(lines), "19960501");
  // The record and the end-of-file byte take 129 bytes; with fewer, the subtractions below would
  // wrap around.
  ASSERT_GT(file.size(), 129u);
  std::string record = file.substr(file.size() - 128);
  // Both the index of the end-of-file byte and the length of the text before it: a text of 1000
  // bytes makes a file of 1129, and 1129 - 129 is 1000 again.
  size_t text = file.size() - 129;
  EXPECT_EQ(file[text], '\x1a') << "the end-of-file byte before the record";
  // The rows follow one another without a gap, each offset being the one before plus its length (7
  // + 35 = 42, 42 + 40 = 82), and the font ends at 106 + 22 = 128. A new or resized row must keep
  // that chain.
  const SauceField fields[] = {
      {"ID and version", 0, "SAUCE00"},
      {"title", 7, "VARNO v1.00 by Dovecrag Software!  "},
      {"author and group", 42, std::string(40, ' ')},
      {"date", 82, "19960501"},
      {"file size: the text before the end-of-file byte", 90, littleEndian(uint32_t(text), 4)},
      {"data type character, file type ANSi", 94, "\x01\x01"},
      {"80 columns", 96, littleEndian(80, 2)},
      {"the lines: %PA's is left out", 98, littleEndian(9, 2)},
      {"TInfo3, TInfo4, no comments, no flags", 100, std::string(6, '\0')},
      {"the font", 106, std::string("IBM VGA") + std::string(15, '\0')},
  };
  for (const SauceField& f : fields) {
    EXPECT_EQ(record.substr(f.offset, f.bytes.size()), f.bytes) << f.name;
  }
  // A long title is cut to its 35 characters.
  std::string cut = renderAnsi(lines, std::string(40, 'T'), "19960501");
  // One byte more than the title holds is compared: the blank after the 35 letters is the start of
  // the author field and shows that the title did not run over into it.
  EXPECT_EQ(cut.substr(cut.size() - 128 + 7, 36), std::string(35, 'T') + " ");
}


class BulletinViewGolden : public ::testing::Test {
 protected:
  std::string sample = bbs::readFile(bbs::goldenPath("view_sample.asc"));
};

TEST_F(BulletinViewGolden, PlainText) {
  // Stops before expectGolden, so an empty sample cannot rewrite the golden file in update mode.
  ASSERT_FALSE(sample.empty());
  expectGolden("view_sample.txt", renderTerminal(layoutBulletin(sample), false));
}

TEST_F(BulletinViewGolden, TerminalColours) {
  expectGolden("view_sample.ansi", renderTerminal(layoutBulletin(sample), true));
}

// The title holds & and angle brackets on purpose, so the golden page also fixes how they are
// written in HTML.
TEST_F(BulletinViewGolden, HtmlPage) {
  expectGolden("view_sample.html", renderHtml(layoutBulletin(sample), "VARNO.ASC & <co>"));
}

TEST(BulletinViewGoldenAnsi, TheGeneratorsBulletin) {
  std::vector<ViewLine> lines = layoutBulletin(bbs::readFile(bbs::goldenPath("worked.asc")));
  ASSERT_FALSE(lines.empty());
  // The date is a constant because it goes into the record; today's date would make the file
  // differ from the golden one every day.
  expectGolden("worked.ans", renderAnsi(lines, bulletinTitle(lines), "19960501"));
}


}  // namespace

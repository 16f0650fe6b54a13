/*
 * Checks how VARNO.CFG is read by ConfigReader and written by formatConfig and writeConfig. One
 * table of whole files and expected results drives the main reading tests, which take the settings
 * first and then the names until none is left, once from a single string and once from small
 * pieces. The writing tests compare exact bytes, and those that create the file do so in a
 * temporary directory.
 */
#include "board/config_file.h"
#include "board/config_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/helpers/temp_dir.h"

namespace {

struct ReadCase {
  const char* title;
  std::string bytes;
  std::string dataPath;
  std::string bulletinPath;
  int topCount;
  // False when the word in the number's place is no number, such as 12a or a lone plus; topCount
  // is then 0 and the names are still read. A file that ends before the number also gives 0 but
  // stays true.
  bool wellFormed;
  // Each name is cut to 12 characters and the rest of its line is dropped, so the name after it is
  // not disturbed. An empty line between names counts as an empty name.
  std::vector<std::string> names;
  int lfOnlyLine = 0;  // the first line holding an LF without a CR before it
};

// GoogleTest prints a parameter through this operator, so a failing row shows its title.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.title; }

// Longer than the 40 characters kept of a path. The cut falls inside the part that starts with D,
// and what is cut off must not turn up in the next setting.
const std::string k50 = "C:\\A23456789\\B23456789\\C23456789\\D23456789\\E2345678";
const std::string k40 = k50.substr(0, 40);

// Builds VARNO.CFG bytes from lines joined by CR LF.
std::string lines(const std::vector<std::string>& parts) {
  std::string bytes;
  // The line end goes before each part but the first, so the last line has none; a case that wants
  // one appends it.
  for (size_t i = 0; i < parts.size(); ++i) bytes += (i ? "\r\n" : "") + parts[i];
  return bytes;
}

const ReadCase kReadCases[] = {
    {"five bytes", std::string("\r\n\r\n0"), "", "", 0, true, {}},
    {"usual file", lines({"C:\\RG\\DATA\\", "C:\\RG\\BULL\\", "10", "GAMES", "UTILS"}), "C:\\RG\\DATA\\",
     "C:\\RG\\BULL\\", 10, true, {"GAMES", "UTILS"}},
    {"first line of 50", lines({k50, "B", "5"}), k40, "B", 5, true, {}},
    {"second line of 50", lines({"A", k50, "5"}), "A", k40, 5, true, {}},
    {"name of 15", lines({"A", "B", "1", "ABCDEFGHIJKLMNO", "X"}), "A", "B", 1, true, {"ABCDEFGHIJKL", "X"}},
    {"blanks around the number", lines({"A", "B", " \t 42  \x01", "N"}), "A", "B", 42, true, {"N"}},
    {"negative", lines({"A", "B", "-5"}), "A", "B", -5, true, {}},
    {"plus sign", lines({"A", "B", "+12"}), "A", "B", 12, true, {}},
    {"leading zeros", lines({"A", "B", "007"}), "A", "B", 7, true, {}},
    {"trailing CR LF", lines({"A", "B", "3", "ONE", "TWO"}) + "\r\n", "A", "B", 3, true, {"ONE", "TWO"}},
    {"empty name between names", lines({"A", "B", "3", "ONE", "", "TWO"}), "A", "B", 3, true, {"ONE", "", "TWO"}},
    {"lone LF lines", std::string("C:\\X\nD:\\Y\n7\nNAME"), "C:\\X\nD:\\Y\n7\nNAME", "", 0, true, {}, 1},
    {"lone LF cut at 40", std::string(30, 'a') + "\n" + std::string(30, 'b') + "\r\nB\r\n1",
     std::string(30, 'a') + "\n" + std::string(9, 'b'), "B", 1, true, {}, 1},
    {"lone LF after the number", std::string("A\r\nB\r\n12\nrest\r\nNAME"), "A", "B", 12, true, {"NAME"}, 3},
    {"lone LF after CR LF", std::string("A\r\n\nB\r\n5"), "A", "\nB", 5, true, {}, 2},
    {"lone LF among blank lines before the number", std::string("A\r\nB\r\n\r\n\n8"), "A", "B", 8, true, {}, 4},
    {"lone LF in a name", lines({"A", "B", "3", "ONE", "TWO\nX", "THREE"}), "A", "B", 3, true,
     {"ONE", "TWO\nX", "THREE"}, 5},
    {"lone LF after Ctrl-Z", lines({"A", "B", "3"}) + "\x1a\nX\n", "A", "B", 3, true, {}},
    {"CR without LF", std::string("A\rB\r9\rN1\rN2"), "A", "B", 9, true, {"N1", "N2"}},
    {"Ctrl-Z in a name", lines({"A", "B", "3", "ONE", "TW\x1aO", "THREE"}), "A", "B", 3, true, {"ONE", "TW"}},
    {"Ctrl-Z in the first line", std::string("C:\\R\x1aG\r\nB\r\n5"), "C:\\R", "", 0, true, {}},
    {"Ctrl-Z before the number", std::string("A\r\nB\r\n\x1a" "5\r\nN"), "A", "B", 0, true, {}},
    {"number on a later line", lines({"A", "B", "", "", "  8", "N1", "N2"}), "A", "B", 8, true, {"N1", "N2"}},
    {"number then rest of line", lines({"A", "B", "1 2", "N"}), "A", "B", 1, true, {"N"}},
    {"12a", lines({"A", "B", "12a", "N"}), "A", "B", 0, false, {"N"}},
    {"lone plus", lines({"A", "B", "+", "N"}), "A", "B", 0, false, {"N"}},
    {"lone minus", lines({"A", "B", "-", "N"}), "A", "B", 0, false, {"N"}},
    {"sign inside", lines({"A", "B", "1-2"}), "A", "B", 0, false, {}},
    {"word", lines({"A", "B", "ten"}), "A", "B", 0, false, {}},
    {"ends before the number", lines({"A", "B"}), "A", "B", 0, true, {}},
    {"ends after blanks", lines({"A", "B", "   ", ""}), "A", "B", 0, true, {}},
    {"only a path", std::string("C:\\DATA"), "C:\\DATA", "", 0, true, {}},
    {"empty file", std::string(), "", "", 0, true, {}},
    {"number at the very end", std::string("A\r\nB\r\n99"), "A", "B", 99, true, {}},
    {"above 16 bits", lines({"A", "B", "40000", "N"}), "A", "B", 32767, true, {"N"}},
    {"largest", lines({"A", "B", "32767"}), "A", "B", 32767, true, {}},
    {"just above", lines({"A", "B", "32768"}), "A", "B", 32767, true, {}},
    {"smallest", lines({"A", "B", "-32768"}), "A", "B", -32768, true, {}},
    {"below 16 bits", lines({"A", "B", "-99999"}), "A", "B", -32768, true, {}},
    {"very long number", lines({"A", "B", "123456789012345678901234567890"}), "A", "B", 32767, true, {}},
    {"65536 does not wrap", lines({"A", "B", "65541"}), "A", "B", 32767, true, {}},
    {"high bytes", std::string("\xc4\xb0\r\n\xff\r\n1\r\n\x80\xe9"), "\xc4\xb0", "\xff", 1, true, {"\x80\xe9"}},
};

class ReadConfig : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadConfig, FollowsTheReadingRules) {
  const ReadCase& c = GetParam();
  ConfigReader reader(c.bytes);
  ConfigSettings settings = reader.readConfigSettings();
  EXPECT_EQ(settings.dataPath.view(), c.dataPath);
  EXPECT_EQ(settings.bulletinPath.view(), c.bulletinPath);
  EXPECT_EQ(settings.topCount, c.topCount);
  EXPECT_EQ(settings.numberWellFormed, c.wellFormed);
  std::vector<std::string> names;
  NameString name;
  while (reader.readConfigName(&name)) names.emplace_back(name.view());
  EXPECT_EQ(names, c.names);
  // Asks once more after the loop has already met the end.
  EXPECT_FALSE(reader.readConfigName(&name)) << "the end stays the end";
  EXPECT_EQ(reader.lfOnlyLine(), c.lfOnlyLine);
}

// The same file handed over in pieces of one byte, or of seven, reads the
// same: a line, a CR LF or the number may be cut anywhere.
TEST_P(ReadConfig, ReadsTheSameFromPiecesOfAnySize) {
  const ReadCase& c = GetParam();
  // Pieces of one byte part every CR from its LF; pieces of seven cut each file at other places
  // and may hold several short lines.
  for (size_t size : {1, 7}) {
    size_t position = 0;
    ConfigReader reader([&]() {
      // A start beyond the end would make substr throw, so it is held at the end, where the piece
      // is empty and tells the reader that the file is over. Ten bytes in pieces of seven come as
      // 7, 3 and 0 bytes.
      std::string_view piece = std::string_view(c.bytes).substr(std::min(position, c.bytes.size()), size);
      position += size;
      return piece;
    });
    ConfigSettings settings = reader.readConfigSettings();
    EXPECT_EQ(settings.dataPath.view(), c.dataPath) << size;
    EXPECT_EQ(settings.bulletinPath.view(), c.bulletinPath) << size;
    EXPECT_EQ(settings.topCount, c.topCount) << size;
    EXPECT_EQ(settings.numberWellFormed, c.wellFormed) << size;
    std::vector<std::string> names;
    NameString name;
    while (reader.readConfigName(&name)) names.emplace_back(name.view());
    EXPECT_EQ(names, c.names) << size;
    EXPECT_EQ(reader.lfOnlyLine(), c.lfOnlyLine) << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadConfig, testing::ValuesIn(kReadCases));

// Where readConfigName keeps 12 characters, this call hands on all 15 of the first name. Empty
// lines and character 26 are treated alike by both.
TEST(ReadConfigNameLine, GivesTheWholeLineByTheSameRules) {
  const std::string bytes = lines({"A", "B", "1", "ABCDEFGHIJKLMNO", "", "X\x1aY"}) + "\r\n";
  ConfigReader reader(bytes);
  // The names start after the number's line, so the settings have to be read first even though
  // they are not looked at.
  reader.readConfigSettings();
  std::string line;
  // Appends, since a line may arrive in more than one piece; the test therefore clears the string
  // itself before the next line.
  auto piece = [&line](std::string_view text) { line += text; };
  ASSERT_TRUE(reader.readConfigNameLine(piece));
  EXPECT_EQ(line, "ABCDEFGHIJKLMNO");
  line.clear();
  // An empty line still returns true; only the return value tells an empty name from the end.
  ASSERT_TRUE(reader.readConfigNameLine(piece));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(reader.readConfigNameLine(piece));
  EXPECT_EQ(line, "X");
  // The Y and the CR LF after character 26 are not read as another name.
  EXPECT_FALSE(reader.readConfigNameLine(piece));
}

TEST(FormatConfig, FiveBytesForEmptySettings) {
  // Two empty lines of CR LF and the digit 0 make 2 + 2 + 1 bytes.
  EXPECT_EQ(formatConfig("", "", 0, {}), std::string("\r\n\r\n0"));
}

TEST(FormatConfig, LineEndBeforeEveryNameAndNoneAfterTheLast) {
  // The empty name shows as two CR LF in a row, so it keeps its place in the list when read back.
  EXPECT_EQ(formatConfig("C:\\RG\\DATA\\", "C:\\BULL\\", 10, {"GAMES", "", "UTILS"}),
            "C:\\RG\\DATA\\\r\nC:\\BULL\\\r\n10\r\nGAMES\r\n\r\nUTILS");
  EXPECT_EQ(formatConfig("A", "B", -5, {}), "A\r\nB\r\n-5");
}

TEST(FormatConfig, WhatIsWrittenReadsBack) {
  std::string bytes = formatConfig("C:\\D\\", "E:\\", 99, {"ONE", "TWO"});
  ConfigReader reader(bytes);
  ConfigSettings settings = reader.readConfigSettings();
  EXPECT_EQ(settings.dataPath.view(), "C:\\D\\");
  EXPECT_EQ(settings.bulletinPath.view(), "E:\\");
  EXPECT_EQ(settings.topCount, 99);
  NameString name;
  ASSERT_TRUE(reader.readConfigName(&name));
  EXPECT_EQ(name.view(), "ONE");
  ASSERT_TRUE(reader.readConfigName(&name));
  EXPECT_EQ(name.view(), "TWO");
  EXPECT_FALSE(reader.readConfigName(&name));
}

// Runs in the temporary directory and goes back where it was.
class WriteConfig : public testing::Test {
 protected:
  bbs::TempDir dir_;
  // Must stay below dir_, whose path it needs. Members are destroyed in reverse order, so the
  // working directory is left before dir_ goes.
  bbs::InDirectory here_{dir_.path()};
};

TEST_F(WriteConfig, CreatesTheFileWithExactlyItsBytes) {
  ASSERT_TRUE(writeConfig("", "", 0, {}).ok());
  EXPECT_EQ(dir_.read("VARNO.CFG"), std::string("\r\n\r\n0"));
  // Also shows that writing leaves no second file, such as a temporary one, beside it.
  EXPECT_EQ(dir_.list(), std::vector<std::string>{"VARNO.CFG"});
}

TEST_F(WriteConfig, ReplacesAnExistingFileOfAnyCase) {
  dir_.write("varno.cfg", "old contents that are longer");
  ASSERT_TRUE(writeConfig("A", "B", 3, {"N"}).ok());
  // The new text has 10 bytes and the old one 28, so a tail of old bytes left in place would show
  // here.
  EXPECT_EQ(dir_.read("varno.cfg"), "A\r\nB\r\n3\r\nN");
  // The file keeps the lower-case name it had, and no VARNO.CFG appears next to it.
  EXPECT_EQ(dir_.list(), std::vector<std::string>{"varno.cfg"});
}

}  // namespace

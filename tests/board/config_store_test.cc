// VARNO.CFG read from the disk through the one reader: whether it opened,
// its status and what it keeps, however large the file.
#include "board/config_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/temp_dir.h"

namespace {

class ReadConfigFile : public testing::Test {
 protected:
  // Declared before here_, which is initialised from its path; members are destroyed in reverse
  // order, so here_ also goes first and the directory outlives it.
  bbs::TempDir dir_;
  bbs::InDirectory here_{dir_.path()};
};

// Each name carries its position, so the last name kept tells where reading stopped: N1024 when
// 1025 are written.
std::vector<std::string> numberedNames(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("N" + std::to_string(i));
  return names;
}

TEST_F(ReadConfigFile, TellsAFileThatCannotBeOpenedFromOneThatFailsLater) {
  ConfigFile missing = readConfigFile(ConfigScope::kNames);
  EXPECT_FALSE(missing.opened);
  EXPECT_EQ(missing.status.code, kFileNotFound);
  // A directory under the same name exists but cannot be opened as a file. In both cases opened is
  // false, so only the status code tells them apart.
  dir_.makeDirectory("VARNO.CFG");
  ConfigFile directory = readConfigFile(ConfigScope::kNames);
  EXPECT_FALSE(directory.opened);
  EXPECT_EQ(directory.status.code, kAccessDenied);
}

TEST_F(ReadConfigFile, MalformedNumberIsTheStatusAndTheNamesAreStillRead) {
  dir_.write("VARNO.CFG", bbs::configBytes("A", "B", "1x", {"ONE", "TWO"}));
  ConfigFile file = readConfigFile(ConfigScope::kNames);
  EXPECT_TRUE(file.opened);
  EXPECT_EQ(file.status.code, kInvalidNumericFormat);
  EXPECT_EQ(file.status.dosPath, "VARNO.CFG");
  ASSERT_EQ(file.names.size(), 2u);
  EXPECT_EQ(file.names[1].view(), "TWO");
}

TEST_F(ReadConfigFile, KeepsTheFirst1024NamesAndCountsTheRest) {
  struct Case {
    int names;
    size_t kept;
    uint64_t leftOut;
  };
  // Counts just below, at and just past the limit, then far past it: 5000 names keep 1024 and
  // leave out 5000 - 1024 = 3976.
  for (Case c : {Case{1023, 1023, 0}, Case{1024, 1024, 0}, Case{1025, 1024, 1}, Case{5000, 1024, 3976}}) {
    dir_.write("VARNO.CFG", bbs::configBytes("A", "B", "5", numberedNames(c.names)));
    ConfigFile file = readConfigFile(ConfigScope::kNames);
    EXPECT_TRUE(file.status.ok()) << c.names;
    EXPECT_EQ(file.names.size(), c.kept) << c.names;
    EXPECT_EQ(file.namesLeftOut, c.leftOut) << c.names;
    EXPECT_EQ(file.names.back().view(), "N" + std::to_string(c.kept)) << c.names;
  }
}

TEST_F(ReadConfigFile, SettingsAloneStopAfterLineThree) {
  dir_.write("VARNO.CFG", bbs::configBytes("C:\\DATA\\", "C:\\BULL\\", "7", numberedNames(2000)));
  ConfigFile file = readConfigFile(ConfigScope::kSettings);
  EXPECT_TRUE(file.opened);
  EXPECT_TRUE(file.status.ok());
  EXPECT_EQ(file.settings.dataPath.view(), "C:\\DATA\\");
  EXPECT_EQ(file.settings.bulletinPath.view(), "C:\\BULL\\");
  EXPECT_EQ(file.settings.topCount, 7);
  EXPECT_TRUE(file.names.empty());
  EXPECT_EQ(file.namesLeftOut, 0u);
}

// Lines far longer than a block, and a CR LF split between two blocks, come
// through whole; the bytes after Ctrl-Z are not read.
TEST_F(ReadConfigFile, NameLinesComeWholeAcrossBlocks) {
  const std::string longLine(70000, 'L');
  for (size_t pad : {0, 1, 2}) {
    // The three settings lines take 9 bytes, so with pad 0 the CR is at offset 16383 and its LF at
    // 16384. Pads 1 and 2 move the pair on by one and two bytes.
    std::string header = "A\r\nB\r\n1\r\n" + std::string(16384 - 9 - 1 + pad, 'P');  // CR at the block's end
    dir_.write("VARNO.CFG", header + "\r\n" + longLine + "\r\nX\x1aY\r\nZ");
    std::vector<std::string> lines;
    ConfigFile file = readConfigFile(ConfigScope::kNames, "VARNO.CFG", [&](std::string_view piece, bool starts) {
      // A line may arrive in several pieces. Only its first has starts set, which must open the
      // entry before lines.back() is used.
      if (starts) lines.emplace_back();
      lines.back() += piece;
    });
    EXPECT_TRUE(file.status.ok());
    EXPECT_TRUE(file.names.empty()) << "lines handed over are not kept as names";
    // substr(9) drops the settings lines, which are not handed over. The last line ends at Ctrl-Z,
    // so neither Y nor Z appears.
    std::vector<std::string> expected{header.substr(9), longLine, "X"};
    EXPECT_EQ(lines, expected) << pad;
  }
}

}  // namespace

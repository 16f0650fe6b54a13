// The drive's root as both programs see it: a path from the root is on C:,
// a drive without a directory of its own does not exist, and ".." never
// leaves the drive.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

class DriveRoot : public testing::Test {
 protected:
  void SetUp() override {
    board.write("BBS/DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
    board.write("BBS/DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500));
    board.makeDirectory("BBS/MISC");
  }
  bbs::ProcessResult run(const char* program, const std::string& input = "") {
    bbs::ProcessOptions options;
    options.directory = board / "BBS";
    options.input = input;
    options.environment = {{"VARNO_DRIVE_C", board.path()}};
    options.unset = {"VARNO_DRIVE_D"};
    options.timeoutSeconds = 10;
    return bbs::runProgram(program, options);
  }
  void configure(const std::string& bulletinPath) {
    board.write("BBS/VARNO.CFG", bbs::configBytes("\\BBS\\DATA\\", bulletinPath, "10", {"GAMES"}));
  }
  bbs::TempDir board;
};

TEST_F(DriveRoot, TheBulletinGoesWhereDOSWouldPutIt) {
  const struct {
    const char* bulletinPath;
    const char* written;  // below drive C:'s directory
  } cases[] = {
      {"\\", "VARNO.ASC"},
      {"\\BBS\\MISC\\", "BBS/MISC/VARNO.ASC"},
      {"C:\\..\\..\\BBS\\MISC\\", "BBS/MISC/VARNO.ASC"},
      {"\\BBS\\..\\..\\", "VARNO.ASC"},
      {"C:..\\BBS\\MISC\\", "BBS/MISC/VARNO.ASC"},
  };
  bool hostRootHadOne = access("/VARNO.ASC", F_OK) == 0;
  for (const auto& c : cases) {
    configure(c.bulletinPath);
    bbs::ProcessResult result = run("varno");
    EXPECT_EQ(result.exitStatus, 0) << c.bulletinPath << ": " << result.err;
    EXPECT_NE(board.read(c.written).find("DOOM.ZIP"), std::string::npos) << c.bulletinPath;
    std::remove((board / c.written).c_str());
  }
  if (!hostRootHadOne) {
    EXPECT_NE(access("/VARNO.ASC", F_OK), 0) << "written on the host's root";
  }
}

TEST_F(DriveRoot, ADriveWithoutItsDirectoryIsAPathNotFound) {
  configure("D:\\");
  bbs::ProcessResult result = run("varno");
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.err.find("error 3 (path not found): D:\\VARNO.ASC"), std::string::npos) << result.err;
  board.write("BBS/VARNO.CFG", bbs::configBytes("E:\\DATA\\", "\\", "10", {"GAMES"}));
  result = run("varno");
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_NE(result.err.find("E:\\DATA\\FBASES.DAT"), std::string::npos) << result.err;
}

// varnocfg's probe agrees: "\" is confirmed on C:, "D:\" is an invalid path,
// and a bulletin path of "\" saved by it is where varno then writes.
TEST_F(DriveRoot, TheConfigurationProgramProbesTheSameDrives) {
  // The menu is drawn again after an entry, so what the probe said shows in
  // what S saves: only a confirmed path is taken.
  board.write("BBS/VARNO.CFG", bbs::configBytes("\\BBS\\DATA\\", "MISC\\", "10", {"GAMES"}));
  bbs::ProcessResult invalid = run("varnocfg", "BD:\\\rS");
  ASSERT_EQ(invalid.exitStatus, 0) << invalid.err;
  EXPECT_EQ(board.read("BBS/VARNO.CFG"), bbs::configBytes("\\BBS\\DATA\\", "MISC\\", "10", {"GAMES"}));
  bbs::ProcessResult saved = run("varnocfg", "B\rS");
  ASSERT_EQ(saved.exitStatus, 0) << saved.err;
  EXPECT_EQ(board.read("BBS/VARNO.CFG"), bbs::configBytes("\\BBS\\DATA\\", "\\", "10", {"GAMES"}));
  bbs::ProcessResult result = run("varno");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(board.read("VARNO.ASC").find("DOOM.ZIP"), std::string::npos);
}

// What --help tells of the drives is what the cases above show: C: alone
// falls back to /, another drive without its directory does not exist, a
// path from the root is on C: and ".." stops at the drive's root.
TEST_F(DriveRoot, TheHelpTellsTheSameDrives) {
  const char* told[] = {
      "c: is / when varno_drive_c is not set or empty",
      "any other drive without its variable does not exist (path not found)",
      "a path from the root without a drive (\\, \\misc\\) is on c:",
      ".. at a drive's root stays there",
  };
  for (const char* program : {"varno", "varnocfg", "varnoview"}) {
    bbs::ProcessOptions options;
    options.arguments = {"--help"};
    bbs::ProcessResult help = bbs::runProgram(program, options);
    ASSERT_EQ(help.exitStatus, 0) << program;
    std::string text;
    for (char c : help.out) text += c == '\n' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* words : told) {
      EXPECT_NE(text.find(words), std::string::npos) << program << " --help lacks: " << words;
    }
    EXPECT_EQ(text.find("or / when it is not set"), std::string::npos) << program << " --help maps every drive to /";
  }
}

// A bulletin with a second name (the BBS's own text file): both names show
// the new bulletin, which is the same file as before.
TEST_F(DriveRoot, AHardLinkedBulletinIsRewrittenInPlace) {
  configure("\\BBS\\MISC\\");
  board.write("BBS/MISC/VARNO.ASC", "old");
  board.makeDirectory("TEXT");
  ASSERT_EQ(link((board / "BBS/MISC/VARNO.ASC").c_str(), (board / "TEXT/BULLETIN.ASC").c_str()), 0);
  chmod((board / "BBS/MISC/VARNO.ASC").c_str(), 0640);
  bbs::ProcessResult result = run("varno");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(board.read("TEXT/BULLETIN.ASC").find("DOOM.ZIP"), std::string::npos);
  EXPECT_EQ(board.read("TEXT/BULLETIN.ASC"), board.read("BBS/MISC/VARNO.ASC"));
  struct stat one, other;
  ASSERT_EQ(stat((board / "BBS/MISC/VARNO.ASC").c_str(), &one), 0);
  ASSERT_EQ(stat((board / "TEXT/BULLETIN.ASC").c_str(), &other), 0);
  EXPECT_EQ(one.st_ino, other.st_ino);
  EXPECT_EQ(one.st_nlink, 2u);
  EXPECT_EQ(one.st_mode & 07777, 0640u);
  EXPECT_EQ(board.list("BBS/MISC"), std::vector<std::string>{"VARNO.ASC"});
}

}  // namespace

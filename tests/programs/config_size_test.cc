// VARNO.CFG of any size costs both programs the memory of an ordinary run:
// the file is read as a stream and only the settings and the first 1024
// names are kept. A sparse file of 256 MiB (one endless name line of NUL
// bytes, which costs no disk) stands for a huge or never-ending file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

constexpr off_t kHugeSize = off_t{1} << 28;
constexpr long kAllowedGrowthKb = 1024;

struct SizeCase {
  const char* name;
  const char* program;
  std::string keys;  // varnocfg's input
};

class ConfigSize : public testing::TestWithParam<SizeCase> {
 protected:
  void SetUp() override {
    bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
    bbs.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM.ZIP", 500));
    bbs.makeDirectory("MISC");
  }
  bbs::ProcessResult run() {
    bbs::ProcessOptions options;
    options.directory = bbs.path();
    options.unset = {"VARNO_DRIVE_C", "TERM"};
    options.input = GetParam().keys;
    // 256 MiB read through a sanitizer's build, beside other tests, takes
    // its time.
    options.timeoutSeconds = 100;
    return bbs::runProgram(GetParam().program, options);
  }
  // The settings and a name, then NUL bytes up to 256 MiB: a hole, not data.
  bool makeHuge(const std::string& config) {
    bbs.write("VARNO.CFG", config);
    int fd = ::open((bbs / "VARNO.CFG").c_str(), O_WRONLY);
    bool made = fd >= 0 && ftruncate(fd, kHugeSize) == 0;
    if (fd >= 0) ::close(fd);
    return made;
  }
  bbs::TempDir bbs;
};

TEST_P(ConfigSize, HugeFileCostsNoMoreThanAnOrdinaryOne) {
  const std::string config = bbs::configBytes("DATA\\", "MISC\\", "10", {"GAMES"}) + "\r\n";
  bbs.write("VARNO.CFG", config);
  bbs::ProcessResult ordinary = run();
  ASSERT_EQ(ordinary.exitStatus, 0) << ordinary.err;
  const std::string bulletin = bbs.read("MISC/VARNO.ASC");
  if (!makeHuge(config)) GTEST_SKIP() << "this file system cannot make a sparse file of 256 MiB";
  bbs::ProcessResult huge = run();
  EXPECT_EQ(huge.exitStatus, 0) << huge.err;
  EXPECT_FALSE(huge.timedOut);
  EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), bulletin) << "the NUL line is one more name, which selects nothing";
  EXPECT_LE(huge.peakMemoryKb, ordinary.peakMemoryKb + kAllowedGrowthKb)
      << "ordinary run " << ordinary.peakMemoryKb << " KiB, 256 MiB VARNO.CFG " << huge.peakMemoryKb << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Programs, ConfigSize,
                         testing::Values(SizeCase{"Generator", "varno", ""},
                                         SizeCase{"AreaList", "varnocfg", "d\x1bq"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

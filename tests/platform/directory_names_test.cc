// The listings kept for lookups without regard to case: read once, read again
// when the directory changes, never a wrong or a missed name.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/path_walk.h"
#include "platform/status.h"
#include "tests/helpers/temp_dir.h"

namespace {

class DirectoryNames : public testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNO_DRIVE_C", dir_.path().c_str(), 1);
    dir_.write("data/Games.DIR", "");
  }
  void TearDown() override { unsetenv("VARNO_DRIVE_C"); }

  // The host path below the temporary directory, or "" when it is missing.
  std::string mapped(const std::string& dosPath) const {
    std::string host;
    if (!mapDosPath(dosPath, &host).ok()) return "";
    return host.substr(dir_.path().size() + 1);
  }
  // Sets the directory's modification time an hour back, as that of a
  // directory nobody has touched for a while. Its nanoseconds differ from
  // test to test: the listings are kept by device and inode, which a
  // directory of an earlier test, removed since, may have had, with a time
  // aged in the same second.
  void ageDirectory(const std::string& relative) const {
    static long nanoseconds = 0;
    timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, ++nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / relative).c_str(), times, 0), 0);
  }
  timespec changed(const std::string& relative) const {
    struct stat info;
    stat((dir_ / relative).c_str(), &info);
    return info.st_mtim;
  }

  bbs::TempDir dir_;
};

TEST_F(DirectoryNames, NamesMadeOrRemovedSinceTheListingAreSeen) {
  // The directory was just made: its listing has not settled.
  EXPECT_EQ(mapped("C:\\DATA\\GAMES.DIR"), "data/Games.DIR");
  dir_.write("data/new.Dir", "");
  EXPECT_EQ(mapped("C:\\DATA\\NEW.DIR"), "data/new.Dir");
  std::remove((dir_ / "data/Games.DIR").c_str());
  dir_.write("data/gAMES.dir", "");
  EXPECT_EQ(mapped("C:\\DATA\\GAMES.DIR"), "data/gAMES.dir");
  std::remove((dir_ / "data/gAMES.dir").c_str());
  EXPECT_EQ(mapped("C:\\DATA\\GAMES.DIR"), "");
}

TEST_F(DirectoryNames, ASettledListingIsReadAgainOnlyWhenTheDirectoryChanges) {
  ageDirectory("data");
  EXPECT_EQ(mapped("C:\\DATA\\GAMES.DIR"), "data/Games.DIR");
  // A change that keeps the modification time (as one within the same tick
  // of a coarse clock would) is not seen: the kept listing answers.
  timespec before = changed("data");
  dir_.write("data/kept.dir", "");
  timespec times[2] = {{0, UTIME_OMIT}, before};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "data").c_str(), times, 0), 0);
  EXPECT_EQ(mapped("C:\\DATA\\KEPT.DIR"), "");
  // Any change of the time, as every new name makes, reads it again.
  dir_.write("data/more.dir", "");
  EXPECT_EQ(mapped("C:\\DATA\\KEPT.DIR"), "data/kept.dir");
  EXPECT_EQ(mapped("C:\\DATA\\MORE.DIR"), "data/more.dir");
  // An exact name needs no listing at all.
  EXPECT_EQ(mapped("C:\\DATA\\more.dir"), "data/more.dir");
}

TEST_F(DirectoryNames, ALookupInAListedDirectoryStillPutsTheExactNameFirst) {
  dir_.write("data/Twice.DAT", "");
  dir_.write("data/TWICE.DAT", "");
  ageDirectory("data");
  EXPECT_EQ(mapped("C:\\DATA\\games.dir"), "data/Games.DIR");  // now listed
  EXPECT_EQ(mapped("C:\\DATA\\Twice.DAT"), "data/Twice.DAT");
  EXPECT_EQ(mapped("C:\\DATA\\twice.dat"), "data/TWICE.DAT");
  EXPECT_EQ(mapped("C:\\DATA\\Games.DIR"), "data/Games.DIR");
  // The one spelling the listing holds is gone: the name as given wins.
  ASSERT_EQ(std::rename((dir_ / "data/Games.DIR").c_str(), (dir_ / "data/GAMES.DIR").c_str()), 0);
  EXPECT_EQ(mapped("C:\\DATA\\GAMES.DIR"), "data/GAMES.DIR");
  EXPECT_EQ(mapped("C:\\DATA\\games.DIR"), "data/GAMES.DIR");
}

TEST_F(DirectoryNames, OnlyTheTwentySixLettersHaveAnotherCase) {
  // Characters 32 apart that are no letters, and bytes above 127, must
  // match only themselves, in names of every length around eight bytes.
  dir_.write("odd/x{y}.dat", "");
  dir_.write("odd/@z`", "");
  dir_.write("odd/caf\xE9.txt", "");
  dir_.write("odd/longer{name}.text", "");
  ageDirectory("odd");
  EXPECT_EQ(mapped("C:\\ODD\\X{Y}.DAT"), "odd/x{y}.dat");
  EXPECT_EQ(mapped("C:\\ODD\\X[Y].DAT"), "");
  EXPECT_EQ(mapped("C:\\ODD\\@Z`"), "odd/@z`");
  EXPECT_EQ(mapped("C:\\ODD\\`Z@"), "");
  EXPECT_EQ(mapped("C:\\ODD\\CAF\xE9.TXT"), "odd/caf\xE9.txt");
  EXPECT_EQ(mapped("C:\\ODD\\CAF\xC9.TXT"), "");
  EXPECT_EQ(mapped("C:\\ODD\\LONGER{NAME}.TEXT"), "odd/longer{name}.text");
  EXPECT_EQ(mapped("C:\\ODD\\LONGER[NAME].TEXT"), "");
}

TEST_F(DirectoryNames, ACrowdedDirectoryFindsEveryNameAndTheFirstOfEachSpelling) {
  for (int i = 0; i < 1500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "crowd/f%04d.Dat", i);
    dir_.write(name, "");
  }
  dir_.write("crowd/F0007.dat", "");  // sorts before f0007.Dat
  dir_.write("crowd/f0008.dat", "");  // sorts after f0008.Dat
  ageDirectory("crowd");
  for (int i = 0; i < 1500; i += 7) {
    char dos[32], host[32];
    std::snprintf(dos, sizeof dos, "C:\\CROWD\\F%04d.DAT", i);
    std::snprintf(host, sizeof host, i == 7 ? "crowd/F%04d.dat" : "crowd/f%04d.Dat", i);
    EXPECT_EQ(mapped(dos), host) << dos;
  }
  EXPECT_EQ(mapped("C:\\CROWD\\F0008.DAT"), "crowd/f0008.Dat");
  EXPECT_EQ(mapped("C:\\CROWD\\F1500.DAT"), "");
  EXPECT_EQ(mapped("C:\\CROWD\\F000.DAT"), "");
}

}  // namespace

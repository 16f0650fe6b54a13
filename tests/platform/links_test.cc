// Symbolic links on the way to the files the programs open and replace, and
// the file types they accept: links followed to their final target, root's
// rule for another user's link, and every file read a regular file.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/records.h"
#include "platform/record_file.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "tests/helpers/child.h"
#include "tests/helpers/temp_dir.h"

namespace {

uid_t nobody() { return bbs::unprivilegedUser(); }

class Links : public testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNO_DRIVE_C", dir_.path().c_str(), 1);
    dir_.write("text/BULLETIN.ASC", "old bulletin");
    dir_.write("data/FBASES.DAT", std::string(kAreaRecordSize, 'a'));
    dir_.makeDirectory("misc");
  }
  void TearDown() override { unsetenv("VARNO_DRIVE_C"); }

  void link(const std::string& relative, const std::string& target, uid_t owner = 0) const {
    ASSERT_EQ(symlink(target.c_str(), (dir_ / relative).c_str()), 0) << relative;
    if (owner != 0) {
      ASSERT_EQ(lchown((dir_ / relative).c_str(), owner, owner), 0);
    }
  }
  void own(const std::string& relative, uid_t owner) const {
    ASSERT_EQ(lchown((dir_ / relative).c_str(), owner, owner), 0);
  }
  std::string linkText(const std::string& relative) const {
    char text[256] = {};
    return readlink((dir_ / relative).c_str(), text, sizeof text - 1) > 0 ? text : "";
  }

  bbs::TempDir dir_;
  bbs::InDirectory here_{dir_.path()};
};

// The link stays and the file it leads to gets the new bytes, in that
// file's own directory: relative links, chains, a link to a directory on
// the way, and one to a file not made yet.
TEST_F(Links, AReplacementFollowsLinksToTheirFinalTarget) {
  const struct {
    const char* link;
    const char* to;
    const char* dosPath;
    const char* written;
  } cases[] = {
      {"misc/VARNO.ASC", "../text/BULLETIN.ASC", "C:\\MISC\\VARNO.ASC", "text/BULLETIN.ASC"},
      {"misc/CHAIN.ASC", "VARNO.ASC", "C:\\MISC\\CHAIN.ASC", "text/BULLETIN.ASC"},
      {"bull", "text", "C:\\BULL\\BULLETIN.ASC", "text/BULLETIN.ASC"},
      {"misc/FIRST.ASC", "../text/NEW.ASC", "C:\\MISC\\FIRST.ASC", "text/NEW.ASC"},
  };
  for (const auto& c : cases) {
    link(c.link, c.to);
    ASSERT_TRUE(replaceFile(c.dosPath, std::string("by ") + c.link).ok()) << c.link;
    EXPECT_EQ(dir_.read(c.written), std::string("by ") + c.link);
    EXPECT_EQ(linkText(c.link), c.to);
  }
  EXPECT_EQ(dir_.list("text"), (std::vector<std::string>{"BULLETIN.ASC", "NEW.ASC"}));
  EXPECT_EQ(dir_.list("misc"), (std::vector<std::string>{"CHAIN.ASC", "FIRST.ASC", "VARNO.ASC"}));
}

TEST_F(Links, ALinkLoopIsAPathNotFound) {
  link("misc/A.ASC", "B.ASC");
  link("misc/B.ASC", "A.ASC");
  EXPECT_EQ(replaceFile("C:\\MISC\\A.ASC", "new").code, kPathNotFound);
  std::string contents;
  EXPECT_EQ(readTextFile("C:\\MISC\\A.ASC", &contents).code, kPathNotFound);
  EXPECT_EQ(dir_.list("misc"), (std::vector<std::string>{"A.ASC", "B.ASC"}));
}

// What is no regular file is neither read nor replaced: 5 before a byte
// moves, the device or FIFO untouched, and no hang on a FIFO. NUL itself is
// the one device.
TEST_F(Links, OnlyRegularFilesAreReadOrReplaced) {
  ASSERT_EQ(mkfifo((dir_ / "misc/fifo").c_str(), 0666), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir_ / "misc/sock";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const char* targets[] = {"/dev/null", "/dev/zero", "/dev/urandom", "fifo", "sock", "../text"};
  for (const char* target : targets) {
    link("misc/X.DAT", target);
    int result = bbs::inChild([] {
      std::string contents = "kept";
      bool opened = true;
      if (readTextFile("C:\\MISC\\X.DAT", &contents, &opened).code != kAccessDenied || opened) return 91;
      if (contents != "kept") return 92;
      RecordFile file;
      if (file.open("C:\\MISC\\X.DAT", kAreaRecordSize).code != kAccessDenied) return 93;
      if (probeFile("C:\\MISC\\X.DAT")) return 94;
      return replaceFile("C:\\MISC\\X.DAT", "new").code;
    });
    EXPECT_EQ(result, kAccessDenied) << target;
    std::remove((dir_ / "misc/X.DAT").c_str());
  }
  close(sock);
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_TRUE(probeFile("C:\\MISC\\NUL"));
  EXPECT_EQ(dir_.list("misc"), (std::vector<std::string>{"fifo", "sock"}));
}

// Root's rule ------------------------------------------------------------------

struct RuleCase {
  const char* name;
  bool linkByNobody;    // else root's
  bool targetNobodys;   // else root's
  bool followed;
};

class RootsRule : public Links, public testing::WithParamInterface<RuleCase> {};

// A link is followed by root when root owns it or its owner owns what it
// points to; the error line then names the link.
TEST_P(RootsRule, ForReadingAndReplacing) {
  if (nobody() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to give links to another user";
  const RuleCase& c = GetParam();
  dir_.write("text/SECRET.DAT", std::string(kAreaRecordSize, 's'));
  if (c.targetNobodys) own("text/SECRET.DAT", nobody());
  std::string owner = c.linkByNobody ? "nobody" : "root";
  struct Way {
    const char* link;
    const char* to;
    const char* dosPath;
  } ways[] = {{"data/GAMES.DIR", "../text/SECRET.DAT", "C:\\DATA\\GAMES.DIR"},
              {"stage", "text", "C:\\STAGE\\SECRET.DAT"}};
  for (const Way& way : ways) {
    if (std::string(way.link) == "stage" && c.targetNobodys) own("text", nobody());
    link(way.link, way.to, c.linkByNobody ? nobody() : 0);
    std::string contents;
    Status read = readTextFile(way.dosPath, &contents);
    RecordFile records;
    Status opened = records.open(way.dosPath, kAreaRecordSize);
    records.close();
    Status replaced = replaceFile(way.dosPath, "replaced");
    if (c.followed) {
      EXPECT_TRUE(read.ok() && opened.ok() && replaced.ok()) << way.link;
      EXPECT_EQ(contents, std::string(kAreaRecordSize, 's'));
      EXPECT_EQ(dir_.read("text/SECRET.DAT"), "replaced");
    } else {
      for (const Status& status : {read, opened, replaced}) {
        EXPECT_EQ(status.code, kAccessDenied) << way.link;
        EXPECT_EQ(status.hostPath, dir_ / way.link) << "the line names the link";
      }
      EXPECT_EQ(contents, "");
      EXPECT_EQ(dir_.read("text/SECRET.DAT"), std::string(kAreaRecordSize, 's'));
    }
    EXPECT_EQ(linkText(way.link), way.to);
    std::remove((dir_ / way.link).c_str());
    dir_.write("text/SECRET.DAT", std::string(kAreaRecordSize, 's'));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RootsRule,
                         testing::Values(RuleCase{"RootsLinkToRootsFile", false, false, true},
                                         RuleCase{"RootsLinkToAnotherUsersFile", false, true, true},
                                         RuleCase{"AnotherUsersLinkToTheirOwnFile", true, true, true},
                                         RuleCase{"AnotherUsersLinkToRootsFile", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain is as good as its worst link; a link to nothing yet is trusted
// only from root, since nobody owns what it points to.
TEST_F(Links, RootChecksEveryLinkOfAChain) {
  if (nobody() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to give links to another user";
  link("misc/PLANTED.ASC", "../text/BULLETIN.ASC", nobody());
  link("misc/VARNO.ASC", "PLANTED.ASC");
  Status status = replaceFile("C:\\MISC\\VARNO.ASC", "new");
  EXPECT_EQ(status.code, kAccessDenied);
  EXPECT_EQ(status.hostPath, dir_ / "misc/PLANTED.ASC");
  link("misc/NEXT.ASC", "../text/NEXT.ASC", nobody());
  EXPECT_EQ(replaceFile("C:\\MISC\\NEXT.ASC", "new").code, kAccessDenied);
  link("misc/ROOTS.ASC", "../text/ROOTS.ASC");
  EXPECT_TRUE(replaceFile("C:\\MISC\\ROOTS.ASC", "new").ok());
  EXPECT_EQ(dir_.list("text"), (std::vector<std::string>{"BULLETIN.ASC", "ROOTS.ASC"}));
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), "old bulletin");
}

// An ordinary user's run follows links as before, whoever owns them.
TEST_F(Links, AnOrdinaryUserFollowsEveryLink) {
  if (nobody() == static_cast<uid_t>(-1)) GTEST_SKIP() << "needs root to drop to another user";
  link("misc/VARNO.ASC", "../text/BULLETIN.ASC");  // root's link to the user's file
  dir_.openToEveryone();
  int result = bbs::inChild([] {
    if (!bbs::becomeUnprivileged()) return 90;
    std::string contents;
    if (!readTextFile("C:\\MISC\\VARNO.ASC", &contents).ok() || contents != "old bulletin") return 91;
    return replaceFile("C:\\MISC\\VARNO.ASC", "new").code;
  });
  EXPECT_EQ(result, kOk);
  EXPECT_EQ(dir_.read("text/BULLETIN.ASC"), "new");
  EXPECT_EQ(linkText("misc/VARNO.ASC"), "../text/BULLETIN.ASC");
}

}  // namespace

// What `make install DESTDIR=...` lays out under /usr/local: the programs,
// their manual pages, the guide and the package's systemd units, which
// systemd itself must take with the program where it was installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// Each test gets an installation of its own: SetUp runs the build tree's install step into a fresh
// temporary directory, and the bodies inspect or change that tree through dest. A skip or a failed
// ASSERT in SetUp keeps the body from running, so bodies can rely on a finished installation.
class InstallLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cmake = bbs::onPath("cmake");
    if (cmake.empty()) GTEST_SKIP() << "cmake is not on PATH: the installation is not checked";
    if (access(VARNO_BIN_DIR, W_OK) != 0) {
      GTEST_SKIP() << "the build directory is another user's (cmake --install writes its "
                      "manifest there): the installation is not checked";
    }
    bbs::ProcessOptions options;
    options.arguments = {"--install", VARNO_BIN_DIR, "--prefix", "/usr/local"};
    // DESTDIR goes in front of the prefix: /usr/local/bin/varno lands in dest as
    // usr/local/bin/varno, and this machine's own /usr/local stays untouched.
    options.environment = {{"DESTDIR", dest.path()}};
    options.timeoutSeconds = 60;
    bbs::ProcessResult run = bbs::runProgram(cmake, options);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  }

  bbs::TempDir dest;
};

TEST_F(InstallLayout, PutsTheUnitsWhereSystemdLooks) {
  const char* files[] = {
      "usr/local/bin/varno",
      "usr/local/bin/varnocfg",
      "usr/local/bin/varnoview",
      "usr/local/share/man/man1/varnoview.1.gz",
      "usr/local/share/man/man5/varno.cfg.5.gz",
      "usr/local/share/doc/varno/copyright",
      "usr/local/share/doc/varno/changelog.gz",
      "usr/local/share/doc/varno/guide.md",
      "usr/local/share/doc/varno/varno.default",
      "usr/local/lib/systemd/system/varno.service",
      "usr/local/lib/systemd/system/varno.timer",
  };
  for (const char* file : files) EXPECT_TRUE(dest.exists(file)) << file;
  std::string source = std::string(VARNO_SOURCE_DIR) + "/debian/";
  EXPECT_EQ(dest.read("usr/local/lib/systemd/system/varno.timer"), bbs::readFile(source + "varno.timer"));
  std::string service = bbs::readFile(source + "varno.service");
  // The installed service may differ from the source in this one line only. 26 is the length of
  // the searched text with both its line ends, which tie the match to a whole line. If the source
  // has no such line, find gives npos and replace throws, which fails the test.
  service.replace(service.find("\nExecStart=/usr/bin/varno\n"), 26, "\nExecStart=/usr/local/bin/varno\n");
  EXPECT_EQ(dest.read("usr/local/lib/systemd/system/varno.service"), service);
}

// make uninstall takes away every file the installation laid out and
// VARNO's own directories, and nothing that was there beside them.
TEST_F(InstallLayout, UninstallRemovesExactlyWhatInstallLaidOut) {
  // Written after the installation, one in a directory shared with the installed programs and one
  // beside the package's own, so that removing too much shows.
  dest.write("usr/local/bin/other", "another program's");
  dest.write("usr/local/share/doc/other/README", "another package's");
  bbs::ProcessOptions options;
  options.arguments = {std::string(VARNO_SOURCE_DIR) + "/tools/uninstall.sh", VARNO_BIN_DIR, "/usr/local"};
  options.environment = {{"DESTDIR", dest.path()}};
  options.timeoutSeconds = 60;
  bbs::ProcessResult run = bbs::runProgram("/bin/bash", options);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  for (const char* gone : {"usr/local/bin/varno", "usr/local/bin/varnocfg", "usr/local/bin/varnoview",
                           "usr/local/share/man/man1/varno.1.gz", "usr/local/share/man/man5/varno.cfg.5.gz",
                           "usr/local/share/doc/varno", "usr/local/lib/systemd/system/varno.service",
                           "usr/local/lib/systemd/system/varno.timer"}) {
    EXPECT_FALSE(dest.exists(gone)) << gone;
  }
  EXPECT_EQ(dest.read("usr/local/bin/other"), "another program's");
  EXPECT_EQ(dest.read("usr/local/share/doc/other/README"), "another package's");
  // A shared directory stays even when the test put nothing of its own there.
  EXPECT_TRUE(dest.exists("usr/local/share/man/man1"));
}

// systemd-analyze reads the units as systemd would in the installed root,
// with this machine's own units beside them (the targets they name).
TEST_F(InstallLayout, SystemdTakesTheInstalledUnits) {
  std::string analyze = bbs::onPath("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not on PATH: the units are not checked";
  if (access("/usr/lib/systemd/system/timers.target", R_OK) != 0) {
    GTEST_SKIP() << "this machine has no systemd units to verify the installed ones against";
  }
  bbs::ProcessOptions copy;
  // With --root, systemd-analyze looks for units below dest only, so the machine's are copied in
  // first. "sh" fills $0 and the path arrives as $1, which spares quoting it inside the script.
  copy.arguments = {"-c", "mkdir -p \"$1/usr/lib/systemd\" && cp -a /usr/lib/systemd/system \"$1/usr/lib/systemd/\"",
                    "sh", dest.path()};
  ASSERT_EQ(bbs::runProgram("/bin/sh", copy).exitStatus, 0);
  bbs::ProcessOptions options;
  options.arguments = {"verify", "--man=no", "--root=" + dest.path(), "varno.service", "varno.timer"};
  options.timeoutSeconds = 60;
  bbs::ProcessResult verify = bbs::runProgram(analyze, options);
  EXPECT_EQ(verify.exitStatus, 0) << verify.out << verify.err;
  // verify can print a warning and still exit with 0, so its error output must be empty too.
  EXPECT_EQ(verify.err, "");
}

}  // namespace

// What `make install DESTDIR=...` (and the .deb, built from the same rules)
// lays out: the programs, their manual pages, the guide and the example
// systemd units, which systemd itself must take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// Each test starts from a freshly staged installation: SetUp runs the real cmake --install with
// DESTDIR pointing at a scratch directory, and the tests look at the tree below it. A skip or a
// failed ASSERT in SetUp keeps the test body from running, so the bodies may take a finished
// installation for granted. The uninstall test hands the same DESTDIR and prefix to the script,
// and the systemd test verifies copies of the installed units.
class InstallLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cmake = bbs::onPath("cmake");
    if (cmake.empty()) GTEST_SKIP() << "cmake is not on PATH: the installation is not checked";
    if (access(VARNO_BIN_DIR, W_OK) != 0) {
      GTEST_SKIP() << "the build directory is another user's (cmake --install writes its "
                      "manifest there): the installation is not checked";
    }
    // DESTDIR goes in front of the prefix, so /usr/bin/varno lands in dest/usr/bin/varno and the
    // host's own /usr stays untouched.
    bbs::ProcessOptions options;
    options.arguments = {"--install", VARNO_BIN_DIR, "--prefix", "/usr"};
    options.environment = {{"DESTDIR", dest.path()}};
    options.timeoutSeconds = 60;
    bbs::ProcessResult run = bbs::runProgram(cmake, options);
    ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  }

  bbs::TempDir dest;
};

TEST_F(InstallLayout, PutsTheExamplesBesideTheGuide) {
  const char* files[] = {
      "usr/bin/varno",
      "usr/bin/varnocfg",
      "usr/bin/varnoview",
      "usr/share/man/man1/varnoview.1.gz",
      "usr/share/man/man5/varno.cfg.5.gz",
      "usr/share/doc/varno/copyright",
      "usr/share/doc/varno/changelog.gz",
      "usr/share/doc/varno/guide.md",
      "usr/share/doc/varno/examples/varno.service",
      "usr/share/doc/varno/examples/varno.timer",
  };
  for (const char* file : files) EXPECT_TRUE(dest.exists(file)) << file;
  EXPECT_EQ(dest.read("usr/share/doc/varno/examples/varno.timer"),
            bbs::readFile(std::string(VARNO_SOURCE_DIR) + "/docs/examples/varno.timer"));
}

// make uninstall takes away every file the installation laid out and
// VARNO's own directories, and nothing that was there beside them.
TEST_F(InstallLayout, UninstallRemovesExactlyWhatInstallLaidOut) {
  // Two bystanders: one in a directory shared with VARNO's programs, one beside its documentation
  // directory. A script that cleared whole directories would take them too.
  dest.write("usr/bin/other", "another program's");
  dest.write("usr/share/doc/other/README", "another package's");
  bbs::ProcessOptions options;
  options.arguments = {std::string(VARNO_SOURCE_DIR) + "/tools/uninstall.sh", VARNO_BIN_DIR, "/usr"};
  options.environment = {{"DESTDIR", dest.path()}};
  options.timeoutSeconds = 60;
  bbs::ProcessResult run = bbs::runProgram("/bin/bash", options);
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  for (const char* gone : {"usr/bin/varno", "usr/bin/varnocfg", "usr/bin/varnoview",
                           "usr/share/man/man1/varno.1.gz", "usr/share/man/man5/varno.cfg.5.gz",
                           "usr/share/doc/varno"}) {
    EXPECT_FALSE(dest.exists(gone)) << gone;
  }
  EXPECT_EQ(dest.read("usr/bin/other"), "another program's");
  EXPECT_EQ(dest.read("usr/share/doc/other/README"), "another package's");
  // man1 belongs to the system, not to VARNO, so it must outlive the pages removed from it.
  EXPECT_TRUE(dest.exists("usr/share/man/man1"));
}

// systemd-analyze reads the units as systemd would, with the service's
// program at the place it was installed to.
TEST_F(InstallLayout, SystemdTakesTheExampleUnits) {
  std::string analyze = bbs::onPath("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not on PATH: the units are not checked";
  std::string service = dest.read("usr/share/doc/varno/examples/varno.service");
  // The line ends on both sides make this match the whole line, not the start of a longer command.
  // They count in the 17 characters replaced below: 1 + 10 for "ExecStart=" + 5 for "varno" + 1.
  size_t start = service.find("\nExecStart=varno\n");
  ASSERT_NE(start, std::string::npos) << "the service runs varno from the search path";
  service.replace(start, 17, "\nExecStart=" + dest.path() + "/usr/bin/varno\n");
  dest.write("units/varno.service", service);
  dest.write("units/varno.timer", dest.read("usr/share/doc/varno/examples/varno.timer"));
  bbs::ProcessOptions options;
  options.arguments = {"verify", "--man=no", dest / "units/varno.service", dest / "units/varno.timer"};
  options.timeoutSeconds = 60;
  bbs::ProcessResult verify = bbs::runProgram(analyze, options);
  EXPECT_EQ(verify.exitStatus, 0) << verify.out << verify.err;
  // Complaints that do not change the exit status still show up here.
  EXPECT_EQ(verify.err, "");
}

}  // namespace

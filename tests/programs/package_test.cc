// The Debian package built from debian/ by dpkg-buildpackage, as `make
// package` builds it: what the .deb holds and how it installs its units, what
// lintian and hardening-check say of it, what systemd makes of its units, and
// that two builds of the source in two directories are the same bytes. ctest
// builds it twice first (tests/helpers/package_build.sh, a fixture), into
// VARNO_PACKAGE_DIR/one and /two.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

bbs::ProcessResult shell(const std::string& script) {
  bbs::ProcessOptions options;
  options.arguments = {"-c", script};
  options.timeoutSeconds = 110;
  return bbs::runProgram("/bin/sh", options);
}

std::string shellWord(const std::string& path) { return "'" + path + "'"; }

// The files of one build of the package, or the reason there is none.
class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VARNO_PACKAGE_DIR).empty()) {
      GTEST_SKIP() << "a sanitizer build: the package is built and checked by the optimised "
                      "build's tests (make test)";
    }
    std::string skipped = bbs::readFile(build("one") + "/SKIPPED");
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    deb_ = debIn("one");
    ASSERT_FALSE(deb_.empty()) << "no package in " << build("one")
                               << " (ctest builds it first: run the tests with ctest)";
  }

  static std::string build(const std::string& copy) { return std::string(VARNO_PACKAGE_DIR) + "/" + copy; }

  static std::string debIn(const std::string& copy) {
    bbs::ProcessResult r = shell("ls " + shellWord(build(copy)) + "/varno_*_$(dpkg --print-architecture).deb");
    return r.exitStatus == 0 ? r.out.substr(0, r.out.find('\n')) : "";
  }

  // The package's files laid out under dir/root, as dpkg would install them.
  std::string unpack() {
    std::string root = dir_ / "root";
    bbs::ProcessResult r = shell("dpkg-deb -x " + shellWord(deb_) + " " + shellWord(root));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return root;
  }

  std::string field(const std::string& name) { return shell("dpkg-deb -f " + shellWord(deb_) + " " + name).out; }
  std::string control(const std::string& member) {
    return shell("dpkg-deb --ctrl-tarfile " + shellWord(deb_) + " | tar -xOf - ./" + member).out;
  }

  std::string deb_;
  bbs::TempDir dir_;
};

TEST_F(Package, NamesTheReleaseAndHoldsWhatDebianExpects) {
  EXPECT_EQ(field("Package"), "varno\n");
  EXPECT_EQ(field("Version"), std::string(kVarnoVersion) + "\n");
  EXPECT_NE(field("Depends").find("libtinfo6"), std::string::npos) << field("Depends");
  std::istringstream description(field("Description"));
  for (std::string line; std::getline(description, line);) {
    EXPECT_LE(line.size(), 80u) << "description line too long: " << line;
  }

  std::string root = unpack();
  for (const char* file : {"usr/bin/varno", "usr/bin/varnocfg", "usr/bin/varnoview",
                           "lib/systemd/system/varno.service", "lib/systemd/system/varno.timer",
                           "etc/default/varno", "usr/share/doc/varno/guide.md.gz"}) {
    EXPECT_TRUE(dir_.exists(std::string("root/") + file)) << file;
  }
  std::string pages = shell("cd " + shellWord(root) + " && find usr/share/man -type f").out;
  EXPECT_EQ(pages.find(".1\n"), std::string::npos) << "uncompressed:\n" << pages;
  EXPECT_EQ(pages.find(".5\n"), std::string::npos) << "uncompressed:\n" << pages;
  // Debian's machine-readable form, the licence under its Debian name.
  std::string copyright = dir_.read("root/usr/share/doc/varno/copyright");
  const char* format = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
  EXPECT_EQ(copyright.rfind(format, 0), 0u) << copyright;
  EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos)
      << copyright;
}

// The units are installed as units, neither enabled nor started (the sysop
// gives the user, the directory and the drives first), and the drive mapping
// is a conffile, which an upgrade never overwrites silently.
TEST_F(Package, InstallsTheUnitsDisabledAndTheSettingsAsAConffile) {
  EXPECT_EQ(control("conffiles"), "/etc/default/varno\n");
  std::string postinst = control("postinst");
  // The timer is enabled again on an upgrade only where the sysop had
  // enabled it (the state that debian-installed asks for).
  EXPECT_NE(postinst.find("if deb-systemd-helper debian-installed 'varno.timer'; then"), std::string::npos)
      << postinst;
  EXPECT_EQ(postinst.find("deb-systemd-invoke start"), std::string::npos) << postinst;
  EXPECT_EQ(postinst.find("deb-systemd-invoke restart"), std::string::npos) << postinst;
  unpack();
  std::string service = dir_.read("root/lib/systemd/system/varno.service");
  EXPECT_NE(service.find("\nEnvironmentFile=-/etc/default/varno\n"), std::string::npos) << service;
  EXPECT_NE(service.find("\nExecStart=/usr/bin/varno\n"), std::string::npos) << service;
}

struct CompressedCase {
  const char* path;       // in the package
  const char* firstLine;  // of the text, with VERSION for the release's version
};

// gzip -9n: no file name or time in the header (bytes 3 to 7), the best
// compression (byte 8 is 2), and the text the programs' version names.
TEST_F(Package, CompressesManualPagesAndChangelogAsDebianWants) {
  std::string root = unpack();
  const CompressedCase cases[] = {
      {"usr/share/man/man1/varno.1.gz", R"(.TH VARNO 1 "2026" "VARNO VERSION" "User Commands")"},
      {"usr/share/man/man1/varnocfg.1.gz", R"(.TH VARNOCFG 1 "2026" "VARNO VERSION" "User Commands")"},
      {"usr/share/man/man1/varnoview.1.gz", R"(.TH VARNOVIEW 1 "2026" "VARNO VERSION" "User Commands")"},
      {"usr/share/man/man5/varno.cfg.5.gz", R"(.TH VARNO.CFG 5 "2026" "VARNO VERSION" "File Formats")"},
      {"usr/share/doc/varno/changelog.gz", "varno (VERSION) unstable; urgency=medium"},
  };
  for (const CompressedCase& c : cases) {
    std::string bytes = dir_.read(std::string("root/") + c.path);
    ASSERT_GE(bytes.size(), 10u) << c.path;
    EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08") << c.path << " is not gzip";
    EXPECT_EQ(bytes.substr(3, 5), std::string(5, '\0')) << c.path << " keeps a name or a time";
    EXPECT_EQ(bytes[8], 2) << c.path << " is not compressed with -9";
    std::string expected = c.firstLine;
    expected.replace(expected.find("VERSION"), 7, kVarnoVersion);
    bbs::ProcessResult text = shell("gzip -dc " + shellWord(root + "/" + c.path) + " | head -n 1");
    EXPECT_EQ(text.out, expected + "\n") << c.path;
  }
}

// The source package and the binary one, through the .changes, with the
// informational and pedantic tags shown: none is an error or a warning.
TEST_F(Package, LintianFindsNoErrorOrWarning) {
  if (bbs::onPath("lintian").empty()) GTEST_SKIP() << "lintian is not installed: the package is not checked by it";
  // lintian leaves some of its temporary files behind: in the test's own
  // directory, they go with it.
  bbs::ProcessResult r = shell("TMPDIR=" + shellWord(dir_.path()) + " lintian -I --pedantic --fail-on error,warning --tag-display-limit 0 " +
                               build("one") + "/varno_*_$(dpkg --print-architecture).changes");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
}

// Debian's checker of the programs' hardening, which prints only what fails.
// It is not asked for control-flow protection: the programs are built with
// it, but Debian 12's C start-up files do not carry it. Nor for fortified
// calls, which it finds only where a call's size is known when compiled,
// and none of these programs has one: that each compile asked for them is
// read from the build's log instead.
TEST_F(Package, ProgramsAreHardenedAsDebianBuildsThem) {
  if (bbs::onPath("hardening-check").empty()) {
    GTEST_SKIP() << "hardening-check is not installed (devscripts): the hardening is not checked";
  }
  std::string bin = unpack() + "/usr/bin/";
  bbs::ProcessResult r = shell("hardening-check --quiet --nocfprotection --nofortify " + shellWord(bin + "varno") + " " +
                               shellWord(bin + "varnocfg") + " " + shellWord(bin + "varnoview"));
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  // Every compile of the product's sources asked for fortified calls.
  std::istringstream log(bbs::readFile(build("one") + "/build.log"));
  int compiles = 0;
  for (std::string line; std::getline(log, line);) {
    if (line.find(" -c ") == std::string::npos || line.find("/tests/") != std::string::npos) continue;
    ++compiles;
    EXPECT_NE(line.find(" -D_FORTIFY_SOURCE=2 "), std::string::npos) << line;
  }
  EXPECT_GT(compiles, 0) << "no compile line in " << build("one") << "/build.log";
}

// systemd-analyze reads the units in the package's root, the program at its
// installed place and this machine's own units beside them (the targets the
// timer and the service name).
TEST_F(Package, SystemdTakesTheUnitsAsInstalled) {
  std::string analyze = bbs::onPath("systemd-analyze");
  if (analyze.empty()) GTEST_SKIP() << "systemd-analyze is not on PATH: the units are not checked";
  if (access("/usr/lib/systemd/system/timers.target", R_OK) != 0) {
    GTEST_SKIP() << "this machine has no systemd units to verify the package's against";
  }
  std::string root = unpack();
  bbs::ProcessResult copy = shell("mkdir -p " + shellWord(root + "/usr/lib/systemd") +
                                  " && cp -a /usr/lib/systemd/system " + shellWord(root + "/usr/lib/systemd/"));
  ASSERT_EQ(copy.exitStatus, 0) << copy.err;
  bbs::ProcessOptions options;
  options.arguments = {"verify", "--man=no", "--root=" + root, "varno.service", "varno.timer"};
  options.timeoutSeconds = 60;
  bbs::ProcessResult verify = bbs::runProgram(analyze, options);
  EXPECT_EQ(verify.exitStatus, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.err, "");
}

// Two builds of one source, in two directories, are the same bytes: every
// time in the package is the date of debian/changelog's newest entry, and the
// build's directory is no part of the programs.
TEST_F(Package, IsTheSameBytesFromTwoDirectories) {
  std::string two = debIn("two");
  ASSERT_FALSE(two.empty()) << "no package in " << build("two");
  std::string bytes = bbs::readFile(deb_);
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(bytes == bbs::readFile(two)) << "the two packages differ: diffoscope " << deb_ << " " << two;
  std::string changelog = bbs::readFile(std::string(VARNO_SOURCE_DIR) + "/CHANGELOG.md");
  size_t release = changelog.find("\n## [" + std::string(kVarnoVersion) + "] - ");
  ASSERT_NE(release, std::string::npos) << "CHANGELOG.md names no release " << kVarnoVersion;
  std::string day = changelog.substr(changelog.find("] - ", release) + 4, 10);
  bbs::ProcessResult listing = shell("TZ=UTC dpkg-deb -c " + shellWord(deb_));
  EXPECT_NE(listing.out.find(" " + day + " 00:00 ./usr/bin/varno\n"), std::string::npos)
      << day << "\n" << listing.out;
}

}  // namespace

// The Debian package that `make package` builds, built here into a scratch
// directory from the build's own CPack configuration: what it holds, the
// version it names, and what lintian, Debian's checker, says of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "cli/command_line.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

bool installed(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

bbs::ProcessResult shell(const std::string& script) {
  bbs::ProcessOptions options;
  options.arguments = {"-c", script};
  options.timeoutSeconds = 110;
  return bbs::runProgram("/bin/sh", options);
}

// Builds the package into dir and returns its path; "" after a failure,
// which the test has reported.
std::string buildPackage(const bbs::TempDir& dir) {
  bbs::ProcessResult r = shell("cpack -G DEB --config '" + std::string(VARNO_BIN_DIR) +
                               "/CPackConfig.cmake' -B '" + dir.path() + "' >&2 && ls '" +
                               dir.path() + "'/varno_*.deb");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  std::string package = r.out.substr(0, r.out.find('\n'));
  return r.exitStatus == 0 ? package : "";
}

// Unpacks the package into dir/root, where the test reads what it installs.
void unpack(const std::string& package, const bbs::TempDir& dir) {
  bbs::ProcessResult r = shell("dpkg-deb -x '" + package + "' '" + (dir / "root") + "'");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
}

#define SKIP_WITHOUT(command)                                                          \
  if (!installed(command)) GTEST_SKIP() << command " is not installed: the Debian "     \
                                                   "package is not checked here"

TEST(Package, NamesTheReleaseAndHoldsWhatDebianExpects) {
  SKIP_WITHOUT("cpack");
  SKIP_WITHOUT("dpkg-deb");
  bbs::TempDir dir;
  std::string package = buildPackage(dir);
  ASSERT_NE(package, "");
  auto field = [&](const std::string& name) {
    return shell("dpkg-deb -f '" + package + "' " + name).out;
  };
  EXPECT_EQ(field("Package"), "varno\n");
  EXPECT_EQ(field("Version"), std::string(kVarnoVersion) + "\n");
  EXPECT_NE(field("Depends").find("libtinfo6"), std::string::npos) << field("Depends");
  std::istringstream description(field("Description"));
  for (std::string line; std::getline(description, line);) {
    EXPECT_LE(line.size(), 80u) << "description line too long: " << line;
  }

  unpack(package, dir);
  std::string pages = shell("cd '" + (dir / "root") + "' && find usr/share/man -type f").out;
  EXPECT_EQ(pages.find(".1\n"), std::string::npos) << "uncompressed:\n" << pages;
  EXPECT_EQ(pages.find(".5\n"), std::string::npos) << "uncompressed:\n" << pages;
  // Debian's machine-readable form, the licence under its Debian name.
  std::string copyright = dir.read("root/usr/share/doc/varno/copyright");
  const char* format = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n";
  EXPECT_EQ(copyright.rfind(format, 0), 0u) << copyright;
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: "), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos)
      << copyright;
}

struct CompressedCase {
  const char* path;       // in the package
  const char* firstLine;  // of the text, with VERSION for the release's version
};

// gzip -9n: no file name or time in the header (bytes 3 to 7), the best
// compression (byte 8 is 2), and the text the programs' version names.
TEST(Package, CompressesManualPagesAndChangelogAsDebianWants) {
  SKIP_WITHOUT("cpack");
  SKIP_WITHOUT("dpkg-deb");
  bbs::TempDir dir;
  std::string package = buildPackage(dir);
  ASSERT_NE(package, "");
  unpack(package, dir);
  const CompressedCase cases[] = {
      {"usr/share/man/man1/varno.1.gz", R"(.TH VARNO 1 "2026" "VARNO VERSION" "User Commands")"},
      {"usr/share/man/man1/varnocfg.1.gz", R"(.TH VARNOCFG 1 "2026" "VARNO VERSION" "User Commands")"},
      {"usr/share/man/man1/varnoview.1.gz", R"(.TH VARNOVIEW 1 "2026" "VARNO VERSION" "User Commands")"},
      {"usr/share/man/man5/varno.cfg.5.gz", R"(.TH VARNO.CFG 5 "2026" "VARNO VERSION" "File Formats")"},
      {"usr/share/doc/varno/changelog.gz", "varno (VERSION) unstable; urgency=medium"},
  };
  for (const CompressedCase& c : cases) {
    std::string bytes = dir.read(std::string("root/") + c.path);
    ASSERT_GE(bytes.size(), 10u) << c.path;
    EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08") << c.path << " is not gzip";
    EXPECT_EQ(bytes.substr(3, 5), std::string(5, '\0')) << c.path << " keeps a name or a time";
    EXPECT_EQ(bytes[8], 2) << c.path << " is not compressed with -9";
    std::string expected = c.firstLine;
    expected.replace(expected.find("VERSION"), 7, kVarnoVersion);
    bbs::ProcessResult text = shell("gzip -dc '" + (dir / "root") + "/" + c.path + "' | head -n 1");
    EXPECT_EQ(text.out, expected + "\n") << c.path;
  }
}

// Also its informational tags: none about hardening or sections that a
// stripped program should not keep.
TEST(Package, LintianFindsNoErrorOrWarning) {
  SKIP_WITHOUT("cpack");
  SKIP_WITHOUT("dpkg-deb");
  SKIP_WITHOUT("lintian");
  bbs::TempDir dir;
  std::string package = buildPackage(dir);
  ASSERT_NE(package, "");
  bbs::ProcessResult r = shell("lintian -I --pedantic --fail-on error,warning --tag-display-limit 0 '" +
                               package + "'");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
  if (!VARNO_HARDENED) return;  // a sanitizer's or a Debug build
  EXPECT_EQ(r.out.find(": hardening-"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("binary-has-unneeded-section"), std::string::npos) << r.out;
}

// Debian's checker of the programs' hardening. It is not asked for
// control-flow protection, which Debian 12's flags and C start-up files do
// not give, nor for *_chk calls, of which the programs have none to make
// (packaging/lintian-overrides).
TEST(Package, ProgramsAreHardenedAsDebianBuildsThem) {
  SKIP_WITHOUT("cpack");
  SKIP_WITHOUT("dpkg-deb");
  SKIP_WITHOUT("hardening-check");
  if (!VARNO_HARDENED) GTEST_SKIP() << "this build (sanitizers, fuzzing or Debug) is not hardened";
  bbs::TempDir dir;
  std::string package = buildPackage(dir);
  ASSERT_NE(package, "");
  unpack(package, dir);
  std::string bin = dir / "root/usr/bin/";
  bbs::ProcessResult r = shell("hardening-check --nocfprotection --nofortify '" + bin + "varno' '" +
                               bin + "varnocfg' '" + bin + "varnoview'");
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  for (const char* check : {"Stack protected: yes", "Read-only relocations: yes",
                            "Immediate binding: yes", "Position Independent Executable: yes"}) {
    size_t count = 0;
    for (size_t at = r.out.find(check); at != std::string::npos; at = r.out.find(check, at + 1)) ++count;
    EXPECT_EQ(count, 3u) << check << "\n" << r.out;
  }
}

// Two builds of one tree, in two directories and a few seconds apart, are
// the same bytes: every time in the package is the newest release's date.
TEST(Package, IsTheSameBytesOnEveryBuild) {
  SKIP_WITHOUT("cpack");
  SKIP_WITHOUT("dpkg-deb");
  bbs::TempDir first, second;
  std::string one = buildPackage(first);
  ASSERT_NE(one, "");
  sleep(2);  // the archives' times are in seconds
  std::string two = buildPackage(second);
  ASSERT_NE(two, "");
  std::string bytes = bbs::readFile(one);
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(bytes == bbs::readFile(two)) << "the two packages differ: cmp '" << one << "' '" << two << "'";
  // The date of "## [VERSION] - YYYY-MM-DD", the first release below
  // Unreleased, unless the builder gives its own time.
  if (std::getenv("SOURCE_DATE_EPOCH")) return;
  std::string changelog = bbs::readFile(std::string(VARNO_SOURCE_DIR) + "/CHANGELOG.md");
  size_t release = changelog.find("\n## [" + std::string(kVarnoVersion) + "] - ");
  ASSERT_NE(release, std::string::npos) << "CHANGELOG.md names no release " << kVarnoVersion;
  std::string day = changelog.substr(changelog.find("] - ", release) + 4, 10);
  bbs::ProcessResult listing = shell("TZ=UTC dpkg-deb -c '" + one + "'");
  EXPECT_NE(listing.out.find(" " + day + " 00:00 ./usr/bin/varno\n"), std::string::npos)
      << day << "\n" << listing.out;
}

}  // namespace

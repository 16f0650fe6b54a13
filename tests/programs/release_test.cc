// One version for the release: the newest released section of CHANGELOG.md
// names the version each installed program prints with --version, and
// debian/changelog and debian/copyright say what CHANGELOG.md and LICENSE say.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

// The versions of CHANGELOG.md's released sections ("## [1.0.0] - 2026-12-24"),
// in file order. A section heading of any other shape than that or
// "## [Unreleased]" is reported, since the package's changelog would drop it.
std::vector<std::string> releasedVersions(const std::string& changelog) {
  static const std::regex released(
      R"(## \[([0-9]+\.[0-9]+\.[0-9]+)\] - [0-9]{4}-[0-9]{2}-[0-9]{2})");
  std::vector<std::string> versions;
  std::istringstream lines(changelog);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("## ") || line == "## [Unreleased]") continue;
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, released)) << "not a version heading: " << line;
    if (!match.empty()) versions.push_back(match[1]);
  }
  return versions;
}

// "1.10.0" as {1, 10, 0}, so versions compare as numbers.
std::vector<int> numbers(const std::string& version) {
  std::vector<int> parts;
  std::istringstream in(version);
  for (std::string part; std::getline(in, part, '.');) parts.push_back(std::stoi(part));
  return parts;
}

TEST(Release, ChangelogsNewestVersionIsTheOneTheProgramsPrint) {
  std::string changelog = bbs::readFile(std::string(VARNO_SOURCE_DIR) + "/CHANGELOG.md");
  ASSERT_NE(changelog, "") << "no CHANGELOG.md in " << VARNO_SOURCE_DIR;
  std::vector<std::string> versions = releasedVersions(changelog);
  ASSERT_FALSE(versions.empty()) << "CHANGELOG.md names no released version";
  for (size_t i = 1; i < versions.size(); ++i) {
    EXPECT_GT(numbers(versions[i - 1]), numbers(versions[i]))
        << "sections go newest first: " << versions[i - 1] << " above " << versions[i];
  }
  for (const char* program : {"varno", "varnocfg", "varnoview"}) {
    bbs::ProcessOptions options;
    options.arguments = {"--version"};
    bbs::ProcessResult r = bbs::runProgram(program, options);
    EXPECT_EQ(r.exitStatus, 0) << program;
    std::string firstLine = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(firstLine, std::string(program) + " " + versions.front()) << program;
  }
}

struct WrittenCase {
  const char* committed;  // in the source tree
  const char* command;    // writes it anew to $OUT, run in the source tree
};

// debian/changelog and debian/copyright are kept in the tree, where
// dpkg-buildpackage reads them, and must be what their generators write from
// CHANGELOG.md and LICENSE (make debian-files writes them again).
TEST(Release, DebianFilesAreWrittenFromTheChangelogAndTheLicence) {
  const WrittenCase cases[] = {
      {"debian/changelog",
       "maintainer=$(sed -n 's/^Maintainer: //p' debian/control) && "
       "awk -v out=\"$OUT\" -v maintainer=\"$maintainer\" -f packaging/changelog.awk CHANGELOG.md"},
      {"debian/copyright", "cmake -DLICENSE=LICENSE -DTARGET=\"$OUT\" -P packaging/copyright.cmake"},
  };
  for (const WrittenCase& c : cases) {
    bbs::TempDir dir;
    bbs::ProcessOptions options;
    options.arguments = {"-c", std::string("cd \"$1\" && ") + c.command, "sh", VARNO_SOURCE_DIR};
    options.environment = {{"OUT", dir / "written"}};
    options.timeoutSeconds = 60;
    bbs::ProcessResult r = bbs::runProgram("/bin/sh", options);
    ASSERT_EQ(r.exitStatus, 0) << c.committed << ": " << r.out << r.err;
    std::string written = dir.read("written");
    EXPECT_FALSE(written.empty()) << c.committed;
    EXPECT_TRUE(written == bbs::readFile(std::string(VARNO_SOURCE_DIR) + "/" + c.committed))
        << c.committed << " is not what its generator writes; run make debian-files";
  }
}

}  // namespace

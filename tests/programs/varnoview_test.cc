// varnoview run as a process: the bulletin shown outside a terminal in each
// rendering, and every refusal a line and a status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/glyph_set.h"
#include "tests/helpers/golden.h"
#include "tests/helpers/process.h"
#include "tests/helpers/temp_dir.h"

namespace {

bbs::ProcessResult runVarnoview(std::vector<std::string> arguments) {
  bbs::ProcessOptions options;
  options.arguments = std::move(arguments);
  return bbs::runProgram("varnoview", options);
}

TEST(VarnoviewProgram, ShowsTheFileOutsideATerminal) {
  bbs::TempDir dir;
  dir.write("board/varno.asc", bbs::readFile(bbs::goldenPath("view_sample.asc")));
  bbs::ProcessResult plain = runVarnoview({dir / "board/varno.asc"});
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(plain.out, bbs::golden("view_sample.txt", plain.out));
  bbs::ProcessResult colour = runVarnoview({"--color=always", dir / "board/varno.asc"});
  EXPECT_EQ(colour.out, bbs::golden("view_sample.ansi", colour.out));
  bbs::ProcessResult html = runVarnoview({dir / "board/varno.asc", "--html"});
  EXPECT_EQ(html.exitStatus, 0);
  EXPECT_NE(html.out.find("<title>Sample bulletin &amp; &lt;tags&gt; &quot;quoted&quot;</title>"),
            std::string::npos);
  EXPECT_NE(html.out.find("</html>\n"), std::string::npos);
}

// UTF-8 text as the ASCII of the fallback table: each character's CP437
// code, then its fallback.
std::string asciiOf(const std::string& utf8) {
  std::string ascii;
  for (size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
    char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    int code = 255;
    while (code > 0 && cp437ToUnicode(static_cast<uint8_t>(code)) != cp) --code;
    ascii += cp == U'\n' ? '\n' : asciiFallback(static_cast<uint8_t>(code));
  }
  return ascii;
}

// Outside a UTF-8 locale the text is ASCII, the same characters through the
// fallback table, and so is an error line; the files for other programs
// (--html, --ans) stay byte for byte.
TEST(VarnoviewProgram, OutsideUtf8TheTextIsAsciiAndTheFilesStay) {
  bbs::TempDir dir;
  dir.write("varno.asc", bbs::readFile(bbs::goldenPath("view_sample.asc")));
  auto run = [&dir](const char* locale, std::vector<std::string> arguments) {
    bbs::ProcessOptions options;
    options.environment = {{"LC_ALL", locale}, {"TERM", "ansi"}};
    options.arguments = std::move(arguments);
    return bbs::runProgram("varnoview", options);
  };
  bbs::ProcessResult plain = run("C", {dir / "varno.asc"});
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(plain.out, asciiOf(bbs::readFile(bbs::goldenPath("view_sample.txt"))));
  for (const char* form : {"--html", "--ans"}) {
    EXPECT_EQ(run("C", {form, dir / "varno.asc"}).out, run("C.UTF-8", {form, dir / "varno.asc"}).out) << form;
  }
  bbs::ProcessResult missing = run("C", {dir / "M\xc3\xa4rchen\x1b.asc"});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.err.find("/M+nrchen<ESC>.asc"), std::string::npos) << missing.err;
}

// FILE and OUT with a drive are DOS paths, mapped through the drive's
// variable and found without regard to case; without one they are Linux
// paths, used as they are given, whatever the variable says.
TEST(VarnoviewProgram, LinuxPathsAreUsedAsGivenAndDrivePathsAreMapped) {
  bbs::TempDir drive, web;
  drive.write("rg/misc/VARNO.ASC", bbs::readFile(bbs::goldenPath("view_sample.asc")));
  drive.makeDirectory(web.path().substr(1));  // where a path taken below the drive would lead
  const struct {
    std::vector<std::string> arguments;
    std::string written;  // the page's path
  } cases[] = {
      {{"--html", "--output", web / "top.html", drive / "rg/misc/VARNO.ASC"}, web / "top.html"},
      {{"--html", "--output", "C:\\WEB.HTM", "C:\\RG\\MISC\\varno.asc"}, drive / "WEB.HTM"},
      {{"--html", "--output=" + web / "mixed.html", "c:/rg/misc/VARNO.ASC"}, web / "mixed.html"},
  };
  for (const auto& c : cases) {
    bbs::ProcessOptions options;
    options.arguments = c.arguments;
    options.environment = {{"VARNO_DRIVE_C", drive.path()}};
    bbs::ProcessResult r = bbs::runProgram("varnoview", options);
    EXPECT_EQ(r.exitStatus, 0) << c.arguments.back() << ": " << r.err;
    EXPECT_NE(bbs::readFile(c.written).find("</html>"), std::string::npos) << c.written;
  }
  EXPECT_TRUE(drive.list(web.path().substr(1)).empty()) << "a Linux path was taken below the drive";
  // A Linux path is no DOS path: no case folding, no backslash separators.
  for (std::string file : {drive / "RG/MISC/VARNO.ASC", drive / "rg\\misc\\VARNO.ASC"}) {
    bbs::ProcessOptions options;
    options.arguments = {file};
    options.environment = {{"VARNO_DRIVE_C", drive.path()}};
    bbs::ProcessResult r = bbs::runProgram("varnoview", options);
    EXPECT_NE(r.exitStatus, 0) << file;
    EXPECT_EQ(r.err.rfind("varnoview: error ", 0), 0u) << r.err;
  }
}

// A Linux path that finds nothing says that Linux paths are exact, and names
// the file (for OUT, the directory) that its DOS form finds without regard to
// case, on the drive whose directory holds it.
TEST(VarnoviewProgram, AnExactPathThatFindsNothingNamesWhatWouldBeFound) {
  bbs::TempDir drive;
  drive.write("RG/misc/VARNO.ASC", bbs::readFile(bbs::goldenPath("view_sample.asc")));
  const std::string root = std::filesystem::canonical(drive.path()).string();
  const std::string found = root + "/RG/misc/VARNO.ASC";
  const struct {
    std::vector<std::string> arguments;
    const char* drive;  // VARNO_DRIVE_C, or nullptr for C: at /
    std::string err;
  } cases[] = {
      {{root + "/rg/misc/VARNO.ASC"}, "BBS",
       "varnoview: error 3 (path not found): BBS/rg/misc/VARNO.ASC (BBS/rg): Linux paths are exact; without regard "
       "to case the file is " + found + ", which the DOS path C:\\rg\\misc\\VARNO.ASC finds\n"},
      {{root + "/rg/misc/varno.asc"}, nullptr,
       "varnoview: error 3 (path not found): BBS/rg/misc/varno.asc (BBS/rg): Linux paths are exact; without regard "
       "to case the file is " + found + ", which the DOS path C:" + bbs::replacedAll(root, "/", "\\") +
       "\\rg\\misc\\varno.asc finds\n"},
      {{root + "/RG\\misc\\VARNO.ASC"}, "BBS",
       "varnoview: error 2 (file not found): BBS/RG\\misc\\VARNO.ASC (BBS/RG\\misc\\VARNO.ASC): Linux paths are "
       "exact; without regard to case the file is " + found + ", which the DOS path C:\\RG\\misc\\VARNO.ASC finds\n"},
      {{root + "/RG/misc/NONE.ASC"}, "BBS",
       "varnoview: error 2 (file not found): BBS/RG/misc/NONE.ASC (BBS/RG/misc/NONE.ASC): Linux paths are exact, and "
       "none differs from this one only in case\n"},
      {{"--html", "--output", root + "/rg/MISC/top.html", found}, "BBS",
       "varnoview: error 3 (path not found): BBS/rg/MISC/top.html (BBS/rg): Linux paths are exact; without regard "
       "to case its directory is " + root + "/RG/misc, where the DOS path C:\\rg\\MISC\\top.html writes\n"},
      {{"C:\\RG\\NONE.ASC"}, "BBS", "varnoview: error 2 (file not found): C:\\RG\\NONE.ASC (BBS/RG/NONE.ASC)\n"},
  };
  for (const auto& c : cases) {
    bbs::ProcessOptions options;
    options.arguments = c.arguments;
    if (c.drive) options.environment = {{"VARNO_DRIVE_C", root}};
    else options.unset = {"VARNO_DRIVE_C"};
    bbs::ProcessResult r = bbs::runProgram("varnoview", options);
    EXPECT_EQ(bbs::replacedAll(r.err, root, "BBS"), bbs::replacedAll(c.err, root, "BBS")) << c.arguments.back();
  }
  EXPECT_EQ(drive.list("RG/misc"), std::vector<std::string>{"VARNO.ASC"});
}

// The file's name is the host's (UTF-8), not CP437 like the bulletin.
TEST(VarnoviewProgram, PageWithoutTextIsNamedAfterTheFile) {
  bbs::TempDir dir;
  dir.write("T\xc3\xa4gliches.ASC", "%CL\r\n   \r\n%PA\r\n");
  bbs::ProcessResult html = runVarnoview({"--html", dir / "T\xc3\xa4gliches.ASC"});
  EXPECT_NE(html.out.find("<title>T\xc3\xa4gliches.ASC</title>"), std::string::npos) << html.out;
}

// A nightly job publishes the page and the ANSI file beside the bulletin;
// each replaces the old one whole, keeping its permission bits.
TEST(VarnoviewProgram, OutputReplacesTheFile) {
  bbs::TempDir dir;
  dir.write("rg/misc/VARNO.ASC", bbs::readFile(bbs::goldenPath("worked.asc")));
  dir.write("rg/misc/VARNO.ANS", "last night's");
  ASSERT_EQ(chmod((dir / "rg/misc/VARNO.ANS").c_str(), 0640), 0);
  bbs::ProcessOptions options;
  options.environment = {{"VARNO_DRIVE_C", dir.path()}};
  options.arguments = {"--ans", "--output", "C:\\RG\\MISC\\VARNO.ANS", "C:\\RG\\MISC\\VARNO.ASC"};
  bbs::ProcessResult ans = bbs::runProgram("varnoview", options);
  EXPECT_EQ(ans.exitStatus, 0) << ans.err;
  EXPECT_EQ(ans.out, "");
  std::string written = dir.read("rg/misc/VARNO.ANS");
  std::string golden = bbs::readFile(bbs::goldenPath("worked.ans"));
  ASSERT_EQ(written.size(), golden.size());
  // The same file as the golden one but for the date: today's, CCYYMMDD.
  size_t date = written.size() - 128 + 82;
  EXPECT_EQ(written.substr(date, 8).find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(written.replace(date, 8, "19960501"), golden);
  struct stat info;
  ASSERT_EQ(stat((dir / "rg/misc/VARNO.ANS").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.list("rg/misc"), (std::vector<std::string>{"VARNO.ANS", "VARNO.ASC"}));

  options.arguments = {"--output=C:/rg/misc/VARNO.html", "--html", "C:/rg/misc/VARNO.ASC"};
  bbs::ProcessResult html = bbs::runProgram("varnoview", options);
  EXPECT_EQ(html.exitStatus, 0) << html.err;
  EXPECT_EQ(dir.read("rg/misc/VARNO.html"), runVarnoview({"--html", dir / "rg/misc/VARNO.ASC"}).out);
}

TEST(VarnoviewProgram, RefusesWithOneLineAndAStatus) {
  bbs::TempDir dir;
  dir.makeDirectory("folder");
  dir.write("x", "|10x");
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{dir / "missing.asc"}, 2},
      {{dir / "nowhere/missing.asc"}, 3},
      {{dir / "folder"}, 5},
      {{}, 64},
      {{"--colour", dir / "x"}, 64},
      {{"a", "b"}, 64},
      {{"--html", "--ans", dir / "x"}, 64},
      {{dir / "x", "--output"}, 64},
      {{"--output=", dir / "x"}, 64},
      {{"--output", dir / "nowhere/out.html", "--html", dir / "x"}, 3},
      {{"--output", dir / "folder", "--ans", dir / "x"}, 5},
  };
  for (const Case& c : cases) {
    bbs::ProcessResult run = runVarnoview(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(run.exitStatus, c.status) << shown;
    EXPECT_TRUE(run.out.empty()) << shown;
    ASSERT_FALSE(run.err.empty()) << shown;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown << ": " << run.err;
  }
}

}  // namespace

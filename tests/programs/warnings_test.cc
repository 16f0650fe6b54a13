// The warnings a nightly job mails: on standard error, one line each, and
// neither the exit status, the screen nor the bulletin changes for them.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/helpers/board_bytes.h"
#include "tests/helpers/process.h"
#include "tests/helpers/pty_child.h"
#include "tests/helpers/temp_dir.h"

namespace {

// 1030 names: A1 to A1030; the board has areas A1 to A3 and A1025.
std::vector<std::string> manyNames() {
  std::vector<std::string> names;
  for (int i = 1; i <= 1030; ++i) names.push_back("A" + std::to_string(i));
  return names;
}

class Warnings : public ::testing::Test {
 protected:
  bbs::ProcessResult run(const char* program, std::string input = "") {
    bbs::ProcessOptions options;
    options.directory = bbs.path();
    options.input = std::move(input);
    options.timeoutSeconds = 20;
    return bbs::runProgram(program, options);
  }
  void writeBoard(const std::vector<std::string>& names) {
    bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES") + bbs::areaRecord("Utils", "UTILS"));
    bbs.write("DATA/GAMES.DIR", bbs::dirRecord("DOOM    .ZIP", 40));
    bbs.write("DATA/UTILS.DIR", bbs::dirRecord("PKZIP   .EXE", 30));
    bbs.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", "5", names));
    bbs.makeDirectory("MISC");
  }
  bbs::TempDir bbs;
};

// Selected names that no area has are listed; the run, its screen and the
// bulletin are those of the same selection without them.
TEST_F(Warnings, SelectedNamesWithoutAnAreaAreListed) {
  writeBoard({"GAMES", "UTILS"});
  bbs::ProcessResult clean = run("varno");
  ASSERT_EQ(clean.exitStatus, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  std::string bulletin = bbs.read("MISC/VARNO.ASC");

  writeBoard({"OLDGAMES", "GAMES", "UTILS", "GONE"});
  bbs::ProcessResult r = run("varno");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "varno: warning: 2 selected names match no area of FBASES.DAT, skipped: OLDGAMES, GONE\n");
  EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), bulletin);

  writeBoard({"GAMES", "GONE"});
  EXPECT_EQ(run("varno").err, "varno: warning: 1 selected name matches no area of FBASES.DAT, skipped: GONE\n");
}

// A run that fails has not read FBASES.DAT whole: it names no unmatched
// area, only its error.
TEST_F(Warnings, AFailedRunNamesOnlyItsError) {
  writeBoard({"GAMES", "GONE"});
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES") + "cut");
  bbs::ProcessResult r = run("varno");
  EXPECT_EQ(r.exitStatus, 100);
  EXPECT_EQ(r.err.rfind("varno: error 100 (disk read error): DATA\\FBASES.DAT (", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(Warnings, GeneratorCountsTheNamesBeyondThe1024th) {
  writeBoard(manyNames());
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("One", "A1") + bbs::areaRecord("Late", "A1025"));
  bbs.write("DATA/A1.DIR", bbs::dirRecord("ONE     .ZIP", 1));
  bbs.write("DATA/A1025.DIR", bbs::dirRecord("LATE    .ZIP", 99));
  bbs::ProcessResult r = run("varno");
  EXPECT_EQ(r.exitStatus, 0);
  // A1025 stands beyond the 1024th: its area is not scanned.
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(r.err.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0], "varno: warning: VARNO.CFG names 6 areas beyond the 1024th, left out of the run");
  EXPECT_EQ(lines[1].rfind("varno: warning: 1023 selected names match no area of FBASES.DAT, skipped: A2, A3,", 0),
            0u);
  EXPECT_EQ(bbs::bulletinFiles(bbs.read("MISC/VARNO.ASC")), std::vector<std::string>{"ONE     .ZIP"});
}

// A bulletin without rows is written as it always was, and the sysop hears
// why it has none.
TEST_F(Warnings, AnEmptyBulletinIsExplained) {
  const std::string noArea =
      "varno: warning: VARNO.CFG selects no area, so the bulletin lists no file (select areas with D in varnocfg)\n";
  auto rowless = [](const char* n) {
    return std::string("varno: warning: N is ") + n +
           " on line 3 of VARNO.CFG, so the bulletin lists no file (set C in varnocfg to 1 to 99)\n";
  };
  const struct {
    const char* topCount;
    std::vector<std::string> names;
    std::string err;
  } cases[] = {
      {"5", {}, noArea},
      {"0", {"GAMES"}, rowless("0")},
      {"-5", {"GAMES"}, rowless("-5")},
      {"-5", {}, noArea + rowless("-5")},
      {"1", {"GAMES"}, ""},
  };
  for (const auto& c : cases) {
    writeBoard(c.names);
    bbs.write("VARNO.CFG", bbs::configBytes("DATA\\", "MISC\\", c.topCount, c.names));
    bbs::ProcessResult r = run("varno");
    EXPECT_EQ(r.exitStatus, 0) << c.topCount;
    EXPECT_EQ(r.err, c.err) << c.topCount;
    std::string bulletin = bbs.read("MISC/VARNO.ASC");
    EXPECT_NE(bulletin.find(std::string("Top |12") + c.topCount + " |11Downloads"), std::string::npos) << c.topCount;
  }
}

// A VARNO.CFG written with Linux line ends: the line that holds the first
// lone LF is named, after the error line that its run-on path led to.
TEST_F(Warnings, LinuxLineEndsAreNamedAfterTheErrorTheyCause) {
  writeBoard({"GAMES"});
  bbs.write("VARNO.CFG", "DATA\\\nMISC\\\n10\nGAMES\n");
  bbs::ProcessResult r = run("varno");
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(bbs::replacedAll(r.err, std::filesystem::canonical(bbs.path()).string(), "BBS"),
            "varno: error 3 (path not found): DATA\\<LF>MISC\\<LF>10<LF>GAMES<LF>\\FBASES.DAT "
                   "(BBS/DATA/<LF>MISC/<LF>10<LF>GAMES<LF>/FBASES.DAT)\n"
                   "varno: warning: VARNO.CFG: line 1 ends in LF only; its lines must end in CR LF "
                   "(unix2dos VARNO.CFG)\n");

  // Settings with CR LF, names with LF: N and the paths hold, the names run
  // together.
  bbs.write("VARNO.CFG", "DATA\\\r\nMISC\\\r\n10\r\nGAMES\nUTILS\n");
  r = run("varno");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "varno: warning: 1 selected name matches no area of FBASES.DAT, skipped: GAMES<LF>UTILS<LF>\n"
                   "varno: warning: VARNO.CFG: line 4 ends in LF only; its lines must end in CR LF "
                   "(unix2dos VARNO.CFG)\n");
  EXPECT_EQ(bbs::bulletinFiles(bbs.read("MISC/VARNO.ASC")), std::vector<std::string>{});

  // The menu reads the same settings and says the same.
  bbs.write("VARNO.CFG", "DATA\\\nMISC\\\n10\nGAMES\n");
  r = run("varnocfg", "q");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "varnocfg: warning: VARNO.CFG: line 1 ends in LF only; its lines must end in CR LF "
                   "(unix2dos VARNO.CFG)\n");
}

// Settings that do something other than they say: each is named with what
// the program makes of it, and the run goes on as before (status, bulletin).
// The generator adds the data path's separator itself; the configuration
// program's D does not, and only it warns of that. A path the sysop saved
// again, ended with "\", is no longer warned of.
TEST_F(Warnings, SettingsThatDoSomethingElseAreNamed) {
  const std::string cfg = " on line 3 of VARNO.CFG, so the bulletin ";
  auto runOnBulletin = [](const char* program) {
    return std::string(program) +
           ": warning: the bulletin path MISC on line 2 of VARNO.CFG does not end in \\, so the bulletin is written "
           "as MISCVARNO.ASC (BBS/MISCVARNO.ASC); end the path with \\ (B in varnocfg) to write it in MISC\\\n";
  };
  const struct {
    const char* program;
    const char* dataPath;
    const char* bulletinPath;
    std::string topCount;
    const char* keys;
    std::string err;
    const char* bulletin;  // where varno wrote it, or nullptr
  } cases[] = {
      {"varno", "DATA\\", "MISC", "5", "", runOnBulletin("varno"), "MISCVARNO.ASC"},
      {"varno", "DATA\\", "MISC/", "5", "", "", "MISC/VARNO.ASC"},
      {"varno", "DATA\\", "", "5", "", "", "VARNO.ASC"},
      {"varno", "DATA", "MISC\\", "5", "", "", "MISC/VARNO.ASC"},
      {"varno", "DATA\\", "MISC\\", "150", "", "varno: warning: N is 150" + cfg + "lists 99 rows, its most (set C "
                                                 "in varnocfg to 1 to 99)\n", "MISC/VARNO.ASC"},
      {"varno", "DATA\\", "MISC\\", "40000", "", "varno: warning: N is 40000" + cfg + "lists 99 rows, its most (set "
                                                   "C in varnocfg to 1 to 99)\n", "MISC/VARNO.ASC"},
      {"varno", "DATA\\", "MISC\\", "99", "", "", "MISC/VARNO.ASC"},
      {"varno", "DATA\\", "MISC\\", "-2147483648", "", "varno: warning: N is -2147483648" + cfg + "lists no file "
                                                         "(set C in varnocfg to 1 to 99)\n", "MISC/VARNO.ASC"},
      {"varno", "DATA\\", "MISC\\", "+0", "", "varno: warning: N is +0" + cfg + "lists no file (set C in varnocfg "
                                                "to 1 to 99)\n", "MISC/VARNO.ASC"},
      {"varnocfg", "DATA", "MISC\\", "5", "q",
       "varnocfg: warning: the data path DATA on line 1 of VARNO.CFG does not end in \\, so D looks for "
       "DATAFBASES.DAT (BBS/DATAFBASES.DAT); end the path with \\ (A in varnocfg; varno adds the \\ itself)\n",
       nullptr},
      {"varnocfg", "DATA\\", "MISC", "5", "q", runOnBulletin("varnocfg"), nullptr},
      {"varnocfg", "DATA\\", "MISC", "5", "bMISC\rs", "", nullptr},
      {"varnocfg", "DATA\\", "MISC\\", "150", "q", "", nullptr},
  };
  for (const auto& c : cases) {
    writeBoard({"GAMES"});
    bbs.write("VARNO.CFG", bbs::configBytes(c.dataPath, c.bulletinPath, c.topCount, {"GAMES"}));
    std::string shown = std::string(c.program) + " " + c.dataPath + " " + c.bulletinPath + " " + c.topCount;
    bbs::ProcessResult r = run(c.program, c.keys);
    EXPECT_EQ(r.exitStatus, 0) << shown << ": " << r.err;
    EXPECT_EQ(bbs::replacedAll(r.err, std::filesystem::canonical(bbs.path()).string(), "BBS"), c.err) << shown;
    if (c.bulletin) {
      std::vector<std::string> files;
      if (c.err.find("lists no file") == std::string::npos) files = {"DOOM    .ZIP"};
      EXPECT_EQ(bbs::bulletinFiles(bbs.read(c.bulletin)), files) << shown;
    }
    for (const char* made : {"MISCVARNO.ASC", "MISC/VARNO.ASC", "VARNO.ASC"}) {
      if (!c.bulletin || made != std::string(c.bulletin)) {
        EXPECT_FALSE(bbs.exists(made)) << shown << ": " << made;
      }
      if (bbs.exists(made)) unlink((bbs / made).c_str());
    }
  }
}

// D, Delete (every area deselected), Esc, S: the save goes on, and the
// message rows say that the bulletin will be empty. S with an area selected,
// or without D, says nothing of it.
TEST_F(Warnings, SavingWithoutAnAreaSaysSoFirst) {
  using namespace std::string_literals;
  const std::string notice = "NO AREA SELECTED! The bulletin will list no file.";
  const struct {
    std::string keys;
    bool warned;
    std::vector<std::string> saved;
  } cases[] = {
      {"d\0S\x1bs"s, true, {}},
      {"d\0S\x1b\0S"s, true, {}},  // Delete at the menu is S
      {"d\0S\r\x1bs"s, false, {"GAMES"}},
      {"s", false, {"GAMES", "UTILS"}},
  };
  for (const auto& c : cases) {
    writeBoard({"GAMES", "UTILS"});
    bbs::ProcessResult r = run("varnocfg", c.keys);
    EXPECT_EQ(r.exitStatus, 0) << c.keys;
    EXPECT_EQ(r.err, "") << c.keys;
    EXPECT_NE(r.out.find("Saving VARNO.CFG...\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(notice) != std::string::npos, c.warned) << r.out;
    EXPECT_EQ(bbs.read("VARNO.CFG"), bbs::configBytes("DATA\\", "MISC\\", "5", c.saved)) << c.keys;
  }
}

// The menu takes the first 1024 names too; S after D saves the selection of
// the area list, so the rest are gone from the file, and it says so. S
// without D keeps the file's names as they stand.
TEST_F(Warnings, ConfigurationProgramCountsTheNamesBeyondThe1024th) {
  const struct {
    const char* keys;
    const char* err;
    bool savedAsBefore;
  } cases[] = {
      {"d\x1bq", "varnocfg: warning: VARNO.CFG names 6 areas beyond the 1024th, left out of the area list\n", true},
      {"d\x1bs",
       "varnocfg: warning: VARNO.CFG names 6 areas beyond the 1024th, left out of the area list and the saved "
       "VARNO.CFG\n",
       false},
      {"s", "", true},
  };
  for (const auto& c : cases) {
    writeBoard(manyNames());
    bbs.write("DATA/FBASES.DAT", bbs::areaRecord("One", "A1") + bbs::areaRecord("Late", "A1025"));
    std::string before = bbs.read("VARNO.CFG");
    bbs::ProcessResult r = run("varnocfg", c.keys);
    EXPECT_EQ(r.exitStatus, 0) << c.keys;
    EXPECT_EQ(r.err, c.err) << c.keys;
    if (c.savedAsBefore) {
      EXPECT_EQ(bbs.read("VARNO.CFG"), before) << c.keys;
    } else {
      EXPECT_EQ(bbs.read("VARNO.CFG"), bbs::configBytes("DATA\\", "MISC\\", "5", {"A1"})) << c.keys;
    }
  }
}

// Standard output that cannot be written is an error like any other: one
// line on standard error.
TEST(VarnoviewErrors, AFailedStandardOutputIsNamed) {
  bbs::TempDir dir;
  dir.write("VARNO.ASC", "|10Top\r\n");
  int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  close(full);
  bbs::ProcessOptions options;
  options.arguments = {"-c", "exec \"$0\" \"$1\" >/dev/full", bbs::programPath("varnoview"), dir / "VARNO.ASC"};
  bbs::ProcessResult r = bbs::runProgram("/bin/sh", options);
  EXPECT_EQ(r.exitStatus, 101);
  EXPECT_EQ(r.err, "varnoview: error 101 (disk write error): standard output\n");
}

// On a terminal of unknown type the menu is drawn anyway, for ANSI, and
// says once why it may look wrong; the generator keeps its plain lines.
TEST(UnknownTerminal, MenuDrawsAsAnsiAndWarnsOnce) {
  for (const char* type : {static_cast<const char*>(nullptr), "dumb"}) {
    bbs::TempDir dir;
    PtyChild child;
    ASSERT_TRUE(child.start(bbs::programPath("varnocfg"), dir.path(), false, type));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto drawn = [&] { return child.output().find("Quit") != std::string::npos; };
    while (!drawn() && std::chrono::steady_clock::now() < deadline) child.pump(10);
    EXPECT_TRUE(drawn()) << (type ? type : "unset") << ": nothing drawn while the sysop types";
    EXPECT_NE(child.output().find("\x1b["), std::string::npos);
    child.type("q");
    EXPECT_EQ(child.wait(10), 0);
    EXPECT_EQ(child.errors(),
              "WARNING: terminal is not fully functional (TERM unset or dumb; drawn as ANSI)\n");
  }
  bbs::TempDir dir;
  PtyChild generator;
  ASSERT_TRUE(generator.start(bbs::programPath("varno"), dir.path(), false, "dumb"));
  EXPECT_EQ(generator.wait(10), 0);
  EXPECT_EQ(generator.output().find("\x1b["), std::string::npos) << generator.output();
  EXPECT_NE(generator.output().find("VARNO.CFG Not Found!"), std::string::npos);
}

}  // namespace

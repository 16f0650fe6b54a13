// The generator run in this process, on absolute paths, with a scripted
// signal poll: which records are scanned, the missing-configuration screen,
// and a signal at any point of the run.
#include "generator/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/path_walk.h"
#include "tests/helpers/board_bytes.h"
#include "tests/helpers/temp_dir.h"

namespace {

// Differs from anything these runs would write, so finding it unchanged proves that the bulletin
// was not replaced.
const std::string kOldBulletin = "%CLthe previous bulletin\r\n%PA\r\n";

// The run in this process, on absolute paths, with a scripted signal poll.
class RunInProcess : public testing::Test {
 protected:
  // Only the listing and the old bulletin are common to the tests; each one writes FBASES.DAT and
  // VARNO.CFG itself where it needs them.
  void SetUp() override {
    bbs.write("DATA/GAMES.DIR", bbs::dirRecord("A.ZIP", 5));
    bbs.write("MISC/VARNO.ASC", kOldBulletin);
  }
  void configure(const std::vector<std::string>& names, const std::string& topCount = "10") {
    // One directory is given without a trailing slash and the other with it, so the run has to
    // cope with both.
    bbs.write("VARNO.CFG", bbs::configBytes(bbs / "DATA", bbs / "MISC/", topCount, names));
  }
  Status runWith(const SignalPoll& poll) { return run(console, poll, bbs / "VARNO.CFG"); }
  // Stops at 50 so that a full bar does not read on into the cells beyond column 64.
  int barCells() const {
    int cells = 0;
    while (cells < 50 && console.screen().cell(15 + cells, 6).character == 219) ++cells;
    return cells;
  }

  // The member shares its name with the namespace. Lookup before :: skips variables, so
  // bbs::dirRecord still means the namespace while bbs.write means this directory.
  bbs::TempDir bbs;
  Console console;
};

struct MatchCase {
  const char* what;
  // In scan order, which need not be the order of the selected names or of the bulletin's rows.
  std::vector<std::string> areas;  // FBASES.DAT
  std::vector<std::string> names;  // VARNO.CFG
  std::vector<std::string> files;  // the bulletin's rows
  int barCells;
  std::vector<std::string> unmatched;  // the names the warning lists
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.what; }

// WithParamInterface, not TestWithParam: the fixture already derives from testing::Test, and a
// second Test base would make it ambiguous.
class RunMatching : public RunInProcess, public testing::WithParamInterface<MatchCase> {};

TEST_P(RunMatching, ScansEveryRecordWhoseListNameIsSelected) {
  std::string areas;
  for (const std::string& listName : GetParam().areas) {
    // "@LONG" is a marker of the case table, not a listName. It makes a record that carries GAMES
    // but an overlong length byte, which must not match the name GAMES.
    areas += listName == "@LONG" ? bbs::areaRecord("Long", "GAMES", -1, 20) : bbs::areaRecord("Area", listName);
  }
  bbs.write("DATA/FBASES.DAT", areas);
  // An empty listName leads to a file called just ".DIR". Both extra listings exist in each case,
  // so the matching alone decides whether their rows appear.
  bbs.write("DATA/.DIR", bbs::dirRecord("EMPTY.ZIP", 9));
  bbs.write("DATA/LONGLISTNAME.DIR", bbs::dirRecord("LONG.ZIP", 7));
  configure(GetParam().names);
  Warnings warnings;
  Status status = run(console, nullptr, bbs / "VARNO.CFG", &warnings);
  // Unmatched names are warnings, not errors: the run must succeed in these cases too.
  ASSERT_TRUE(status.ok()) << status.message("varno");
  EXPECT_EQ(bbs::bulletinFiles(bbs.read("MISC/VARNO.ASC")), GetParam().files);
  EXPECT_EQ(warnings.unmatchedNames, GetParam().unmatched);
  // The bar divides by the selected names, repeats included, and advances per scanned area. GAMES
  // selected twice with one record gives 1 of 2, 25 cells; six names with two matching records
  // give 100 / 6, rounded up to 17.
  EXPECT_EQ(barCells(), GetParam().barCells);
  // DONE! is shown even where the bar stopped short.
  EXPECT_EQ(console.screen().rowText(4), "            │                       DONE!                        │█");
}

// Rows follow the number given to dirRecord, largest first: EMPTY.ZIP with 9 precedes A.ZIP with 5
// although GAMES is scanned first. Unmatched names keep their order and their repeats, hence ZED,
// AAA, ZED.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunMatching,
    testing::Values(
        MatchCase{"a name selected twice scans its area once", {"GAMES"}, {"GAMES", "GAMES"}, {"A.ZIP"}, 25, {}},
        MatchCase{"two records with one listName scan it twice", {"GAMES", "GAMES"}, {"GAMES"},
                  {"A.ZIP", "A.ZIP"}, 50, {}},
        MatchCase{"case matters", {"GAMES"}, {"games"}, {}, 0, {"games"}},
        MatchCase{"an empty name equals only an empty listName", {"GAMES", ""}, {"", "GAMES"},
                  {"EMPTY.ZIP", "A.ZIP"}, 50, {}},
        MatchCase{"a length byte beyond the field equals no name", {"@LONG"}, {"GAMES"}, {}, 0, {"GAMES"}},
        MatchCase{"a long name line gives its first 12 characters", {"LONGLISTNAME"}, {"LONGLISTNAMEXYZ"},
                  {"LONG.ZIP"}, 50, {}},
        MatchCase{"no selected names: no rows, nothing divides", {"GAMES"}, {}, {}, 0, {}},
        MatchCase{"an unmatched name leaves the bar short", {"GAMES"}, {"GAMES", "NONE"}, {"A.ZIP"}, 25, {"NONE"}},
        MatchCase{"names out of order, one twice: each found, the rest listed in their order",
                  {"LONGLISTNAME", "GAMES"}, {"ZED", "GAMES", "LONGLISTNAME", "GAMES", "AAA", "ZED"},
                  {"LONG.ZIP", "A.ZIP"}, 17, {"ZED", "AAA", "ZED"}}),
    [](const testing::TestParamInfo<MatchCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RunInProcess, MissingConfigScreenHasItsColoursAndLeavesTheCursorOnRow4) {
  Status status = run(console, nullptr, bbs / "NOSUCH.CFG");
  // A missing configuration ends with an ok status, not an error; only the screen tells the user.
  ASSERT_TRUE(status.ok()) << status.message("varno");
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.rowText(1), "VARNO.CFG Not Found!");
  EXPECT_EQ(screen.rowText(2), "");
  EXPECT_EQ(screen.rowText(3), "Please run VARNOCFG.EXE to create configuration file...");
  // Nothing may be drawn below the message, so the progress frame must not have appeared.
  EXPECT_EQ(screen.lastUsedRow(), 3);
  EXPECT_EQ(screen.cell(1, 1).attribute.foreground(), 12);
  // Columns 20 here and 55 on row 3 are the last characters of their lines, so the colour is
  // checked at both ends of the text.
  EXPECT_EQ(screen.cell(20, 1).attribute.foreground(), 12);
  EXPECT_EQ(screen.cell(1, 3).attribute.foreground(), 10);
  EXPECT_EQ(screen.cell(55, 3).attribute.foreground(), 10);
  EXPECT_TRUE(screen.cell(1, 1).attribute.defaultBackground());
  EXPECT_EQ(std::make_pair(screen.column(), screen.row()), std::make_pair(1, 4));
  EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), kOldBulletin);
}

TEST_F(RunInProcess, SameFileInTwoAreasKeepsEachAreasName) {
  // Both records lead to the same GAMES.DIR, so A.ZIP comes twice with equal numbers, and the tie
  // must keep the order of the areas.
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES") + bbs::areaRecord("Spiele", "GAMES"));
  configure({"GAMES"});
  ASSERT_TRUE(runWith(nullptr).ok());
  std::string bulletin = bbs.read("MISC/VARNO.ASC");
  EXPECT_LT(bulletin.find("Games "), bulletin.find("Spiele "));
  // Needed beside the comparison above: a missing "Spiele " gives npos, which is greater than any
  // position and would let that comparison pass.
  EXPECT_NE(bulletin.find("Spiele "), std::string::npos);
}

// The display sees every change as it happens: DONE! first shows when the
// new bulletin is already on the disk under its name, never while the old
// one is still there.
TEST_F(RunInProcess, DoneShowsOnlyOnceTheBulletinIsInPlace) {
  struct Watcher : Display {
    explicit Watcher(const bbs::TempDir& board) : board(board) {}
    void changed(const Screen& screen) override {
      // The first sight of DONE! reads the bulletin from disk inside the callback, while the run
      // is still going on; later changes do not replace what was found.
      if (firstDone.empty() && screen.rowText(4).find("DONE!") != std::string::npos) {
        firstDone = board.read("MISC/VARNO.ASC");
      }
    }
    // Checks here as well, so the first sight counts whichever notification brings it.
    void flush(const Screen& screen) override { changed(screen); }
    const bbs::TempDir& board;
    std::string firstDone;
  } watcher(bbs);
  // The fixture's console has no display attached, so this test runs on one of its own.
  Console watched(nullptr, &watcher);
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES"));
  configure({"GAMES"});
  ASSERT_TRUE(run(watched, nullptr, bbs / "VARNO.CFG").ok());
  EXPECT_NE(watcher.firstDone, "") << "DONE! never shown";
  EXPECT_NE(watcher.firstDone.find("A.ZIP"), std::string::npos) << watcher.firstDone;
  // No temporary file may be left beside the finished bulletin.
  EXPECT_EQ(bbs.list("MISC"), std::vector<std::string>{"VARNO.ASC"});
}

// A signal ends the run with 128 + its number, wherever it is seen. Each
// case puts a fault just behind the poll it checks, so a poll left out
// shows as that fault's status instead.
struct SignalCase {
  const char* what;
  int listingRecords;   // in GAMES.DIR
  // Empty where no file is spoiled. A poll left out then lets the run finish, and its ok status is
  // not 143.
  const char* behind;   // what follows the checked poll: "GAMES", "UTILS" missing, or "PIECE"
  int signalOnPoll;     // the poll that first reports it, from 1
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.what; }

class RunSignal : public RunInProcess, public testing::WithParamInterface<SignalCase> {};

TEST_P(RunSignal, EndsWith128PlusTheSignalAndLeavesTheBulletin) {
  const SignalCase& c = GetParam();
  std::string listing;
  // At most 4999 here, so the cast to 16 bits loses nothing.
  for (int i = 0; i < c.listingRecords; ++i) listing += bbs::dirRecord("F.ZIP", static_cast<uint16_t>(i));
  // One stray byte makes an incomplete last record. The signal on poll 2 has to be seen inside the
  // 5000 records, before the reading gets to it.
  if (std::string(c.behind) == "PIECE") listing += "x";
  bbs.write("DATA/GAMES.DIR", listing);
  // An empty listing is valid and has no records, so UTILS adds no fault unless it is removed
  // below.
  bbs.write("DATA/UTILS.DIR", "");
  if (std::string(c.behind) == "GAMES") unlink((bbs / "DATA/GAMES.DIR").c_str());
  if (std::string(c.behind) == "UTILS") unlink((bbs / "DATA/UTILS.DIR").c_str());
  bbs.write("DATA/FBASES.DAT", bbs::areaRecord("Games", "GAMES") + bbs::areaRecord("Utils", "UTILS"));
  configure({"GAMES", "UTILS"});
  int polls = 0;
  // From the chosen poll on, 15 is reported at each further call. A run that carried on would poll
  // again and raise the count above signalOnPoll.
  Status status = runWith([&] { return ++polls >= c.signalOnPoll ? 15 : 0; });
  EXPECT_EQ(status.code, 128 + 15) << status.message("varno");
  EXPECT_EQ(polls, c.signalOnPoll) << "the run ends at the first report";
  EXPECT_EQ(bbs.read("MISC/VARNO.ASC"), kOldBulletin);
  EXPECT_EQ(bbs.list("MISC"), std::vector<std::string>{"VARNO.ASC"});
  EXPECT_EQ(console.screen().rowText(4).find("DONE!"), std::string::npos) << "no bulletin, no DONE!";
}

// With two short listings, polls 1 and 2 come before the areas, poll 3 after the scan and poll 4
// before the bulletin is replaced. The long listing is polled while it is read, so there poll 2
// falls within GAMES.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunSignal,
    testing::Values(SignalCase{"before the first area", 1, "GAMES", 1},
                    SignalCase{"between areas", 1, "UTILS", 2},
                    SignalCase{"within a long listing", 5000, "PIECE", 2},
                    SignalCase{"after the scan", 1, "", 3},
                    SignalCase{"before the bulletin is put into place", 1, "", 4}),
    [](const testing::TestParamInfo<SignalCase>& info) { return "Case" + std::to_string(info.index); });

// Where a missing VARNO.CFG was looked for, as its warning names it.
TEST(Run, SearchedDirectoryIsAbsolute) {
  std::string here = currentHostDirectory();
  // ASSERT, because the relative rows of the table are built from this directory.
  ASSERT_EQ(here.rfind('/', 0), 0u) << here;
  const struct {
    const char* hostPath;
    std::string directory;
  } cases[] = {
      {"VARNO.CFG", here},
      {"conf/VARNO.CFG", here + "/conf"},
      {"/srv/bbs/VARNO.CFG", "/srv/bbs"},
      {"/VARNO.CFG", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(hostDirectoryOf(c.hostPath), c.directory) << c.hostPath;
}

}  // namespace

// The area selection screen: rows, colours, paging, toggling, select all
// and none.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/pipe_codes.h"
#include "config/area_screen.h"
#include "tests/helpers/scripted_keys.h"

namespace {

// Areas "A1".."An" named "Area 1".."Area n", none selected.
std::unique_ptr<AreaList> numberedList(int count) {
  // Entries count from 1, so an area's number, its name and its place in the list agree. With a
  // count of 0 the entries still exist but lie outside areaCount, which the empty-list test relies
  // on.
  auto list = std::make_unique<AreaList>();
  for (int i = 1; i <= count; ++i) {
    list->at(i).listName.assign("A" + std::to_string(i));
    list->at(i).areaName.assign("Area " + std::to_string(i));
  }
  list->areaCount = static_cast<int16_t>(count);
  return list;
}

// The screen is held by value, because the Console it is copied from is a local of runScreen and
// is gone before a test looks at the result.
struct ScreenRun {
  Screen screen;
  Outcome outcome;
};

// Runs the screen on the keys, then stops, so the screen is the one of the
// last wait.
ScreenRun runScreen(AreaList* list, const std::string& keys, int finalKey = kKeyStop) {
  // The key source comes before the console that keeps its address, so it is destroyed after it.
  // The default final key is a stop because leaving with Esc would blank the screen the tests want
  // to read.
  ScriptedKeys source(keys, finalKey);
  Console console(&source);
  Outcome outcome = runAreaScreen(console, list);
  return ScreenRun{console.screen(), outcome};
}

// The index of the area a page row shows, 0 for an empty row.
int shownIndex(const Screen& screen, int row) {
  // The mark and a blank take two bytes, then the list name has 13. stoi ends at the padding, so
  // "A12" gives 12. This works for the names of numberedList; an A with no digit behind it would
  // make stoi throw.
  std::string listName = screen.rowBytes(row).substr(2, 13);
  return listName[0] == 'A' ? std::stoi(listName.substr(1)) : 0;
}

// Looks for background 1 in column 1 and gives 0 when no row has it. A second such row fails the
// test on the spot, and the scan still goes on to the end.
int highlightedRow(const Screen& screen) {
  int found = 0;
  for (int row = 1; row <= kAreasPerPage; ++row) {
    if (screen.cell(1, row).attribute.background() == 1) {
      EXPECT_EQ(found, 0) << "two highlighted rows";
      found = row;
    }
  }
  return found;
}

// Keys are strings here, since an extended key takes more than one character, so the fill
// constructor of std::string cannot repeat them.
std::string repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

// Paging: after the keys, the first area on the page and the cursor. The
// lists are one page, two, or two and five areas long.
TEST(AreaScreen, Paging) {
  using namespace pc;
  // Expectations are written in terms of the page size. With 2P+5 areas, four Downs and a Page
  // Down give first area P+1 and row 5. The next Page Down cannot start at 2P+1 without leaving
  // rows empty, so it starts at 2P+5-P+1 = P+6 with the cursor on row P. Page Up then goes back P
  // areas to 6, and another one stops at area 1, row 1.
  constexpr int P = kAreasPerPage;
  struct Case {
    const char* name;
    int areas;
    std::string keys;
    int firstShown;
    int cursorRow;
  } cases[] = {
      {"2P+5: Page Down keeps the row", 2 * P + 5, repeat(kDown, 4) + kPageDown, P + 1, 5},
      {"2P+5: second Page Down shows the last page", 2 * P + 5, repeat(kDown, 4) + kPageDown + kPageDown, P + 6, P},
      {"2P+5: Page Up keeps the last row", 2 * P + 5, repeat(kDown, 4) + kPageDown + kPageDown + kPageUp, 6, P},
      {"2P+5: Page Up past the top", 2 * P + 5, repeat(kDown, 4) + kPageDown + kPageDown + kPageUp + kPageUp, 1, 1},
      {"2P: Page Down keeps the row", 2 * P, repeat(kDown, 2) + kPageDown, P + 1, 3},
      {"2P: second Page Down goes to the last", 2 * P, repeat(kDown, 2) + kPageDown + kPageDown, P + 1, P},
      {"Page Up on the first page", 2 * P + 5, repeat(kDown, 6) + kPageUp, 1, 1},
      {"Down on the last row scrolls by one", P + 5, repeat(kDown, P), 2, P},
      {"Down on the last area", P + 5, repeat(kDown, P + 10), 6, P},
      {"Up on area 1", P + 5, kUp, 1, 1},
      {"Up on row 1 of a later page", 2 * P + 5, kPageDown + kUp, P, 1},
      {"5: Down stops at the last", 5, repeat(kDown, 10), 1, 5},
      {"5: Page Down goes to the last", 5, kPageDown, 1, 5},
      {"P: Page Down goes to the last", P, kPageDown, 1, P},
      {"empty: nothing moves", 0, kDown + kUp + kPageDown + kPageUp + kDown, 1, 1},
      {"letters P, H, Q, I act as the keys", 2 * P + 5, "PPPPQQI", 6, P},
      {"lower-case letters do nothing", 2 * P + 5, "ppqi", 1, 1},
  };
  for (const Case& c : cases) {
    auto list = numberedList(c.areas);
    ScreenRun r = runScreen(list.get(), c.keys);
    EXPECT_EQ(highlightedRow(r.screen), c.cursorRow) << c.name;
    // An empty list still highlights row 1, but it has no area numbers to compare.
    if (c.areas == 0) continue;
    for (int row = 1; row <= kAreasPerPage; ++row) {
      // Rows past the end of the list must be empty: with 5 areas, row 6 would show area 6, so 0
      // is expected.
      int expected = c.firstShown + row - 1;
      EXPECT_EQ(shownIndex(r.screen, row), expected <= c.areas ? expected : 0) << c.name << ", row " << row;
    }
  }
}

TEST(AreaScreen, ToggleMarksAndMovesOn) {
  auto list = numberedList(10);
  // Six Downs lead from area 1 to area 7. Enter flips its flag and moves the highlight to row 8,
  // so row 7 is checked for the mark in its own colour on a plain background.
  ScreenRun r = runScreen(list.get(), repeat(pc::kDown, 6) + "\r");
  EXPECT_EQ(list->at(7).selectFlag, 'Y');
  EXPECT_EQ(highlightedRow(r.screen), 8);
  EXPECT_EQ(r.screen.rowBytes(7).substr(0, 2), "\xFE ");
  EXPECT_EQ(r.screen.cell(1, 7).attribute.foreground(), 12);
  EXPECT_EQ(r.screen.cell(1, 7).attribute.background(), 0);

  // The flags live in the list, not in the screen, so a second run over the same list finds area 7
  // selected and flips it back.
  runScreen(list.get(), repeat(pc::kDown, 6) + "\r");  // the screen starts on area 1 again
  EXPECT_EQ(list->at(7).selectFlag, 'N');

  // Area 10 is the last one, so after the toggle the highlight has nowhere to go and stays on row
  // 10.
  r = runScreen(list.get(), repeat(pc::kDown, 9) + "\r");
  EXPECT_EQ(list->at(10).selectFlag, 'Y');
  EXPECT_EQ(highlightedRow(r.screen), 10);
  EXPECT_EQ(r.screen.rowBytes(10).substr(0, 2), "\xFE ");
}

TEST(AreaScreen, SelectAllAndNone) {
  using namespace pc;
  auto flags = [](const AreaList& list) {
    std::string result;
    for (int i = 1; i <= list.areaCount; ++i) result += list.at(i).selectFlag;
    return result;
  };
  // Capital R and S have the codes 82 and 83, the scan codes of Insert and Delete, and so do the
  // same work. Lower-case letters have other codes: in "\rrs" only the Enter counts, leaving one Y
  // and 29 N.
  struct Case {
    std::string keys;
    std::string flags;
  } cases[] = {
      {kInsert, std::string(30, 'Y')},
      {"R", std::string(30, 'Y')},
      {kInsert + kDelete, std::string(30, 'N')},
      {"RS", std::string(30, 'N')},
      {"\rrs", "Y" + std::string(29, 'N')},
      {kInsert + "s", std::string(30, 'Y')},
  };
  for (const Case& c : cases) {
    // A new list for each case, or the flags set by one case would be the starting point of the
    // next.
    auto list = numberedList(30);
    runScreen(list.get(), c.keys);
    EXPECT_EQ(flags(*list), c.flags);
  }
  auto list = numberedList(30);
  // Selecting all must leave page and cursor where they were, here area 1 on top and the highlight
  // on row 12, while the marks of the whole page are redrawn.
  ScreenRun r = runScreen(list.get(), repeat(kDown, 11) + kInsert);
  EXPECT_EQ(highlightedRow(r.screen), 12);
  EXPECT_EQ(shownIndex(r.screen, 1), 1);
  for (int row = 1; row <= kAreasPerPage; ++row) EXPECT_EQ(r.screen.rowBytes(row).substr(0, 2), "\xFE ") << row;
}

TEST(AreaScreen, EmptyListShowsEmptyRowsAndChangesNothing) {
  using namespace pc;
  auto list = numberedList(0);
  // The flag starts as Y because the keys end with S: if they reached this entry, it would be left
  // at N.
  list->at(1).selectFlag = 'Y';  // not part of the list
  ScreenRun r = runScreen(list.get(), "\r" + kInsert + kDelete + "RS");
  EXPECT_EQ(list->at(1).selectFlag, 'Y');
  for (int row = 1; row <= kAreasPerPage; ++row) {
    // The false argument keeps the trailing blanks, so the full width is compared: 15 blanks, the
    // colon with its blank, and 63 more make 80 columns.
    EXPECT_EQ(r.screen.rowText(row, false), std::string(15, ' ') + ": " + std::string(63, ' ')) << row;
    EXPECT_EQ(r.screen.cell(58, row).attribute.background(), row == 1 ? 1 : 0) << row;
  }
}

TEST(AreaScreen, FiveAreasThenEmptyRows) {
  auto list = numberedList(5);
  ScreenRun r = runScreen(list.get(), "");
  EXPECT_EQ(r.screen.rowText(1), "  A1           : Area 1");
  EXPECT_EQ(r.screen.rowText(5), "  A5           : Area 5");
  // The blank after the colon is missing here because rowText without a second argument trims the
  // end of the row.
  for (int row = 6; row <= kAreasPerPage; ++row) EXPECT_EQ(r.screen.rowText(row), "               :") << row;
  EXPECT_EQ(r.screen.rowText(21), "");
  EXPECT_EQ(r.screen.rowText(22),
            "[ ENTER to Toggle, PgUp/PgDn, Up/Down, INS for All, Del for None, ESC Saves ]");
  EXPECT_EQ(r.screen.cell(1, 22).attribute.foreground(), 10);
  EXPECT_EQ(r.screen.cell(1, 22).attribute.background(), 0);
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(r.screen.rowText(row), "");
}

TEST(AreaScreen, RowLayoutAndColours) {
  auto list = numberedList(2);
  list->at(1).listName.assign("TWELVECHARSX");
  // The two colour codes take three bytes each and no columns, which leaves 20 - 6 = 14 visible
  // characters.
  list->at(1).areaName.assign("|12Light red|07Grey!");  // 20 characters, visible width 14
  list->at(1).selectFlag = 'Y';
  ASSERT_EQ(visibleWidth(list->at(1).areaName.view()), 14);
  ScreenRun r = runScreen(list.get(), "");
  // The name field is padded by visible width: 17 columns of mark, list name and colon, 14 of name
  // and 27 blanks reach column 58. Padding by the 20 stored bytes would end the field at column
  // 52.
  EXPECT_EQ(r.screen.rowBytes(1),
            "\xFE TWELVECHARSX : Light redGrey!" + std::string(27, ' ') + std::string(22, ' '));
  // Samples both ends of each coloured stretch. The first code colours columns 18 to 26, the
  // second 27 to 31, and the padding up to column 58 keeps the colour of the last code.
  struct Case {
    int column, foreground;
  } cases[] = {{1, 12}, {2, 12}, {3, 10}, {15, 10}, {16, 10}, {17, 10}, {18, 12}, {26, 12}, {27, 7}, {31, 7}, {58, 7}};
  for (const Case& c : cases) EXPECT_EQ(r.screen.cell(c.column, 1).attribute.foreground(), c.foreground) << c.column;
  for (int column = 1; column <= 80; ++column) {
    // The highlight covers the text and its padding and stops at column 58; the row below has none
    // of it.
    EXPECT_EQ(r.screen.cell(column, 1).attribute.background(), column <= 58 ? 1 : 0) << column;
    EXPECT_EQ(r.screen.cell(column, 2).attribute.background(), 0) << column;
  }
  EXPECT_EQ(r.screen.cell(18, 2).attribute.foreground(), 11);  // a name without codes
}

TEST(AreaScreen, NameBytesShowAsGlyphs) {
  auto list = numberedList(1);
  // The lengths are passed along with the literals and count the control bytes: 4 here and 7 in
  // the area name.
  list->at(1).listName.assign(std::string("A\a\r\n", 4));
  list->at(1).areaName.assign(std::string("x\r\ny\b\x1bz", 7));
  ScreenRun r = runScreen(list.get(), "");
  EXPECT_EQ(r.screen.rowBytes(1).substr(0, 24), std::string("  A\a\r\n         : x\r\ny\b\x1bz", 24));
  // Byte 7 in the list name would ring the bell if it were written as a control character instead
  // of a glyph.
  EXPECT_EQ(r.screen.bellCount(), 0);
  EXPECT_EQ(r.screen.rowText(2), "               :");  // the next row, untouched by the name
}

TEST(AreaScreen, EscClearsTheScreenAndKeepsTheFlags) {
  auto list = numberedList(3);
  // Esc has to end the screen before the final key is asked for; otherwise the outcome would be
  // the end of the input and goesOn would not hold.
  ScreenRun r = runScreen(list.get(), "\r\x1b", kKeyEndOfInput);
  EXPECT_TRUE(r.outcome.goesOn());
  EXPECT_EQ(list->at(1).selectFlag, 'Y');
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(r.screen.rowText(row), "") << row;
  EXPECT_EQ(r.screen.cell(1, 1).attribute.background(), 0);

  ScreenRun ended = runScreen(list.get(), "\r", kKeyEndOfInput);
  EXPECT_EQ(ended.outcome.kind, Outcome::kEndOfInput);
  ScreenRun stopped = runScreen(list.get(), "", kKeyStop);
  EXPECT_EQ(stopped.outcome.kind, Outcome::kStop);
}

}  // namespace

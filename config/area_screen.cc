#include "config/area_screen.h"

#include "config/area_row.h"

#include "console/keys.h"

namespace {

constexpr const char* kHelpLine =
    "[ ENTER to Toggle, PgUp/PgDn, Up/Down, INS for All, Del for None, ESC Saves ]";

// The screen's state while it runs. lastShown is always firstShown +
// kAreasPerPage - 1 and cursorIndex always firstShown + cursorRow - 1.
class AreaScreen {
 public:
  AreaScreen(Screen& screen, AreaList* list) : screen_(screen), list_(*list) {}

  void drawPage();
  void act(int key);

 private:
  void drawEntry(int index, int row);
  void cursorDown();
  void cursorUp();
  void nextPage();
  void previousPage();
  void toggle();
  void selectAll(char flag);

  Screen& screen_;
  AreaList& list_;
  int firstShown_ = 1;
  int lastShown_ = kAreasPerPage;
  int cursorRow_ = 1;
  int cursorIndex_ = 1;
};

// An index beyond the list shows as an empty entry.
void AreaScreen::drawEntry(int index, int row) {
  static const AreaEntry kEmpty;
  const AreaEntry& entry = index >= 1 && index <= list_.areaCount ? list_.at(index) : kEmpty;
  drawAreaRow(screen_, entry, row == cursorRow_ ? 1 : 0, row);
}

void AreaScreen::drawPage() {
  screen_.moveTo(1, 1);
  for (int index = firstShown_; index <= lastShown_; ++index) drawEntry(index, index - firstShown_ + 1);
}

void AreaScreen::cursorDown() {
  if (cursorIndex_ >= list_.areaCount) return;  // on the last area
  ++cursorIndex_;
  if (cursorRow_ < kAreasPerPage) {
    ++cursorRow_;
    drawEntry(cursorIndex_ - 1, cursorRow_ - 1);
    drawEntry(cursorIndex_, cursorRow_);
  } else {
    ++firstShown_;
    ++lastShown_;
    drawPage();
  }
}

void AreaScreen::cursorUp() {
  if (cursorRow_ > 1) {
    --cursorRow_;
    --cursorIndex_;
    drawEntry(cursorIndex_ + 1, cursorRow_ + 1);
    drawEntry(cursorIndex_, cursorRow_);
  } else if (cursorIndex_ > 1) {
    --firstShown_;
    --lastShown_;
    --cursorIndex_;
    drawPage();
  }
}

void AreaScreen::nextPage() {
  firstShown_ += kAreasPerPage;
  lastShown_ += kAreasPerPage;
  cursorIndex_ += kAreasPerPage;
  if (lastShown_ > list_.areaCount) {
    // The last areas, the cursor on the last one. A list shorter than a
    // page keeps its first page, so firstShown never drops below 1.
    if (list_.areaCount >= kAreasPerPage) {
      lastShown_ = list_.areaCount;
      firstShown_ = lastShown_ - (kAreasPerPage - 1);
      cursorRow_ = kAreasPerPage;
    } else {
      firstShown_ = 1;
      lastShown_ = kAreasPerPage;
      cursorRow_ = list_.areaCount > 0 ? list_.areaCount : 1;
    }
    cursorIndex_ = firstShown_ + cursorRow_ - 1;
  }
  drawPage();
}

void AreaScreen::previousPage() {
  firstShown_ -= kAreasPerPage;
  lastShown_ -= kAreasPerPage;
  cursorIndex_ -= kAreasPerPage;
  if (firstShown_ < 1) {
    firstShown_ = cursorRow_ = cursorIndex_ = 1;
    lastShown_ = kAreasPerPage;
  }
  drawPage();
}

void AreaScreen::toggle() {
  if (cursorIndex_ <= list_.areaCount) {
    char& flag = list_.at(cursorIndex_).selectFlag;
    flag = flag == 'Y' ? 'N' : 'Y';
  }
  drawPage();
  cursorDown();
}

void AreaScreen::selectAll(char flag) {
  for (int i = 1; i <= list_.areaCount; ++i) list_.at(i).selectFlag = flag;
  drawPage();
}

// An extended key's leading 0 matches nothing; its scan code then acts like
// the same byte typed, so capital P, H, Q, I, R and S work too.
void AreaScreen::act(int key) {
  switch (key) {
    case scan::kDown: cursorDown(); break;
    case scan::kUp: cursorUp(); break;
    case scan::kPageDown: nextPage(); break;
    case scan::kPageUp: previousPage(); break;
    case pc::kEnter: toggle(); break;
    case scan::kInsert: selectAll('Y'); break;
    case scan::kDelete: selectAll('N'); break;
    default: break;
  }
}

}  // namespace

Outcome runAreaScreen(Console& console, AreaList* list) {
  Screen& screen = console.screen();
  AreaScreen areaScreen(screen, list);
  screen.setBackground(0);
  screen.clearScreen();
  screen.moveTo(1, 22);
  screen.setForeground(10);
  screen.write(kHelpLine);
  areaScreen.drawPage();
  for (;;) {
    console.changed();
    int key = console.readKey();
    if (key < 0) return Outcome::fromKey(key);
    if (key == pc::kEsc) break;
    areaScreen.act(key);
  }
  screen.setBackground(0);
  screen.clearScreen();
  console.changed();
  return Outcome::goOn();
}

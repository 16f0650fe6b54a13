#include "console/terminal_render.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/pc_colours.h"

namespace {

// What a terminal shows of an attribute: -1 stands for its own colour.
struct Sgr {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool operator==(const Sgr&) const = default;
};

Sgr sgrOf(const Attribute& a) {
  return {a.defaultForeground() ? -1 : a.foreground(), a.defaultBackground() ? -1 : a.background(),
          a.blink()};
}

// Bright PC colours (8-15) are the ANSI bright ones (90-97); -1 is the
// terminal's own colour.
int foregroundCode(int colour) { return colour < 0 ? 39 : sgrForeground(colour); }
int backgroundCode(int colour) { return colour < 0 ? 49 : sgrBackground(colour); }

void appendParameters(const std::vector<int>& codes, std::string* out) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) out->push_back(';');
    *out += std::to_string(codes[i]);
  }
}

// Sends only the parts of the colours that change.
void changeSgr(const Sgr& from, const Sgr& to, std::string* out) {
  std::vector<int> codes;
  if (from.foreground != to.foreground) codes.push_back(foregroundCode(to.foreground));
  if (from.background != to.background) codes.push_back(backgroundCode(to.background));
  if (from.blink != to.blink) codes.push_back(to.blink ? 5 : 25);
  if (codes.empty()) return;
  *out += "\x1b[";
  appendParameters(codes, out);
  out->push_back('m');
}

class FrameWriter {
 public:
  FrameWriter(int column, int row, int lastColumn, const GlyphSet& glyphs, std::string* out)
      : column_(column), row_(row), lastColumn_(lastColumn), glyphs_(glyphs), out_(out) {}

  // After bytes of someone else's the cursor is somewhere unknown.
  void forget() { known_ = false; }

  void put(int column, int row, const Cell& cell) {
    moveTo(column, row);
    Sgr wanted = sgrOf(cell.attribute);
    changeSgr(sgr_, wanted, out_);
    sgr_ = wanted;
    // A blank is blank in either set, so it leaves the set as it is.
    std::string_view glyph = glyphs_.glyph(cell.character);
    if (glyph != " ") useAlternate(glyphs_.alternate(cell.character));
    *out_ += glyph;
    // After the last column the terminal's cursor waits to wrap; where it
    // is then differs between terminals, so the next move is absolute.
    if (column == lastColumn_) known_ = false;
    ++column_;
  }

  // Between frames the terminal is left in its normal character set too.
  void end(int column, int row) {
    useAlternate(false);
    changeSgr(sgr_, Sgr{}, out_);
    sgr_ = Sgr{};
    moveTo(column, row);
  }

 private:
  // Cursor moves and colour changes work the same in either set.
  void useAlternate(bool wanted) {
    if (wanted == alternate_) return;
    *out_ += wanted ? glyphs_.enterAlternate() : glyphs_.leaveAlternate();
    alternate_ = wanted;
  }

  void moveTo(int column, int row) {
    if (known_ && column == column_ && row == row_) return;
    if (known_ && row == row_) {
      *out_ += column == 1 ? std::string("\x1b[G") : "\x1b[" + std::to_string(column) + "G";
    } else if (column == 1 && row == 1) {
      *out_ += "\x1b[H";
    } else {
      *out_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    column_ = column;
    row_ = row;
    known_ = true;
  }

  int column_;
  int row_;
  int lastColumn_;
  const GlyphSet& glyphs_;
  bool known_ = true;
  bool alternate_ = false;
  Sgr sgr_;
  std::string* out_;
};

}  // namespace

bool TerminalSize::fits() const { return columns >= kScreenColumns && rows >= kScreenRows; }

int TerminalSize::shownColumns() const { return std::min(columns, kScreenColumns); }

bool TerminalSize::cutsOff(const Screen& screen) const {
  // A space shows nothing but its background, and a cleared screen's black
  // (the PC's own background) or the terminal's own is no content.
  auto shows = [](const Cell& cell) {
    const Attribute& a = cell.attribute;
    return cell.character != ' ' || !(a.defaultBackground() || a.background() == 0);
  };
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = row > rows ? 1 : columns + 1; column <= kScreenColumns; ++column) {
      if (shows(screen.cell(column, row))) return true;
    }
  }
  return false;
}

int TerminalSize::shownRows(const Screen& screen) const {
  return std::min(cutsOff(screen) ? rows - 1 : rows, kScreenRows);
}

std::string smallTerminalNotice(const TerminalSize& size) {
  std::string text = "VARNO needs 80x25; this terminal is " + std::to_string(size.columns) + "x" +
                     std::to_string(size.rows);
  text.resize(std::min(text.size(), static_cast<size_t>(size.shownColumns())));
  return text;
}

std::string renderScreen(const Screen* previous, const Screen& next, const TerminalSize& size,
                         const GlyphSet& glyphs) {
  std::string out;
  static const Screen kBlank;  // what a cleared terminal shows
  const bool notice = size.cutsOff(next);
  // The notice comes or goes: the rows shown change, so all is drawn again.
  if (previous && size.cutsOff(*previous) != notice) previous = nullptr;
  const Screen* before = previous;
  if (!before) {
    out = glyphs.enableAlternate() + "\x1b[0m\x1b[H\x1b[2J";
    before = &kBlank;
  }
  const int columns = size.shownColumns();
  const int rows = size.shownRows(next);
  FrameWriter writer(previous ? before->column() : 1, previous ? before->row() : 1, columns, glyphs, &out);
  if (!previous && notice) {
    // Its last row, below every row shown, in reverse video.
    out += "\x1b[" + std::to_string(size.rows) + ";1H\x1b[7m" + smallTerminalNotice(size) + "\x1b[27m";
    writer.forget();
  }
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = next.cell(column, row);
      if (!(cell == before->cell(column, row))) writer.put(column, row, cell);
    }
  }
  writer.end(std::min(next.column(), columns), std::clamp(next.row(), 1, std::max(rows, 1)));
  return out;
}

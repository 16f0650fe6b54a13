// The callers' view as an ANSI file (.ANS): what other boards, doors and
// terminals that know no pipe codes show, and what ANSI editors open.
#include <algorithm>
#include <cstdint>

#include "board/bulletin_view.h"
#include "console/cp437.h"
#include "console/pc_colours.h"

namespace {

constexpr int kColumns = 80;

// The SGR of a pair of colours from the reset up, as ANSI.SYS and the
// terminals of BBS callers take it: they know no bright colour numbers
// (90-97), so the bright foregrounds 8 to 15 are bold plus the colour, and
// bold goes off only with the reset that starts every sequence.
std::string ansiColours(int foreground, int background) {
  std::string sequence = "\x1b[0";
  if (foreground >= 8) sequence += ";1";
  if (foreground >= 0) sequence += ";" + std::to_string(sgrForeground(foreground & 7));
  if (background >= 0) sequence += ";" + std::to_string(sgrBackground(background));
  return sequence + "m";
}

// The CP437 bytes as they are stored.
void appendStored(std::string_view bytes, std::string* out) { out->append(bytes); }

// A character field of the record: the text cut to the field, then padding.
void appendField(std::string_view text, size_t size, char padding, std::string* out) {
  text = text.substr(0, std::min(text.size(), size));
  out->append(text);
  out->append(size - text.size(), padding);
}

void appendNumber(uint32_t value, int bytes, std::string* out) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The 128-byte SAUCE record of a character file in ANSI form.
std::string sauceRecord(std::string_view title, std::string_view date, size_t fileSize,
                        size_t lineCount) {
  std::string record = "SAUCE00";
  appendField(title, 35, ' ', &record);
  appendField("", 20, ' ', &record);  // author
  appendField("", 20, ' ', &record);  // group
  appendField(date, 8, ' ', &record);
  appendNumber(static_cast<uint32_t>(std::min<size_t>(fileSize, UINT32_MAX)), 4, &record);
  record.push_back(1);  // data type: character
  record.push_back(1);  // file type: ANSi
  appendNumber(kColumns, 2, &record);
  appendNumber(static_cast<uint32_t>(std::min<size_t>(lineCount, UINT16_MAX)), 2, &record);
  appendNumber(0, 4, &record);  // TInfo3 and TInfo4
  record.push_back(0);          // no comment lines
  record.push_back(0);          // flags: no preference
  appendField("IBM VGA", 22, '\0', &record);
  return record;
}

}  // namespace

std::string renderAnsi(const std::vector<ViewLine>& lines, std::string_view title,
                       std::string_view date) {
  std::string out;
  for (const ViewLine& line : lines) appendViewLine(line, ansiColours, appendStored, "\r\n", &out);
  size_t fileSize = out.size();
  out.push_back(kEndOfFile);
  out += sauceRecord(title, date, fileSize, lines.size());
  return out;
}
